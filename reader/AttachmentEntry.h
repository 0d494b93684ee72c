// One attachment of a mail, as its attachment list element names it.
#pragma once

#include <optional>
#include <string>

// Every field is null when its attribute is absent. The texts are the
// attribute values as the XML parser delivers them (UTF-8 in the archive's
// documents) and are owned by the entry, so they outlive the parsed document.
struct AttachmentEntry {
    std::optional<std::string> name;         // "OPFAttachmentName"
    std::optional<std::string> contentType;  // "OPFAttachmentContentType"
    std::optional<std::string> contentId;    // "OPFAttachmentContentID"
    std::optional<std::string> url;          // "OPFAttachmentURL", through the ANSI code page and back
    friend bool operator==(const AttachmentEntry&, const AttachmentEntry&) = default;
};
