// One item-grid row as the listing hands it over: seven cells and the row's locator.
#pragma once

#include "controls/RowLocator.h"
#include "platform/FileTime.h"

#include <QString>

#include <array>
#include <cstdint>
#include <thread>
#include <variant>

namespace controls {

// The value of one cell. A number is shown in decimal and sorted as a number; a
// date-time holds local wall-clock fields, is shown "dd/mm/yyyy hh:mm:ss" and sorted
// as a date; a text is shown as it is and sorted without regard to case.
using GridValue = std::variant<std::monostate, QString, std::int64_t, platform::CivilTime>;

struct GridCell {
    GridValue value;
    int image = -1;  // index into the cell image list, -1 for none
};

constexpr int kGridColumnCount = 7;

struct GridRow {
    std::array<GridCell, kGridColumnCount> cells;
    RowLocator locator;
};

// A row as the grid keeps it: the locator, the images and what kind each
// cell's value is, inline; the values of the cells that hold one in a block
// of their own, a text as its QString, a number, a date or a text of the
// program's own (a literal) as 8 bytes (a date of fields out of their usual
// ranges as its 32). A row then costs
// about its texts and a small constant, not seven values whatever they hold.
class PackedGridRow {
public:
    PackedGridRow() = default;
    explicit PackedGridRow(GridRow&& row);
    PackedGridRow(PackedGridRow&& other) noexcept;
    PackedGridRow& operator=(PackedGridRow&& other) noexcept;
    PackedGridRow(const PackedGridRow&) = delete;
    PackedGridRow& operator=(const PackedGridRow&) = delete;
    ~PackedGridRow();

    GridValue Value(int column) const;
    // -1 for none (an image past what 16 bits hold is kept as none).
    int Image(int column) const { return m_images[static_cast<std::size_t>(column)]; }
    const RowLocator& Locator() const { return m_locator; }
    void SetValue(int column, GridValue value);
    void SetImage(int column, int image);
    GridRow Unpacked() const;

    // The bytes of the block of values a row of these cells takes.
    static std::size_t BlockBytes(const std::array<GridCell, kGridColumnCount>& cells);

private:
    enum Kind : std::uint8_t { kEmpty = 0, kText = 1, kNumber = 2, kDate = 3, kWideDate = 4, kLiteral = 5 };
    static Kind KindOf(const GridValue& value);
    static std::size_t BytesOf(Kind kind);
    Kind KindOf(int column) const { return static_cast<Kind>((m_kinds >> (3 * column)) & 7u); }
    std::size_t OffsetOf(int column) const;
    void Free();

    RowLocator m_locator;
    std::array<std::int16_t, kGridColumnCount> m_images{-1, -1, -1, -1, -1, -1, -1};
    std::uint32_t m_kinds = 0;           // 3 bits a column
    std::byte* m_block = nullptr;        // the values, in column order
};

// What the grid may hold for a row of these cells at most: the packed row,
// its texts, its sort keys (two while a new sort lands), and its ids in the
// lists of the order, the filter and the placing, with room for their growth.
std::size_t GridRowCost(const GridRow& row);

// Frees what it is given on a thread of its own when it holds many rows or
// values (count): a million would hold the window's thread a while. Nothing
// else may refer to them (texts shared with others are safe: their count is atomic).
template <typename Container>
void FreeAside(Container&& items, std::size_t count)
{
    constexpr std::size_t kFreeHere = 10'000;
    if (count <= kFreeHere) return;
    std::thread([gone = std::move(items)]() mutable { [[maybe_unused]] const auto dropped = std::move(gone); }).detach();
}

// The display text of a value: "" for none, the text, the number in decimal, or
// the date-time as "%d/%m/%Y %H:%M:%S".
QString GridValueText(const GridValue& value);

} // namespace controls
