// The read-only look of an edit follows its read-only flag and the palette.
#include "controls/ReadOnlyLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class ReadOnlyLookTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheFlagAndThePalette()
    {
        QWidget dialog;
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        controls::ShowReadOnlyLook(edit);
        (new QVBoxLayout(&dialog))->addWidget(edit);  // parented after the call
        const auto base = [&] { return edit->palette().color(QPalette::Active, QPalette::Base); };
        QCOMPARE(base(), dialog.palette().color(QPalette::Active, QPalette::Window));
        QCOMPARE(edit->palette().color(QPalette::Inactive, QPalette::Base),
                 dialog.palette().color(QPalette::Inactive, QPalette::Window));

        edit->setReadOnly(false);
        QCOMPARE(base(), dialog.palette().color(QPalette::Active, QPalette::Base));
        edit->setReadOnly(true);
        QCOMPARE(base(), dialog.palette().color(QPalette::Active, QPalette::Window));

        // A new palette of the application is followed.
        const QPalette before = QApplication::palette();
        QPalette changed = before;
        changed.setColor(QPalette::Window, QColor(200, 180, 160));
        QApplication::setPalette(changed);
        QTRY_COMPARE(base(), QColor(200, 180, 160));
        QApplication::setPalette(before);
        QTRY_COMPARE(base(), before.color(QPalette::Active, QPalette::Window));

        controls::ShowReadOnlyLook(edit);  // a second call adds no second watcher
        QCOMPARE(edit->findChildren<QObject*>("ReadOnlyLookWatcher", Qt::FindDirectChildrenOnly).size(), 1);
    }
};

QTEST_MAIN(ReadOnlyLookTest)
#include "test_ReadOnlyLook.moc"
