// The read-only look of an edit: the background the style gives read-only fields.
#include "controls/ReadOnlyLook.h"

#include <QEvent>
#include <QLineEdit>

namespace controls {
namespace {

constexpr char kWatcherName[] = "ReadOnlyLookWatcher";

// A read-only field shows the greyed window colour, as native read-only
// fields do; an editable one inherits everything again. Only the base colour
// is the edit's own, so the window colour keeps following the parents.
void ApplyLook(QLineEdit* edit)
{
    QPalette own;
    if (edit->isReadOnly()) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            own.setBrush(group, QPalette::Base, edit->palette().brush(group, QPalette::Window));
    }
    edit->setPalette(own);
}

class Watcher : public QObject {
public:
    explicit Watcher(QLineEdit* edit) : QObject(edit), m_edit(edit) { setObjectName(kWatcherName); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ReadOnlyChange:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::ParentChange:
            // Our own change of the palette comes back here once.
            if (watched == m_edit && !m_applying) {
                m_applying = true;
                ApplyLook(m_edit);
                m_applying = false;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    bool m_applying = false;
};

} // namespace

void ShowReadOnlyLook(QLineEdit* edit)
{
    if (edit == nullptr) return;
    if (edit->findChild<Watcher*>(kWatcherName, Qt::FindDirectChildrenOnly) == nullptr)
        edit->installEventFilter(new Watcher(edit));
    ApplyLook(edit);
}

} // namespace controls
