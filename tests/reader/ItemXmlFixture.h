// Feeding item XML text to the item reader the way the workers feed it.
#pragma once

#include "reader/COlmItemReader.h"
#include "reader/ItemFiles.h"
#include "reader/XmlPrescan.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace itemtest {

// An extracted entry as ExtractEntry returns it: the text and one zero byte.
inline EntryBuffer Entry(std::string_view text)
{
    EntryBuffer buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

inline int Parse(COlmItemReader& reader, std::string_view text)
{
    return reader.ParseItemXml(Entry(text), static_cast<int>(text.size()));
}

// The parsed mail file's record, copied before it is released.
inline MessageRecord MailOf(COlmItemReader& reader)
{
    return reader::ReadMailItem(reader, [](const MessageRecord& mail, int) { return mail; });
}

// The n-th (1-based) child element of the parsed document's root, or null.
inline TiXmlElement* Item(COlmItemReader& reader, int n)
{
    TiXmlElement* root = reader.m_document.RootElement();
    TiXmlElement* e = root != nullptr ? root->FirstChildElement() : nullptr;
    for (int i = 1; e != nullptr && i < n; ++i) e = e->NextSiblingElement();
    return e;
}

// What the parser built under node: its deepest element nesting and the
// most attributes on one element (no bytes, no name lengths).
inline void MeasureBuilt(const TiXmlNode& node, reader::XmlShape& built, std::size_t depth = 0)
{
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (const TiXmlElement* e = child->ToElement()) {
            built.deepest = std::max(built.deepest, depth + 1);
            std::size_t attributes = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
            built.mostAttributes = std::max(built.mostAttributes, attributes);
            MeasureBuilt(*e, built, depth + 1);
        }
    }
}

} // namespace itemtest
