// libFuzzer target: the visible text of any bytes taken as HTML; it never
// grows past its input.
#include "reader/HtmlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    (void)reader::LooksLikeHtml(html);
    const std::string text = reader::HtmlToText(html);
    if (text.size() > html.size()) std::abort();
    return 0;
}
