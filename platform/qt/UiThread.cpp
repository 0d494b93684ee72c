// The synchronous hand-over from any thread to the user-interface thread.
#include "platform/qt/UiThread.h"

#include <QCoreApplication>

namespace ui {

bool IsUiThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace ui
