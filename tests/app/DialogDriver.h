// Drives the program's modal dialogs from tests: acts on the next one shown,
// from inside its modal loop, as a user would.
#pragma once

#include "AppTestHarness.h"

#include "app/CCorvaneFileSettingDlg.h"
#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "controls/CImageButton.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace apptest {

// Once a visible modal dialog of type T is the active modal widget, runs act
// on it (act ends it, as a user would; should a failed check leave it open, it
// is rejected). Should none come within timeoutMs, whatever modal dialog is
// shown is rejected, so a failing test never hangs.
template <typename T>
void WhenModal(std::function<void(T*)> act, int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal); dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<T> guard(dialog);
            act(dialog);
            if (guard && guard->isVisible()) guard->reject();
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("WhenModal: the expected dialog did not come");
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        }
    });
    timer->start(5);
}

// A left click on a button of a shown dialog, as the user gives it.
inline void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens an archive through the ribbon's Open as a user would: in the dialog
// "Select OLM file" the file prompt answers path and the folder prompt this
// test's temporary folder, then OK. Returns once the scan worker has ended
// (its completion box is answered by the fake shell); check
// QTest::currentTestFailed() after it.
inline void OpenArchive(const QString& path)
{
    Shell().paths.push_back(path);
    Shell().paths.push_back(TempBase().path());
    WhenModal<CCorvaneFileSettingDlg>([](CCorvaneFileSettingDlg* dialog) {
        Click(dialog->BrowseOlmButton());
        Click(dialog->BrowseTempButton());
        Click(dialog->OkButton());
    });
    theApp().GetMainFrame()->GetCommand(app::ID_RIBBON_OPEN)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(theApp().LiveWorkers(), 0, 30000);
}

} // namespace apptest
