// Address header fields (From, To, Cc...): a line break after each comma and colon.
#pragma once

#include "mime/CFieldCoderBase.h"

class CAddressFieldCoder : public CFieldCoderBase {
public:
    CAddressFieldCoder();

    // Comma and colon.
    bool IsDelimiter(char c) const override;
};
