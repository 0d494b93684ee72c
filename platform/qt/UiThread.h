// The synchronous hand-over from any thread to the user-interface thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <optional>
#include <type_traits>
#include <utility>

namespace ui {

// Runs fn on the thread of context (the user-interface thread for any widget)
// and returns its result; the caller waits, like a sent window message. On
// that thread already, fn runs at once as a direct call. The user-interface
// thread must never wait for a worker, or the two deadlock. context only
// names the thread, so a const caller passes itself as it is.
template <typename F>
auto Send(const QObject* context, F&& fn) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread()) return fn();
    // Qt's call takes the context as non-const; nothing here changes it.
    QObject* const target = const_cast<QObject*>(context);
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(target, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(target, [&fn, &result] { result.emplace(fn()); },
                                  Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}

// True on the thread that runs the application's event loop.
bool IsUiThread();

} // namespace ui
