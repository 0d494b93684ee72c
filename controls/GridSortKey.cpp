// The item grid's order of cell values, by keys made once per cell.
#include "controls/GridSortKey.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

namespace controls {
namespace {

constexpr qsizetype kKeyUnits = 6;   // folded units in a text's key
constexpr int kUnitBits = 21;        // a folded unit: up to U+10FFFF
constexpr std::size_t kCancelEvery = 4096;

// The unit at i case-folded as QString::compare(Qt::CaseInsensitive) folds
// it: a low surrogate after a high one stands for the whole folded pair.
char32_t FoldedAt(QStringView s, qsizetype i)
{
    const char16_t unit = s[i].unicode();
    if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(s[i - 1].unicode()))
        return QChar::toCaseFolded(QChar::surrogateToUcs4(s[i - 1].unicode(), unit));
    return QChar::toCaseFolded(char32_t{unit});
}

// Six folded units from unit from on, 21 bits each, 0 past the end.
std::pair<std::uint64_t, std::uint64_t> FoldedChunk(QStringView s, qsizetype from)
{
    std::uint64_t words[2] = {0, 0};
    for (qsizetype k = 0; k < kKeyUnits; ++k) {
        const qsizetype i = from + k;
        const std::uint64_t unit = i < s.size() ? FoldedAt(s, i) : 0;
        std::uint64_t& word = words[k / 3];
        word = (word << kUnitBits) | unit;
    }
    return {words[0], words[1]};
}

// The first unit at or after from where a and b differ as stored, or end.
qsizetype FirstDifference(QStringView a, QStringView b, qsizetype from, qsizetype end)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    qsizetype i = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= end; i += 4) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, pa + i, sizeof x);
            std::memcpy(&y, pb + i, sizeof y);
            if (x != y) return i + std::countr_zero(x ^ y) / 16;
        }
    }
    while (i < end && pa[i] == pb[i]) ++i;
    return i;
}

QStringView TextOf(const GridSortEntry& entry)
{
    return entry.rest;
}

// A date's fields kept as units of a text, for dates a key cannot hold whole.
QString DateUnits(const platform::CivilTime& t)
{
    return QString(reinterpret_cast<const QChar*>(&t), sizeof t / sizeof(QChar));
}

// The date's fields: kept, or those its whole key packs (see DateKey).
platform::CivilTime DateOf(const GridSortEntry& entry)
{
    platform::CivilTime t;
    if (!entry.rest.isEmpty()) {
        std::memcpy(static_cast<void*>(&t), entry.rest.constData(), sizeof t);
        return t;
    }
    const GridSortKey& key = entry.key;
    t.year = static_cast<int>(static_cast<std::uint32_t>(key.high >> 32) ^ 0x80000000u);
    t.month = static_cast<int>((key.high >> 24) & 0xFF);
    t.day = static_cast<int>((key.high >> 16) & 0xFF);
    t.hour = static_cast<int>((key.high >> 8) & 0xFF);
    t.minute = static_cast<int>(key.high & 0xFF);
    t.second = static_cast<int>((key.low >> 48) & 0xFFFF);
    t.millisecond = static_cast<int>((key.low >> 32) & 0xFFFF);
    return t;
}

auto Fields(const platform::CivilTime& t)
{
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

template <typename T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The date's fields packed in order. A field out of its bits is clamped and
// the fields after it packed at their top value when it was above its top,
// at 0 when below: a date past a field's top then keys after every date
// whose key holds that top, one below 0 before every date holding 0, as the
// fields order them. Such a key is not whole, and equal keys compare the
// fields themselves.
GridSortKey DateKey(const platform::CivilTime& t)
{
    GridSortKey key;
    key.rank = 2;
    key.whole = true;
    key.high = std::uint64_t{static_cast<std::uint32_t>(t.year) ^ 0x80000000u} << 32;
    const struct {
        int value;
        int top;
        std::uint64_t* word;
        int shift;
    } fields[] = {{t.month, 0xFF, &key.high, 24},   {t.day, 0xFF, &key.high, 16},
                  {t.hour, 0xFF, &key.high, 8},     {t.minute, 0xFF, &key.high, 0},
                  {t.second, 0xFFFF, &key.low, 48}, {t.millisecond, 0xFFFF, &key.low, 32}};
    int rest = -1;  // once a field is clamped: what the fields after it are packed as
    for (const auto& field : fields) {
        const int clamped = rest < 0 ? std::clamp(field.value, 0, field.top) : (rest > 0 ? field.top : 0);
        *field.word |= static_cast<std::uint64_t>(clamped) << field.shift;
        if (rest < 0 && clamped != field.value) {
            key.whole = false;
            rest = field.value > field.top ? 1 : 0;
        }
    }
    return key;
}

GridSortKey TextKey(QStringView text)
{
    GridSortKey key;
    key.rank = 3;
    std::tie(key.high, key.low) = FoldedChunk(text, 0);
    // Equal keys of two whole texts are equal texts: no unit folds to the padding.
    key.whole = text.size() <= kKeyUnits;
    for (qsizetype i = 0; key.whole && i < text.size(); ++i) key.whole = FoldedAt(text, i) != 0;
    return key;
}

bool KeyLess(const GridSortKey& a, const GridSortKey& b)
{
    return std::tie(a.rank, a.high, a.low) < std::tie(b.rank, b.high, b.low);
}

bool KeyEqual(const GridSortKey& a, const GridSortKey& b)
{
    return a.rank == b.rank && a.high == b.high && a.low == b.low;
}

void CheckCancel(const std::atomic<bool>* cancel, std::size_t& steps)
{
    if (cancel != nullptr && ++steps % kCancelEvery == 0 && cancel->load(std::memory_order_relaxed))
        throw GridSortCancelled{};
}

// Orders runs of texts with equal keys, in place: each task holds ids whose
// texts fold alike on their first offset units and are all that long.
void RefineTexts(std::vector<int>& ids, std::size_t begin, std::size_t end, const GridSortEntries& entries,
                 GridSortWork& work, const std::atomic<bool>* cancel, std::size_t& steps)
{
    struct Task {
        std::size_t begin, end;
        qsizetype offset;
    };
    std::vector<Task> tasks{{begin, end, 0}};
    while (!tasks.empty()) {
        Task task = tasks.back();
        tasks.pop_back();
        const auto at = [&](std::size_t k) { return TextOf(entries[static_cast<std::size_t>(ids[k])]); };
        // Texts ending here go first; they are equal.
        const auto first = std::stable_partition(ids.begin() + static_cast<std::ptrdiff_t>(task.begin),
                                                 ids.begin() + static_cast<std::ptrdiff_t>(task.end), [&](int id) {
                                                     return TextOf(entries[static_cast<std::size_t>(id)]).size() ==
                                                            task.offset;
                                                 });
        task.begin = static_cast<std::size_t>(first - ids.begin());
        if (task.end - task.begin < 2) continue;
        // The units every text shares with the first are skipped at once.
        qsizetype shared = -1;
        for (std::size_t k = task.begin + 1; k < task.end && shared != 0; ++k) {
            CheckCancel(cancel, steps);
            qsizetype common = 0;
            CompareFoldedTexts(at(task.begin), at(k), task.offset, &common, work);
            shared = shared < 0 ? common - task.offset : std::min(shared, common - task.offset);
        }
        if (shared > 0) {
            tasks.push_back({task.begin, task.end, task.offset + shared});
            continue;
        }
        // They part within the next units: ordered by those, then each run of
        // equal ones on from there.
        std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, int>> keyed;
        keyed.reserve(task.end - task.begin);
        for (std::size_t k = task.begin; k < task.end; ++k) {
            CheckCancel(cancel, steps);
            keyed.emplace_back(FoldedChunk(at(k), task.offset), ids[k]);
            work.units += static_cast<std::size_t>(kKeyUnits);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < keyed.size(); ++k) ids[task.begin + k] = keyed[k].second;
        for (std::size_t run = 0; run < keyed.size();) {
            std::size_t next = run + 1;
            qsizetype shortest = at(task.begin + run).size();
            while (next < keyed.size() && keyed[next].first == keyed[run].first) {
                shortest = std::min(shortest, at(task.begin + next).size());
                ++next;
            }
            if (next - run > 1)
                tasks.push_back({task.begin + run, task.begin + next,
                                 task.offset + std::min(kKeyUnits, shortest - task.offset)});
            run = next;
        }
    }
}

} // namespace

GridSortEntry MakeSortEntry(const GridValue& value)
{
    GridSortEntry entry;
    GridSortKey& key = entry.key;
    if (const auto* text = std::get_if<QString>(&value)) {
        if (!text->isEmpty()) key = TextKey(*text);
        else key.whole = true;
        entry.rest = *text;
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
        key.rank = 1;
        key.whole = true;
        key.high = static_cast<std::uint64_t>(*number) ^ (std::uint64_t{1} << 63);
    } else if (const auto* date = std::get_if<platform::CivilTime>(&value)) {
        key = DateKey(*date);
        if (!key.whole) entry.rest = DateUnits(*date);
    } else {
        key.whole = true;
    }
    return entry;
}

int CompareFoldedTexts(QStringView a, QStringView b, qsizetype from, qsizetype* common, GridSortWork& work)
{
    const qsizetype end = std::min(a.size(), b.size());
    qsizetype i = std::min(from, end);
    const qsizetype start = i;
    int order = 0;
    while (i < end) {
        i = FirstDifference(a, b, i, end);
        if (i == end) break;
        const char32_t x = FoldedAt(a, i);
        const char32_t y = FoldedAt(b, i);
        if (x != y) {
            order = x < y ? -1 : 1;
            break;
        }
        ++i;
    }
    work.units += static_cast<std::size_t>(i - start);
    if (common != nullptr) *common = i;
    if (order != 0) return order;
    return Order(a.size(), b.size());
}

int CompareSortEntries(const GridSortEntry& a, const GridSortEntry& b, GridSortWork& work, qsizetype from,
                       qsizetype* common)
{
    if (common != nullptr) *common = 0;
    if (!KeyEqual(a.key, b.key)) return KeyLess(a.key, b.key) ? -1 : 1;
    if (a.key.whole && b.key.whole) return 0;
    if (a.key.rank == 2) {
        return Order(Fields(DateOf(a)), Fields(DateOf(b)));
    }
    if (a.key.rank != 3) return 0;
    const QStringView x = TextOf(a);
    const QStringView y = TextOf(b);
    // Equal keys: the first units fold alike.
    const qsizetype known = std::max(from, std::min({kKeyUnits, x.size(), y.size()}));
    return CompareFoldedTexts(x, y, known, common, work);
}

bool SortsBefore(int a, int b, const GridSortEntries& entries, bool descending, GridSortWork& work,
                 qsizetype from, qsizetype* common)
{
    int order = CompareSortEntries(entries[static_cast<std::size_t>(a)], entries[static_cast<std::size_t>(b)], work,
                                   from, common);
    if (descending) order = -order;
    return order < 0 || (order == 0 && a < b);
}

void SortByEntries(std::vector<int>& ids, const GridSortEntries& entries, bool descending,
                   GridSortWork& work, const std::atomic<bool>* cancel)
{
    // Sorted ascending with ties in the reverse order of the ids, then turned
    // round: descending, ties ascending.
    if (descending) std::reverse(ids.begin(), ids.end());
    std::size_t steps = 0;
    const auto key = [&](int id) -> const GridSortKey& { return entries[static_cast<std::size_t>(id)].key; };
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
        CheckCancel(cancel, steps);
        return KeyLess(key(a), key(b));
    });
    for (std::size_t run = 0; run < ids.size();) {
        std::size_t next = run + 1;
        bool whole = key(ids[run]).whole;
        for (; next < ids.size() && KeyEqual(key(ids[next]), key(ids[run])); ++next) whole = whole && key(ids[next]).whole;
        if (next - run > 1 && !whole) {
            const auto first = ids.begin() + static_cast<std::ptrdiff_t>(run);
            const auto last = ids.begin() + static_cast<std::ptrdiff_t>(next);
            if (key(ids[run]).rank == 3) {
                RefineTexts(ids, run, next, entries, work, cancel, steps);
            } else {
                std::stable_sort(first, last, [&](int a, int b) {
                    return CompareSortEntries(entries[static_cast<std::size_t>(a)],
                                              entries[static_cast<std::size_t>(b)], work) < 0;
                });
            }
        }
        run = next;
    }
    if (descending) std::reverse(ids.begin(), ids.end());
}

std::size_t FirstAfter(const std::vector<int>& order, std::size_t low, int id,
                       const GridSortEntries& entries, bool descending, GridSortWork& work)
{
    // The rows between two bounds share with id what both bounds share with
    // it: each comparison starts there, once both bounds are compared.
    std::size_t high = order.size();
    qsizetype commonLow = 0;
    qsizetype commonHigh = 0;
    if (low == high || !SortsBefore(id, order[high - 1], entries, descending, work, 0, &commonHigh)) return high;
    std::size_t l = low;
    --high;
    if (SortsBefore(id, order[l], entries, descending, work, 0, &commonLow)) return l;
    ++l;
    while (l < high) {
        const std::size_t mid = l + (high - l) / 2;
        qsizetype common = 0;
        if (SortsBefore(id, order[mid], entries, descending, work, std::min(commonLow, commonHigh), &common)) {
            high = mid;
            commonHigh = common;
        } else {
            l = mid + 1;
            commonLow = common;
        }
    }
    return l;
}

void MergeSorted(std::vector<int>& order, const std::vector<int>& added, const GridSortEntries& entries,
                 bool descending, GridSortWork& work)
{
    if (added.empty()) return;
    std::vector<int> merged;
    merged.reserve(order.size() + added.size());
    std::size_t low = 0;
    for (std::size_t k = 0; k < added.size(); ++k) {
        const std::size_t l = FirstAfter(order, low, added[k], entries, descending, work);
        if (l == order.size()) {
            // This one and the rest go after every row.
            merged.insert(merged.end(), order.begin() + static_cast<std::ptrdiff_t>(low), order.end());
            merged.insert(merged.end(), added.begin() + static_cast<std::ptrdiff_t>(k), added.end());
            order = std::move(merged);
            return;
        }
        merged.insert(merged.end(), order.begin() + static_cast<std::ptrdiff_t>(low),
                      order.begin() + static_cast<std::ptrdiff_t>(l));
        merged.push_back(added[k]);
        low = l;
    }
    merged.insert(merged.end(), order.begin() + static_cast<std::ptrdiff_t>(low), order.end());
    order = std::move(merged);
}

} // namespace controls
