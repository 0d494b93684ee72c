// The value behind one item-grid row: which entry, and which element of it, the row stands for.
#pragma once

#include <cstdint>

// Kind of item a row was listed from; written by the listing, read by nobody.
enum RowItemKind : std::uint8_t {
    ROW_CONTACT_OR_EVENT = 0,  // an element of a contacts or a calendar file
    ROW_GROUP = 1,
    ROW_NOTE = 2,
    ROW_MAIL = 3,
};

struct RowLocator {
    std::uint64_t entryIndex = 0;  // index into the archive's entry list
    std::uint32_t ordinal = 0;     // 1-based element among the root's children; 0 for a mail file
    RowItemKind kind = ROW_CONTACT_OR_EVENT;
    friend bool operator==(const RowLocator&, const RowLocator&) = default;
};
