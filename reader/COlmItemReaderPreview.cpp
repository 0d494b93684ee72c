// The item reader: the mail preview file.
#include "reader/COlmItemReader.h"

#include "platform/File.h"
#include "platform/TextFile.h"
#include "reader/ItemValues.h"
#include "reader/OlmText.h"

namespace reader {
namespace {

// A plain body shown as a page: escaped, in a block that keeps its line
// breaks and wraps long lines (the parse has condensed each run of white
// space, so a body is often one long line).
std::u16string PlainBodyAsHtml(const std::string& body)
{
    std::u16string html = u"<pre style=\"white-space: pre-wrap; overflow-wrap: anywhere;\">";
    for (const char16_t c : Utf8ToCString(body.c_str())) {
        switch (c) {
        case u'&': html += u"&amp;"; break;
        case u'<': html += u"&lt;"; break;
        case u'>': html += u"&gt;"; break;
        default: html += c; break;
        }
    }
    html += u"</pre>";
    return html;
}

} // namespace
} // namespace reader

int COlmItemReader::WriteHtmlBodyFile(const std::u16string& path, const MessageRecord* record)
{
    int written = 0;
    reader::RunCaught([&] {
        std::u16string page;
        if (record != nullptr && record->htmlBody)
            page = Utf8ToCString(record->htmlBody->c_str());
        else if (record != nullptr && record->body)
            page = reader::PlainBodyAsHtml(*record->body);
        written = platform::WriteUtf16LeFile(platform::ToPath(path), page, true) ? 1 : 0;
    });
    return written;
}
