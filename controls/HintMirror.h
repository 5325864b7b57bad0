// The application's hint: each time the message queue runs empty, the hint
// of the control under the mouse pointer (disabled controls included), or of
// the nearest enclosing control that has one, keeping the part after the
// first "|". When it differs from the current hint it becomes the current
// hint and hintChanged is raised. Hints are the widgets' tool-tip texts; the
// pop-up windows Qt would show for them can be switched off.
//
// Threading: main thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class THintMirror : public QObject {
  Q_OBJECT
 public:
  // The one mirror of the application, created on first use.
  static THintMirror* instance();

  // The current hint.
  const QString& hint() const { return FHint; }

  // Whether hints may pop up in windows of their own (on by default).
  void setShowPopups(bool show) { FShowPopups = show; }
  bool showPopups() const { return FShowPopups; }

  // The hint that `widget` stands for: its own, else its nearest parent's,
  // the part after the first "|"; empty for no widget.
  static QString HintFor(const QWidget* widget);

  // Looks at the control under the pointer now (what idle time does).
  void update();

  // Holds back the pop-ups while they are switched off.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void hintChanged();

 private:
  THintMirror();
  QString FHint;
  bool FShowPopups = true;
};
