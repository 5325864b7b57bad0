// The controls the maintenance window is built from, on Qt Widgets, each
// giving the window the behaviour it relies on beyond the plain Qt widget:
// a push button that reports the mouse going down before its click, tabbed
// pages whose page-changed event follows exactly the real changes, text
// fields with a double-click event, the circle lamp, panels that cover what
// lies beneath them and a timer that enabling again does not restart.
// Plain Qt widgets serve where they already behave as needed (labels, the
// check box, the picture).
//
// Colours are given as 32-bit colour values: red in the low byte, green in
// the next, blue in the next (TColorValue).
//
// Threading: like every widget, main thread only.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

using TColorValue = std::uint32_t;

QColor ColorFromValue(TColorValue value);
TColorValue ValueFromColor(const QColor& color);

// The window's font at a character height in pixels: the classic dialog font
// when the system has it, else Liberation Sans, narrowed a little so that
// texts take about the width they take in the dialog font.
QFont DialogFont(int pixelSize, bool bold = false);

// A push button whose mouseDown event comes as soon as any mouse button goes
// down on it, before the click (which comes on release, as does the click of
// the keyboard: space, Return or Enter). A disabled button gets neither.
class TPushButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TPushButton(const QString& caption, QWidget* parent = nullptr);

 signals:
  void mouseDown(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The row of tabs of TTabbedPages, drawn flat: black borders, the active tab
// in one colour and the others in another, the captions in one colour and
// the one under the mouse in another, never a focus rectangle.
class TFlatTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TFlatTabBar(QWidget* parent = nullptr);
  void setColors(TColorValue active, TColorValue inactive, const QColor& text, const QColor& hotText);
  int hotIndex() const { return FHotIndex; }

 protected:
  QSize tabSizeHint(int index) const override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QColor FActive = Qt::white, FInactive = Qt::lightGray, FText = Qt::black, FHotText = Qt::blue;
  int FHotIndex = -1;
};

// Pages under one row of tabs. pageChanged follows every change of the
// selected page, by the user or by setCurrentIndex, and never a selection of
// the page already selected.
class TTabbedPages : public QWidget {
  Q_OBJECT
 public:
  explicit TTabbedPages(QWidget* parent = nullptr);

  // A new page (a plain widget to put controls on) with a tab captioned
  // `caption`. Adding pages does not raise pageChanged.
  QWidget* addPage(const QString& caption);
  int count() const { return int(FPages.size()); }
  QWidget* page(int index) const { return FPages.at(size_t(index)); }

  int currentIndex() const;
  void setCurrentIndex(int index);

  TFlatTabBar* tabBar() const { return FTabs; }

  // The colour of the page area (the pages and the frame around them) and of
  // the strip beside the tabs.
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }
  void setTabBackground(TColorValue color);

  // Where the pages lie, in this widget's coordinates.
  QRect displayRect() const;

 signals:
  void pageChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showCurrentPage();

  TFlatTabBar* FTabs;
  std::vector<QWidget*> FPages;
  TColorValue FColor = 0xFFFFFF;
  TColorValue FTabBackground = 0xFFFFFF;
  bool FAdding = false;
};

// A single-line text field with a double-click event (also while read-only)
// and a settable background colour; optionally a thin border. A text set by
// the program is shown from its start, also when it is wider than the field.
class TTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TTextField(QWidget* parent = nullptr);

  // Replaces the text and puts the cursor before its first character, so
  // that the field shows the beginning (QLineEdit would show the end).
  void setText(const QString& text);

  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }
  void setBordered(bool bordered);

 signals:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TColorValue FColor = 0xFFFFFF;
  bool FBordered = false;
};

// A multi-line text the user may type in; setText replaces all its lines.
// Tab moves the focus on instead of typing a tab.
class TMultiLineText : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMultiLineText(QWidget* parent = nullptr);
  void setText(const QString& text) { setPlainText(text); }
  QString text() const { return toPlainText(); }
};

// A filled circle, as large as fits the control and centred in it, without
// an outline; its colour may change at any time.
class TCircleShape : public QWidget {
  Q_OBJECT
 public:
  explicit TCircleShape(QWidget* parent = nullptr);
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColorValue FColor = 0xFFFFFF;
};

// A container with a background colour and a thin raised edge. When shown it
// comes to the front, covering the controls of its parent beneath it.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TColorValue FColor = 0xFFFFFF;
};

// A main-thread timer: an interval in milliseconds and an enabled flag.
// Enabling a running timer does not restart its count; changing the interval
// of a running timer does. tick comes on the main thread.
class TIntervalTimer : public QObject {
  Q_OBJECT
 public:
  explicit TIntervalTimer(QObject* parent = nullptr);
  void setInterval(int milliseconds);
  int interval() const { return FTimer.interval(); }
  void setEnabled(bool enabled);
  bool enabled() const { return FTimer.isActive(); }
  // Milliseconds until the next tick (-1 when disabled).
  int remainingTime() const { return FTimer.remainingTime(); }

 signals:
  void tick();

 private:
  QTimer FTimer;
};
