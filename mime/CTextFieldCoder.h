// Unstructured header fields (Subject, Comments): the whole body is one run.
#pragma once

#include "mime/CFieldCoderBase.h"

class CTextFieldCoder : public CFieldCoderBase {
public:
    CTextFieldCoder();

    // 255: no ASCII byte ends a run.
    std::uint8_t InitialQuoteState() const override;
};
