// olm-inspect's command table and the helpers its commands share.
#include "tools/olm-inspect/InspectCommands.h"

#include "platform/File.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::vector<InspectCommand>& Table()
{
    static std::vector<InspectCommand> table;
    return table;
}

// Keeps the scanner's failure message for the one error line.
class MessageKeeper : public IScanNotify {
public:
    void OnProgressRange(int, int) override {}
    void OnProgressPos(int) override {}
    void OnScanMessage(const std::u16string& text) override { m_message = text; }
    std::u16string m_message;
};

} // namespace

InspectCommandRegistration::InspectCommandRegistration(const InspectCommand& command)
{
    Table().push_back(command);
}

const std::vector<InspectCommand>& InspectCommands()
{
    return Table();
}

namespace inspect {

int Run(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        for (const InspectCommand& command : InspectCommands()) {
            if (args[0] != command.name) continue;
            try {
                return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
            } catch (const OutputFailed& failed) {
                return Fail(failed.what());
            }
        }
    }
    std::fputs("usage:\n", stderr);
    for (const InspectCommand& command : InspectCommands())
        std::fprintf(stderr, "  olm-inspect %s %s\n", command.name, command.usage);
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "olm-inspect: %s\n", message.c_str());
    return 1;
}

int Usage(const InspectCommand& command)
{
    std::fprintf(stderr, "usage: olm-inspect %s %s\n", command.name, command.usage);
    return 2;
}

int Usage(const char* commandName)
{
    for (const InspectCommand& c : InspectCommands())
        if (std::string(c.name) == commandName) return Usage(c);
    return 2;
}

bool ScanArchive(const std::string& path, COlmArchiveScanner& scanner)
{
    MessageKeeper keeper;
    scanner.m_hNotifyWnd = &keeper;
    const bool ok = scanner.Scan(platform::FromPath(std::filesystem::path(path)));
    scanner.m_hNotifyWnd = nullptr;
    if (ok) return true;
    Fail(path + ": " + (keeper.m_message.empty() ? std::string("cannot read the archive")
                                                  : platform::Utf16ToUtf8(keeper.m_message)));
    return false;
}

bool ParseIndex(const std::string& text, const COlmArchiveScanner& scanner, std::size_t& index)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0' || value >= scanner.m_entries.size()) {
        Fail("no entry " + text + " (the archive has " + std::to_string(scanner.m_entries.size()) + ")");
        return false;
    }
    index = static_cast<std::size_t>(value);
    return true;
}

std::optional<EntryBuffer> Extract(COlmArchiveScanner& scanner, std::size_t index)
{
    auto buffer = scanner.ExtractEntry(scanner.m_entries[index], u"");
    if (!buffer) Fail("entry " + std::to_string(index) + " cannot be extracted");
    return buffer;
}

void Output::WriteFrom(std::size_t pieceBytes)
{
    if (m_pending.size() < pieceBytes) return;
    Put(m_pending.data(), m_pending.size());
    m_pending.clear();
}

void Output::Write(const char* data, std::size_t size)
{
    WriteFrom(0);
    Put(data, size);
}

void Output::Finish()
{
    WriteFrom(0);
    if (std::fflush(stdout) != 0) throw OutputFailed("cannot write the " + m_what);
}

void Output::Put(const char* data, std::size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, stdout) != size) throw OutputFailed("cannot write the " + m_what);
}

namespace {

// A control a terminal acts on (C0, DEL, C1), or a bidirectional control,
// which reorders what follows it on a terminal that shows text right to
// left: "Local/" U+202E "gnp.exe/" would show as "Local/exe.png/".
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Escapes one piece of text onto out.
void AppendEscapedPiece(std::string& out, std::string_view utf8, Escape form)
{
    // Decoded first, so that a C1 control is found as the character its two
    // UTF-8 bytes encode, and ill-formed bytes cannot pass through.
    const std::u16string text = platform::Utf8ToUtf16(utf8);
    const std::u16string_view view(text);
    std::size_t pending = 0;  // first unit not yet written
    for (std::size_t i = 0; i < view.size(); ++i) {
        const char16_t c = view[i];
        const bool control = IsControl(c);
        const bool quoted = c == u'\\' || (form == Escape::Json && c == u'"');
        if (!control && !quoted) continue;
        out += platform::Utf16ToUtf8(view.substr(pending, i - pending));
        pending = i + 1;
        char escaped[8];
        if (quoted) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (form == Escape::Json) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            for (const char byte : platform::Utf16ToUtf8(view.substr(i, 1))) {
                std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(byte)));
                out += escaped;
            }
        }
    }
    out += platform::Utf16ToUtf8(view.substr(pending));
}

} // namespace

std::string Escaped(std::string_view utf8, Escape form)
{
    // Piece by piece, so that a text of a gigabyte never has a whole UTF-16 twin.
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t end = platform::Utf8PieceEnd(utf8, at, 1 << 16);
        AppendEscapedPiece(out, utf8.substr(at, end - at), form);
        at = end;
    }
    return out;
}

} // namespace inspect
