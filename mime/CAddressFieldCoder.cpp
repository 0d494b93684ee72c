// Address header fields: a line break after each comma and colon.
#include "mime/CAddressFieldCoder.h"

CAddressFieldCoder::CAddressFieldCoder() = default;

bool CAddressFieldCoder::IsDelimiter(char c) const { return c == ',' || c == ':'; }
