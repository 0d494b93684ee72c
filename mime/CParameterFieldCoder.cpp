// Parameter header fields: a line break after each semicolon.
#include "mime/CParameterFieldCoder.h"

CParameterFieldCoder::CParameterFieldCoder() = default;

bool CParameterFieldCoder::IsDelimiter(char c) const { return c == ';'; }
