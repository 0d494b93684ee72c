// Parameter header fields (Content-Type, Content-Disposition): a line break after each semicolon.
#pragma once

#include "mime/CFieldCoderBase.h"

class CParameterFieldCoder : public CFieldCoderBase {
public:
    CParameterFieldCoder();

    // Semicolon.
    bool IsDelimiter(char c) const override;
};
