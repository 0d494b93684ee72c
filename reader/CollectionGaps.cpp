// What a child-by-child read of a collection file left unread.
#include "reader/CollectionGaps.h"

namespace reader {

void CollectionGaps::Met(const TiXmlElement* child, std::uint32_t ordinal)
{
    m_reached = ordinal;
    if (child != nullptr) return;
    if (m_unread++ == 0) m_firstUnread = ordinal;
}

void CollectionGaps::Ended(COlmXmlDocument::ChildRead read, bool stopped)
{
    // A file that fails before its first item is no file read in part: it is skipped.
    m_damaged = read == COlmXmlDocument::ChildRead::Failed && !stopped && m_reached > 0;
    m_restUnread = read == COlmXmlDocument::ChildRead::Partial;
}

std::string CollectionGaps::Describe() const
{
    std::string text;
    if (m_unread == 1) {
        text = "item " + std::to_string(m_firstUnread) + " was too large to read";
    } else if (m_unread > 1) {
        text = std::to_string(m_unread) + " items were too large to read (the first: item " +
               std::to_string(m_firstUnread) + ")";
    }
    if (m_damaged) {
        if (!text.empty()) text += "; ";
        text += "damaged after item " + std::to_string(m_reached) + ", the rest was not read";
    }
    if (m_restUnread) {
        if (!text.empty()) text += "; ";
        text += m_reached > 0 ? "the rest after item " + std::to_string(m_reached) + " was not read"
                              : "the rest after its root was not read";
    }
    if (!text.empty()) text += '.';
    return text;
}

} // namespace reader
