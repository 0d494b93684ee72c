// File-kind icons by file name extension, shared by every list that shows them.
#include "controls/CUseShGetFileInfo.h"

#include "platform/qt/UiThread.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeDatabase>

namespace controls {
namespace {

constexpr auto kFallbackIcon = ":/images/preview-file-fallback.svg";

// The process-wide icon list. User-interface thread only: icons hold pixmaps,
// which live on that thread.
struct ShellIconList {
    QList<QIcon> icons{QIcon(QString::fromLatin1(kFallbackIcon))};
    QHash<QString, int> indexByMimeType;
};

ShellIconList& IconList()
{
    static ShellIconList list;
    return list;
}

QIcon ThemeIconFor(const QMimeType& type)
{
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return {};
}

int IndexForMimeType(const QMimeType& type)
{
    ShellIconList& list = IconList();
    const auto found = list.indexByMimeType.constFind(type.name());
    if (found != list.indexByMimeType.constEnd()) return *found;
    int index = CUseShGetFileInfo::kFallbackIndex;
    const QIcon icon = ThemeIconFor(type);
    if (!icon.isNull()) {
        index = static_cast<int>(list.icons.size());
        list.icons.push_back(icon);
    }
    list.indexByMimeType.insert(type.name(), index);
    return index;
}

} // namespace
} // namespace controls

CUseShGetFileInfo::~CUseShGetFileInfo() = default;

QSize CUseShGetFileInfo::IconSize(bool small)
{
    return small ? QSize(16, 16) : QSize(32, 32);
}

QList<QIcon> CUseShGetFileInfo::SystemImageList() const
{
    return controls::IconList().icons;
}

int CUseShGetFileInfo::IconIndexForName(const QString& name) const
{
    // The extension alone decides: the file is never looked at.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return kFallbackIndex;
    return ui::Send(app, [&type] { return controls::IndexForMimeType(type); });
}

QIcon CUseShGetFileInfo::IconAt(int index) const
{
    const QList<QIcon>& icons = controls::IconList().icons;
    if (index < 0 || index >= icons.size()) return icons[kFallbackIndex];
    return icons[index];
}
