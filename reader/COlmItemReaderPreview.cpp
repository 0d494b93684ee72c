// The item reader: the mail preview file.
#include "reader/COlmItemReader.h"

#include "platform/File.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "reader/ItemValues.h"
#include "reader/OlmText.h"
#include "reader/PreviewPage.h"

#include <algorithm>
#include <optional>

namespace reader {
namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

constexpr char16_t kPlainStart[] = u"<pre style=\"white-space: pre-wrap; overflow-wrap: anywhere;\">";
constexpr char16_t kPlainEnd[] = u"</pre>";

// Collects the page and hands it to write in pieces of about
// kPagePieceUnits; counts the body's units against kPageTextMax.
class PageWriter {
public:
    explicit PageWriter(const std::function<bool(std::u16string_view)>& write) : m_write(write)
    {
        m_pending.reserve(kPagePieceUnits);
    }

    // Page markup: not counted.
    void Markup(std::u16string_view text)
    {
        if (m_pending.size() + text.size() > kPagePieceUnits) Flush();
        m_pending += text;
    }

    // Body units left within the bound.
    std::size_t Room() const { return kPageTextMax - m_body; }

    // Body text that fits (the caller checks Room()).
    void Body(std::u16string_view text)
    {
        m_body += text.size();
        Markup(text);
    }

    bool Finish()
    {
        Flush();
        return m_ok;
    }

private:
    void Flush()
    {
        if (m_ok && !m_pending.empty()) m_ok = m_write(m_pending);
        m_pending.clear();
    }

    const std::function<bool(std::u16string_view)>& m_write;
    std::u16string m_pending;
    std::size_t m_body = 0;
    bool m_ok = true;
};

// The HTML body as it stands, up to the bound. Nothing is added after a
// cut: the pane says that the page was cut, outside the page, where no
// markup of the body can hide it.
std::optional<std::size_t> WriteHtml(PageWriter& page, const std::string& html)
{
    bool cut = false;
    std::size_t fullLength = 0;
    Utf8ToCStringPieces(html.c_str(), kPagePieceUnits, [&](std::u16string_view piece) {
        fullLength += piece.size();
        if (cut) return;  // only counted
        std::size_t keep = std::min(piece.size(), page.Room());
        if (keep < piece.size()) {
            cut = true;
            if (keep > 0 && IsHighSurrogate(piece[keep - 1])) --keep;
        }
        page.Body(piece.substr(0, keep));
    });
    if (!cut) return std::nullopt;
    return fullLength;
}

// The plain body escaped, up to the bound: the parse has condensed each run
// of white space, so a body is often one long line, which the block wraps.
std::optional<std::size_t> WritePlain(PageWriter& page, const std::string& body)
{
    page.Markup(kPlainStart);
    bool cut = false;
    std::size_t fullLength = 0;
    Utf8ToCStringPieces(body.c_str(), kPagePieceUnits, [&](std::u16string_view piece) {
        fullLength += piece.size();
        for (std::size_t i = 0; i < piece.size() && !cut; ++i) {
            const char16_t c = piece[i];
            std::u16string_view out = platform::HtmlEscape(c);
            // Pieces hold whole characters: a pair goes whole or not at all.
            if (out.empty()) out = piece.substr(i, IsHighSurrogate(c) && i + 1 < piece.size() ? 2 : 1);
            if (out.size() > page.Room()) {
                cut = true;
                break;
            }
            page.Body(out);
            if (out.size() == 2 && IsHighSurrogate(c)) ++i;
        }
    });
    page.Markup(kPlainEnd);
    if (!cut) return std::nullopt;
    return fullLength;
}

} // namespace

std::u16string PageCutNote(std::size_t fullLength)
{
    std::string digits = std::to_string(fullLength);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return platform::AsciiToWide("[The message is cut here: it is " + digits + " characters long.]");
}

PageWritten WritePreviewPage(const MessageRecord& record, const std::function<bool(std::u16string_view)>& write)
{
    PageWriter page(write);
    PageWritten written;
    if (record.htmlBody)
        written.cutBodyLength = WriteHtml(page, *record.htmlBody);
    else if (record.body)
        written.cutBodyLength = WritePlain(page, *record.body);
    written.ok = page.Finish();
    return written;
}

} // namespace reader

int COlmItemReader::WriteHtmlBodyFile(const std::u16string& path, const MessageRecord* record,
                                      std::optional<std::size_t>* cutBodyLength)
{
    int written = 0;
    std::optional<std::size_t> cut;
    reader::RunCaught([&] {
        platform::Utf16LeWriter file;
        if (file.Create(platform::ToPath(path)) && file.WriteBom() && record != nullptr)
            cut = reader::WritePreviewPage(*record, [&file](std::u16string_view piece) { return file.Write(piece); })
                      .cutBodyLength;
        written = file.Close() ? 1 : 0;
    });
    if (cutBodyLength != nullptr) *cutBodyLength = written == 1 ? cut : std::nullopt;
    return written;
}
