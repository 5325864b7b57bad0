#include "controls/HintMirror.h"

#include "controls/QtAccess.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace orvella {

namespace {

// Holds back Qt's tool-tip windows while pop-ups are switched off.
class TPopupFilter : public QObject {
 public:
  explicit TPopupFilter(const bool& show) : QObject(qApp), FShow(show) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTip && !FShow) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool& FShow;
};

}  // namespace

THintMirror* THintMirror::instance() {
  static THintMirror* mirror = nullptr;
  if (!mirror) mirror = new THintMirror();
  return mirror;
}

THintMirror::THintMirror() {
  // "The message queue runs empty": the dispatcher is about to wait.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
                   [this] { update(); });
  qApp->installEventFilter(new TPopupFilter(FShowPopups));
}

void THintMirror::setShowPopups(bool show) { FShowPopups = show; }

const TControl* THintMirror::controlUnderPointer() {
  // widgetAt passes over nothing but hidden and mouse-transparent widgets,
  // so a disabled control gives its own hint. A widget of a control's own
  // making (the row of tabs) stands for that control.
  for (const QWidget* widget = QApplication::widgetAt(QCursor::pos()); widget; widget = widget->parentWidget())
    if (const TControl* control = ControlOf(widget)) return control;
  return nullptr;
}

}  // namespace orvella
