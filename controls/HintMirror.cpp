#include "controls/HintMirror.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

THintMirror* THintMirror::instance() {
  static THintMirror* mirror = nullptr;
  if (!mirror) mirror = new THintMirror();
  return mirror;
}

THintMirror::THintMirror() : QObject(qApp) {
  // "The message queue runs empty": the dispatcher is about to wait.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &THintMirror::update);
  qApp->installEventFilter(this);
}

QString THintMirror::HintFor(const QWidget* widget) {
  for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
    const QString hint = widget->toolTip();
    if (hint.isEmpty()) continue;
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
  }
  return {};
}

void THintMirror::update() {
  // widgetAt passes over nothing but hidden and mouse-transparent widgets,
  // so a disabled control gives its own hint.
  const QString hint = HintFor(QApplication::widgetAt(QCursor::pos()));
  if (hint == FHint) return;
  FHint = hint;
  emit hintChanged();
}

bool THintMirror::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && !FShowPopups) return true;
  return QObject::eventFilter(watched, event);
}
