// libFuzzer target for the MIME coders: every decoder on untrusted bytes,
// in buffers of exact and of too small sizes, and the round trips.
#include "mime/CBase64Coder.h"
#include "mime/CEncodedWordCoder.h"
#include "mime/CQuotedPrintableCoder.h"
#include "mime/CTextFieldCoder.h"
#include "mime/CAddressFieldCoder.h"
#include "mime/CParameterFieldCoder.h"
#include "mime/MimeGlobals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The result in a buffer of exactly capacity bytes (the sanitizers catch
// anything past it).
std::string Coded(CTransferCoderBase& coder, std::string_view input, bool encode, std::int64_t capacity)
{
    std::vector<char> in(input.begin(), input.end());
    coder.SetInput(in.data(), static_cast<std::int32_t>(in.size()), encode ? 1 : 0);
    std::vector<char> out(static_cast<std::size_t>(capacity));
    const std::int64_t n = coder.WriteResult(out.data(), capacity);
    coder.SetInput(input.data(), static_cast<std::int32_t>(input.size()), encode ? 1 : 0); // not our copy
    if (n < 0 || n > capacity) __builtin_trap();
    return {out.data(), static_cast<std::size_t>(n)};
}

// Full result, checked against a larger buffer, and a cut one of cut bytes.
std::string Exercise(CTransferCoderBase& coder, std::string_view input, bool encode, std::uint8_t cut)
{
    coder.SetInput(input.data(), static_cast<std::int32_t>(input.size()), encode ? 1 : 0);
    const std::int64_t length = coder.ResultLength();
    const std::string full = Coded(coder, input, encode, length);
    if (Coded(coder, input, encode, length + 64) != full) __builtin_trap(); // the estimate was too small
    Coded(coder, input, encode, std::min<std::int64_t>(cut, length));
    return full;
}

void RoundTrip(CTransferCoderBase& coder, std::string_view x, std::uint8_t cut)
{
    const std::string encoded = Exercise(coder, x, true, cut);
    if (Exercise(coder, encoded, false, cut) != x) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096) return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t cut = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    CQuotedPrintableCoder qp;
    qp.SetBinaryMode(flags & 1);
    RoundTrip(qp, input, cut);
    Exercise(qp, input, false, cut);

    CBase64Coder b64;
    b64.SetLineBreaks(flags & 2);
    RoundTrip(b64, input, cut);
    Exercise(b64, input, false, cut);

    const std::string charset(1 + (flags >> 2) % 63, 'c');
    CEncodedWordCoder words;
    words.SetEncoding(flags & 4 ? 'B' : 'Q', charset);
    RoundTrip(words, input, cut);
    Exercise(words, input, false, cut);

    mime::SetFolding(flags & 8);
    std::unique_ptr<CFieldCoderBase> field;
    switch (flags >> 6) {
    case 0: field = std::make_unique<CTextFieldCoder>(); break;
    case 1: field = std::make_unique<CAddressFieldCoder>(); break;
    default: field = std::make_unique<CParameterFieldCoder>(); break;
    }
    field->SetCharset(flags & 16 ? "UTF-8" : "");
    Exercise(*field, input, true, cut);
    Exercise(*field, input, false, cut);

    // A text field with a non-ASCII byte becomes encoded words whole. Folding
    // unfolds after the words are decoded, so a CR LF of the text's own would
    // go too.
    if (!MimeFoldingEnabled() || input.find("\r\n") == std::string_view::npos) {
        CTextFieldCoder text;
        text.SetCharset("UTF-8");
        RoundTrip(text, std::string(input) + "\xE9", cut);
    }
    return 0;
}
