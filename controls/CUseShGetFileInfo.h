// File-kind icons by file name extension, shared by every list that shows them.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

// The icon of a kind of file, chosen by the name's extension only (the file
// need not exist): the MIME type of the extension (QMimeDatabase), its icon
// from the icon theme, else its generic icon, else the bundled fallback
// ":/images/preview-file-fallback.svg". The icons live in one process-wide
// list, built up on demand; an index stays valid for the life of the process.
// The object itself holds nothing: build it on the stack where needed.
class CUseShGetFileInfo {
public:
    CUseShGetFileInfo() = default;
    virtual ~CUseShGetFileInfo();
    CUseShGetFileInfo(const CUseShGetFileInfo&) = default;
    CUseShGetFileInfo& operator=(const CUseShGetFileInfo&) = default;

    // Index of the fallback icon; never changes.
    static constexpr int kFallbackIndex = 0;

    // Pixel size at which lists draw the icons: 16 x 16 small, 32 x 32 large.
    static QSize IconSize(bool small);

    // The shared list; indices from IconIndexForName point into it. Each icon
    // carries every size, so small and large lists share their indices.
    // User-interface thread only.
    QList<QIcon> SystemImageList() const;

    // Index of the icon for a file called name (an empty or unknown extension
    // gives the generic file icon, which may be the fallback). Never fails.
    // Any thread: from a worker it hands over to the user-interface thread.
    int IconIndexForName(const QString& name) const;

    // The icon at index, or the fallback icon for an index out of range.
    // User-interface thread only.
    QIcon IconAt(int index) const;
};
