// libFuzzer target: the visible text of any bytes taken as HTML; it never
// grows past its input.
#include "platform/HtmlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    (void)platform::LooksLikeHtml(html);
    const std::string text = platform::HtmlToText(html);
    if (text.size() > html.size()) std::abort();
    return 0;
}
