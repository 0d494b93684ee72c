// What a child-by-child read of a collection file left unread, and the
// words that tell the user.
#pragma once

#include "reader/COlmXmlDocument.h"

#include <cstdint>
#include <string>

namespace reader {

class CollectionGaps {
public:
    // Each child handed to the read's visit that the caller took (null: one
    // past a bound, left unread).
    void Met(const TiXmlElement* child, std::uint32_t ordinal);
    // The read's result; one that failed, not by stop, after a child was met
    // leaves the file damaged after that child; one that left what follows
    // the root's end unread leaves the file read in part.
    void Ended(COlmXmlDocument::ChildRead read, bool stopped);

    // An item left unread, or the file read only in part.
    bool Any() const { return m_unread > 0 || m_damaged || m_restUnread; }

    // What was not read and why, one sentence:
    //   "item 7 was too large to read."
    //   "3 items were too large to read (the first: item 7)."
    //   "damaged after item 10000, the rest was not read."
    //   "the rest after item 20000 was not read." (elements after the root's end)
    // and the first with one of the others, joined with "; ". Empty when
    // Any() is false.
    std::string Describe() const;

private:
    std::uint32_t m_reached = 0;  // the last child met
    std::uint32_t m_unread = 0;
    std::uint32_t m_firstUnread = 0;
    bool m_damaged = false;
    bool m_restUnread = false;
};

} // namespace reader
