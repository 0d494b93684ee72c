// One guard for the windows Qt makes itself to show a text: tooltips and message boxes.
#include "controls/PlainTextGuard.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace controls {
namespace {

// Every tooltip is drawn by Qt's one private tip label (a QLabel), made anew
// inside QToolTip::showText. It guesses markup from its text, and markup may
// name files that it then reads on this thread (a picture, a FIFO that never
// answers, /dev/zero). The label is polished before it gets its first text, so
// it is made plain there, before any text can be read as markup.
bool IsTipLabel(const QObject* object)
{
    return object->inherits("QTipLabel");
}

// The tip label wraps a text that looks like markup at a width of its own
// choosing, and any other text only when it is wider than its screen. The
// label shows every text as plain now, so it wraps by the plain rule: lines
// stay as given.
void KeepLines(QLabel* label)
{
    if (!label->wordWrap()) return;
    const QSize extra = label->size() - label->sizeHint(); // the margin the tip adds
    label->setWordWrap(false);
    const QSize whole = label->sizeHint();
    const QScreen* screen = label->screen();
    if (screen == nullptr || whole.width() > screen->geometry().width()) {
        label->setWordWrap(true);
        return;
    }
    label->resize(whole + extra);
    // Placed for its wrapped width: the wider tip stays on its screen.
    const QRect area = screen->geometry();
    const QRect frame = label->frameGeometry();
    if (frame.right() > area.right()) label->move(std::max(area.left(), area.right() + 1 - frame.width()), frame.y());
}

// Watches one tip label: a new tip is sized before it shows, a tip that is
// shown again with a new text is resized while visible.
class TipLines final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && label->isVisible()))
            KeepLines(label);
        return false;
    }
};

constexpr auto kGuardName = "lumeris-plain-text-guard";

class PlainTextGuard final : public QObject {
public:
    explicit PlainTextGuard(QApplication& app) : QObject(&app), m_lines(new TipLines(this))
    {
        setObjectName(QLatin1String(kGuardName));
        // A tip already shown (there is at most one) is made plain as well.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (IsTipLabel(widget)) GuardTip(static_cast<QLabel*>(widget));
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish) return false;
        if (IsTipLabel(watched)) {
            GuardTip(static_cast<QLabel*>(watched));
        } else if (auto* box = qobject_cast<QMessageBox*>(watched); box != nullptr && box->textFormat() == Qt::AutoText) {
            // Qt's own boxes (the file dialog's "... already exists") guess
            // markup from a text with a file's name; a box is polished as it
            // is first shown, before its text is laid out.
            box->setTextFormat(Qt::PlainText);
        }
        return false;
    }

private:
    void GuardTip(QLabel* label)
    {
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(m_lines);
    }

    TipLines* m_lines;
};

} // namespace

void InstallPlainTextGuard(QApplication& app)
{
    if (app.findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly) != nullptr) return;
    new PlainTextGuard(app);
}

} // namespace controls
