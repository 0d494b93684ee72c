// Display text of a grid cell value.
#include "controls/GridRow.h"

#include "controls/GridSortKey.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace controls {

QString GridValueText(const GridValue& value)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& text) const { return text; }
        QString operator()(std::int64_t number) const { return QString::number(number); }
        QString operator()(const platform::CivilTime& time) const
        {
            return QString::fromStdString(platform::FormatCivil(time, "%d/%m/%Y %H:%M:%S"));
        }
    };
    return std::visit(Visitor{}, value);
}

namespace {

// A date's fields in 8 bytes, when each is within its usual range.
constexpr struct {
    // Each field is stored as its value minus low, in bits bits. The widths total
    // 16+4+5+5+6+6+10+3 = 55, so they fit one 64-bit word.
    int platform::CivilTime::*field;
    int low;
    int bits;
} kDateFields[] = {
    {&platform::CivilTime::year, -32768, 16}, {&platform::CivilTime::month, 0, 4},
    {&platform::CivilTime::day, 0, 5},        {&platform::CivilTime::hour, 0, 5},
    {&platform::CivilTime::minute, 0, 6},     {&platform::CivilTime::second, 0, 6},
    {&platform::CivilTime::millisecond, 0, 10}, {&platform::CivilTime::dayOfWeek, 0, 3},
};

bool PackDate(const platform::CivilTime& t, std::uint64_t* packed)
{
    std::uint64_t word = 0;
    for (const auto& f : kDateFields) {
        const std::int64_t value = std::int64_t{t.*f.field} - f.low;
        // A field outside its range makes the date unpackable, and KindOf then chooses kWideDate.
        // Year 2024 stores as 2024+32768 = 34792, under 65536, so it fits; year 40000 would store
        // as 72768 and fail.
        if (value < 0 || value >= (std::int64_t{1} << f.bits)) return false;
        // Each field shifts the earlier ones up, so year ends in the highest bits and dayOfWeek in
        // the lowest 3.
        word = (word << f.bits) | static_cast<std::uint64_t>(value);
    }
    *packed = word;
    return true;
}

platform::CivilTime UnpackDate(std::uint64_t word)
{
    platform::CivilTime t;
    // Walked in reverse because the last field packed sits in the lowest bits and must be masked
    // off first.
    for (auto f = std::rbegin(kDateFields); f != std::rend(kDateFields); ++f) {
        t.*(f->field) = static_cast<int>(word & ((std::uint64_t{1} << f->bits) - 1)) + f->low;
        word >>= f->bits;
    }
    return t;
}

// A text whose characters the program holds for its whole run (a literal,
// which owns no block), as where they are and how many, in 8 bytes.
bool PackLiteral(const QString& text, std::uint64_t* packed)
{
    // Only text whose characters the QString does not own is packed, because the row then keeps
    // just the pointer and size.
    if (text.data_ptr().isMutable()) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(text.constData());
    const auto size = static_cast<std::uint64_t>(text.size());
    // The pointer must fit in 48 bits and the size in 16. A text of 70000 units stays kText.
    if (at >> 48 != 0 || size >> 16 != 0) return false;
    *packed = (size << 48) | at;
    return true;
}

QString UnpackLiteral(std::uint64_t word)
{
    // The low 48 bits are the pointer and the top 16 the size. fromRawData makes a QString over
    // those characters without copying them.
    const auto* at = reinterpret_cast<const QChar*>(static_cast<std::uintptr_t>(word & ((std::uint64_t{1} << 48) - 1)));
    return QString::fromRawData(at, static_cast<qsizetype>(word >> 48));
}

// What the heap takes for a block asked of it: a word of its own, rounded
// to 16 bytes, 32 at the least.
constexpr std::size_t HeapBytes(std::size_t asked)
{
    // The asked size plus an 8-byte word is rounded up to 16, with 32 as the minimum. Asking 24
    // gives (24+8+15)/16*16 = 32, asking 40 gives 48, and asking 0 gives 0.
    return asked == 0 ? 0 : std::max<std::size_t>(32, (asked + 8 + 15) / 16 * 16);
}

} // namespace

PackedGridRow::Kind PackedGridRow::KindOf(const GridValue& value)
{
    std::uint64_t packed = 0;
    // The index follows GridValue's alternatives: 1 QString, 2 int64, 3 CivilTime, anything else
    // empty. A packing is attempted only to test whether it fits; the result is dropped.
    switch (value.index()) {
    case 1: return PackLiteral(std::get<QString>(value), &packed) ? kLiteral : kText;
    case 2: return kNumber;
    case 3: return PackDate(std::get<platform::CivilTime>(value), &packed) ? kDate : kWideDate;
    default: return kEmpty;
    }
}

std::size_t PackedGridRow::BytesOf(Kind kind)
{
    // Every slot is a multiple of 8 bytes, so each value in the block stays 8-aligned, as the
    // QString built in place needs.
    static_assert(sizeof(QString) % 8 == 0 && sizeof(platform::CivilTime) % 8 == 0 && alignof(QString) <= 8);
    switch (kind) {
    case kText: return sizeof(QString);
    case kNumber:
    case kDate:
    case kLiteral: return 8;
    case kWideDate: return sizeof(platform::CivilTime);
    case kEmpty: break;
    }
    return 0;
}

std::size_t PackedGridRow::BlockBytes(const std::array<GridCell, kGridColumnCount>& cells)
{
    std::size_t bytes = 0;
    // A row with one owned text, one number and five empty cells takes sizeof(QString)+8 bytes.
    for (const GridCell& cell : cells) bytes += BytesOf(KindOf(cell.value));
    return bytes;
}

PackedGridRow::PackedGridRow(GridRow&& row) : m_locator(row.locator)
{
    for (int column = 0; column < kGridColumnCount; ++column) SetImage(column, row.cells[static_cast<std::size_t>(column)].image);
    const std::size_t bytes = BlockBytes(row.cells);
    // With nothing to store, m_block stays null and m_kinds stays 0, so every column reads back as
    // kEmpty.
    if (bytes == 0) return;
    m_block = static_cast<std::byte*>(::operator new(bytes));
    std::byte* at = m_block;
    for (int column = 0; column < kGridColumnCount; ++column) {
        GridValue& value = row.cells[static_cast<std::size_t>(column)].value;
        const Kind kind = KindOf(value);
        switch (kind) {
        // Only an owned text is moved into the block as an object; the other kinds are copied in
        // as plain bytes.
        case kText: new (at) QString(std::move(std::get<QString>(value))); break;
        case kNumber: std::memcpy(at, &std::get<std::int64_t>(value), 8); break;
        case kDate: {
            std::uint64_t packed = 0;
            // KindOf has just confirmed that the packing fits, so its result is not checked again.
            PackDate(std::get<platform::CivilTime>(value), &packed);
            std::memcpy(at, &packed, 8);
            break;
        }
        case kWideDate: std::memcpy(at, &std::get<platform::CivilTime>(value), sizeof(platform::CivilTime)); break;
        case kLiteral: {
            std::uint64_t packed = 0;
            PackLiteral(std::get<QString>(value), &packed);
            std::memcpy(at, &packed, 8);
            break;
        }
        case kEmpty: break;
        }
        // Three bits per column hold kinds 0 to 5. Column 2, for example, uses bits 6 to 8, and
        // all seven columns use 21 bits.
        m_kinds |= std::uint32_t{kind} << (3 * column);
        // Advances by the same sizes that OffsetOf later adds up to find each value.
        at += BytesOf(kind);
    }
}

// The other row gives up its block and kinds, so its destructor frees nothing. Images and locator
// are copied.
PackedGridRow::PackedGridRow(PackedGridRow&& other) noexcept
    : m_locator(other.m_locator), m_images(other.m_images), m_kinds(std::exchange(other.m_kinds, 0)),
      m_block(std::exchange(other.m_block, nullptr))
{
}

PackedGridRow& PackedGridRow::operator=(PackedGridRow&& other) noexcept
{
    if (this != &other) {
        Free();
        m_locator = other.m_locator;
        m_images = other.m_images;
        m_kinds = std::exchange(other.m_kinds, 0);
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

PackedGridRow::~PackedGridRow()
{
    Free();
}

void PackedGridRow::Free()
{
    if (m_block == nullptr) return;
    // Only kText slots hold objects with a destructor; packed values are plain bytes. std::launder
    // reaches the QString built by placement new.
    for (int column = 0; column < kGridColumnCount; ++column)
        if (KindOf(column) == kText) std::launder(reinterpret_cast<QString*>(m_block + OffsetOf(column)))->~QString();
    ::operator delete(m_block);
    m_block = nullptr;
    m_kinds = 0;
}

// The sizes of the earlier columns' kinds are added up. After a text, a number and an empty cell,
// column 3 starts at sizeof(QString)+8.
std::size_t PackedGridRow::OffsetOf(int column) const
{
    std::size_t offset = 0;
    for (int before = 0; before < column; ++before) offset += BytesOf(KindOf(before));
    return offset;
}

GridValue PackedGridRow::Value(int column) const
{
    const std::byte* at = m_block + OffsetOf(column);
    std::uint64_t word = 0;
    switch (KindOf(column)) {
    case kText: return *std::launder(reinterpret_cast<const QString*>(at));
    case kNumber:
        std::memcpy(&word, at, 8);
        return static_cast<std::int64_t>(word);
    case kDate:
        std::memcpy(&word, at, 8);
        return UnpackDate(word);
    case kLiteral:
        std::memcpy(&word, at, 8);
        return UnpackLiteral(word);
    case kWideDate: {
        platform::CivilTime date;
        std::memcpy(static_cast<void*>(&date), at, sizeof date);
        return date;
    }
    case kEmpty: break;
    }
    return {};
}

// The whole row is repacked because a value's new kind can change its size and so the offsets of
// every later column. Each edit therefore builds a new block, and the move assignment frees the
// old one.
void PackedGridRow::SetValue(int column, GridValue value)
{
    GridRow row = Unpacked();
    row.cells[static_cast<std::size_t>(column)].value = std::move(value);
    *this = PackedGridRow(std::move(row));
}

void PackedGridRow::SetImage(int column, int image)
{
    // Images outside 0 to 32767 are kept as -1, so 40000 and -5 both read back as none.
    const bool fits = image >= 0 && image <= std::numeric_limits<std::int16_t>::max();
    m_images[static_cast<std::size_t>(column)] = static_cast<std::int16_t>(fits ? image : -1);
}

GridRow PackedGridRow::Unpacked() const
{
    GridRow row;
    row.locator = m_locator;
    for (int column = 0; column < kGridColumnCount; ++column)
        row.cells[static_cast<std::size_t>(column)] = {Value(column), Image(column)};
    return row;
}

std::size_t GridRowCost(const GridRow& row)
{
    // Ids of a row in the lists of the order, the filter and the placing,
    // and of a new order while it lands; each list may hold twice its size.
    constexpr std::size_t kListBytes = 2 * (9 * sizeof(int) + 2 * sizeof(char));
    // The old and the new key while a sort lands, in blocks of a deque.
    constexpr std::size_t kSortBytes = 2 * (sizeof(GridSortEntry) + sizeof(GridSortEntry) / 4);
    // The view's own record of the row (its header's section).
    constexpr std::size_t kViewBytes = 16;
    // The block is counted as the heap grants it (HeapBytes), not as asked.
    std::size_t bytes = sizeof(PackedGridRow) + HeapBytes(PackedGridRow::BlockBytes(row.cells)) + kListBytes +
                        kSortBytes + kViewBytes;
    for (const GridCell& cell : row.cells) {
        const QString* text = std::get_if<QString>(&cell.value);
        // A text of the program's own (a literal) takes no heap.
        if (text == nullptr || !text->data_ptr().isMutable()) continue;
        // The estimate is the array header plus capacity+1 UTF-16 units, rounded as HeapBytes
        // rounds. A capacity of 10 asks sizeof(QArrayData)+22 bytes.
        bytes += HeapBytes(sizeof(QArrayData) + static_cast<std::size_t>(text->capacity() + 1) * sizeof(char16_t));
    }
    return bytes;
}

} // namespace controls
