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
