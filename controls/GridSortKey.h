// The item grid's order of cell values: a key made once per cell, and sorting
// and placing rows by it without walking long shared beginnings of texts
// again and again.
#pragma once

#include "controls/GridRow.h"

#include <QStringView>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace controls {

// A cell's place in the order, made once: empty cells first, then numbers,
// then date-times, then texts without regard to case (the order of
// QString::compare with Qt::CaseInsensitive, unit by unit case-folded).
// The key holds the number, the date's fields, or a text's first six
// case-folded units; two cells whose keys differ are ordered by them alone.
struct GridSortKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint8_t rank = 0;  // 0 empty, 1 number, 2 date-time, 3 text
    bool whole = false;     // the key holds the whole value: equal keys are equal values
};

// One cell of the column sorted by: its key and, when the key does not hold
// it whole, what compares past it: a text (sharing its characters with the
// row's), or a date's fields as units.
struct GridSortEntry {
    GridSortKey key;
    QString rest;
};

// By id. A million of them grow without moving those there.
using GridSortEntries = std::deque<GridSortEntry>;

GridSortEntry MakeSortEntry(const GridValue& value);

// Work done by comparisons past the keys, for tests: the text units read.
struct GridSortWork {
    std::size_t units = 0;
};

// Two texts case-folded as QString::compare(Qt::CaseInsensitive) folds them,
// compared from unit from on, the units before it folding alike in both:
// -1, 0 or 1; *common gets the length they fold alike (the first difference).
int CompareFoldedTexts(QStringView a, QStringView b, qsizetype from, qsizetype* common, GridSortWork& work);

// -1, 0 or 1 for a before, equal to or after b in ascending order; texts are
// compared from unit from on (see CompareFoldedTexts), *common (when given)
// gets a length up to which the two texts fold alike.
int CompareSortEntries(const GridSortEntry& a, const GridSortEntry& b, GridSortWork& work, qsizetype from = 0,
                       qsizetype* common = nullptr);

// Thrown out of a sort whose cancel flag was set.
struct GridSortCancelled {};

// Sorts ids (indexes into entries, in ascending order) by their entries in
// order; equal values keep ascending ids in both orders. The texts' shared
// beginnings are read about once per row, not once per comparison.
// Throws GridSortCancelled when *cancel is set meanwhile.
void SortByEntries(std::vector<int>& ids, const GridSortEntries& entries, bool descending,
                   GridSortWork& work, const std::atomic<bool>* cancel = nullptr);

// Whether id a goes before id b in the grid's order (ties: the smaller id first).
bool SortsBefore(int a, int b, const GridSortEntries& entries, bool descending, GridSortWork& work,
                 qsizetype from = 0, qsizetype* common = nullptr);

// The first position from low on in order (sorted) whose id goes after id,
// order.size() for none; the text id shares with its neighbours is read
// about once.
std::size_t FirstAfter(const std::vector<int>& order, std::size_t low, int id,
                       const GridSortEntries& entries, bool descending, GridSortWork& work);

// Places the ids added (in their sorted order) into order, which is sorted;
// the texts' shared beginnings with their neighbours are read about once per
// id placed.
void MergeSorted(std::vector<int>& order, const std::vector<int>& added, const GridSortEntries& entries,
                 bool descending, GridSortWork& work);

} // namespace controls
