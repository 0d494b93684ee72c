// Where the archive scanner reports progress and its two failure messages.
#pragma once

#include <string>

class IScanNotify {
public:
    virtual ~IScanNotify() = default;
    // Range lo..hi; the position goes back to 0.
    virtual void OnProgressRange(int lo, int hi) = 0;
    virtual void OnProgressPos(int pos) = 0;
    // A failure the user is told of (shown with the exclamation icon).
    virtual void OnScanMessage(const std::u16string& text) = 0;
};
