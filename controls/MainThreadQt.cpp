/*
 * Posts calls through Qt's queued invocation on the application object.
 */
#include "controls/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace orvella {

bool MainLoopExists() { return QCoreApplication::instance() != nullptr; }

bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

void PostToMainThread(std::function<void()> call) {
  // A queued call runs in the application object's thread, after the events already queued there.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

}  // namespace orvella
