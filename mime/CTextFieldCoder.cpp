// Unstructured header fields: the whole body is one run.
#include "mime/CTextFieldCoder.h"

CTextFieldCoder::CTextFieldCoder() = default;

std::uint8_t CTextFieldCoder::InitialQuoteState() const { return 255; }
