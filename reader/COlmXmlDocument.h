// The XML document of the item file in hand, parsed in place from an
// extracted entry.
#pragma once

#include "reader/COlmArchiveScanner.h"
#include "reader/XmlPrescan.h"

#include <tinyxml.h>

#include <string>
#include <vector>

class COlmXmlDocument : public TiXmlDocument {
public:
    COlmXmlDocument();

    // Empties the document, then parses buffer[0, length) up to its first
    // zero byte after turning CR LF and lone CR into LF, and frees the buffer.
    // The text is UTF-8 unless an XML declaration names another encoding.
    // A text that passes one of the bounds of reader::XmlBounds (nesting,
    // attributes on one element, nodes, name length) is refused before it
    // is parsed. true when the document records no parse error (an empty
    // text is one). buffer holds length + 1 bytes as ExtractEntry returns
    // them; a shorter one is read to its end. Parsed in place: a buffer with
    // room for reader::kParsePadding more bytes is never moved or copied.
    // stop is asked before and during the checks and before the
    // parse; when it says so the buffer is freed and false returned.
    // Values of largeTextBytes or more are parsed apart, each into a block
    // of its size (smaller than reader::kLargeTextBytes only in tests); the
    // document is the one the parser alone makes.
    // May throw std::bad_alloc.
    bool LoadFromBuffer(EntryBuffer&& buffer, int length, const reader::StopCheck& stop = {},
                        std::size_t largeTextBytes = reader::kLargeTextBytes);

private:
    // A large value parsed apart, and the size of what stands for it in the
    // document until it is put back: its first `placeholder - 1` bytes and
    // one mark byte.
    struct LiftedValue {
        std::string value;
        std::size_t placeholder;
    };
    std::vector<LiftedValue> LiftLargeValues(EntryBuffer& text, std::size_t& end,
                                             const std::vector<reader::TextSpan>& spans);
    bool RestoreLargeValues(std::vector<LiftedValue>& lifted);
};
