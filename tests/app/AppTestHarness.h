// Test main and fakes for the application layer: a CTessalyApp with test
// settings, a private temporary folder, recorded message boxes and no browser.
#pragma once

#include "app/CInstanceMutex.h"
#include "app/CTessalyApp.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace apptest {

struct RecordedBox {
    QWidget* parent;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool onUiThread;
};

struct RecordedPrompt {
    QWidget* parent;
    CTessalyApp::PathRequest request;
    bool onUiThread;
};

// Replaces the desktop services: boxes are recorded and answered at once;
// file and folder prompts are recorded and answered from paths, front first
// (an empty queue answers as a cancelled prompt).
struct FakeShell {
    CTessalyApp::Shell real; // the services the fakes replace
    std::vector<RecordedBox> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<QUrl> opened;
    std::vector<int> endedWith;
    std::vector<RecordedPrompt> prompts;
    std::deque<QString> paths;

    void Install(CTessalyApp& app)
    {
        real = app.m_shell;
        app.m_shell.messageBox = [this, &app](QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons) {
            boxes.push_back({parent, text, icon, buttons, QThread::currentThread() == app.thread()});
            return answer;
        };
        app.m_shell.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        app.m_shell.endProcess = [this](int code) { endedWith.push_back(code); };
        app.m_shell.askPath = [this, &app](QWidget* parent, const CTessalyApp::PathRequest& request) {
            prompts.push_back({parent, request, QThread::currentThread() == app.thread()});
            if (paths.empty()) return QString();
            QString path = paths.front();
            paths.pop_front();
            return path;
        };
    }
    void Clear()
    {
        boxes.clear();
        opened.clear();
        endedWith.clear();
        prompts.clear();
        paths.clear();
        answer = QMessageBox::Ok;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto& box : boxes) texts << box.text;
        return texts;
    }
};

inline FakeShell& Shell()
{
    static FakeShell shell;
    return shell;
}

// A name no other process uses, so tests run side by side.
inline std::string UniqueInstanceName(const char* tag)
{
    return std::string("lumeris-test-") + tag + "-" + std::to_string(::getpid());
}

// The frame's private subfolder goes into a folder of this test process.
inline QTemporaryDir& TempBase()
{
    static QTemporaryDir dir;
    return dir;
}

// Starts the main window as the program does, under a name of this test;
// null when start-up failed. The holder must live as long as the test.
inline std::unique_ptr<CInstanceMutex> StartMainWindow(const char* tag)
{
    auto instance = std::make_unique<CInstanceMutex>(UniqueInstanceName(tag).c_str());
    if (!theApp().InitInstance(*instance)) return nullptr;
    return instance;
}

// text as UTF-16LE bytes, without a byte-order mark.
inline QByteArray Utf16Le(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace apptest

#define LUMERIS_APP_TEST_MAIN(TestClass)                                      \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        QStandardPaths::setTestModeEnabled(true);                             \
        CTessalyApp::PrepareProcess();                                        \
        CTessalyApp app(argc, argv);                                          \
        apptest::Shell().Install(app);                                        \
        app.m_strTempFolder = apptest::TempBase().path().toStdU16String();    \
        int result = 0;                                                       \
        {                                                                     \
            TestClass tc;                                                     \
            result = QTest::qExec(&tc, argc, argv);                           \
        }                                                                     \
        return result;                                                        \
    }
