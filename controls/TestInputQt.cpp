/*
 * Drives the controls' Qt widgets with QTest's synthetic events and reads back what they draw.
 * Mouse calls find the widget through QtWidget or QtTabRow and send the event straight to it. Key
 * calls go to the application's focus widget and do nothing when there is none. Pictures come from
 * QWidget::grab, converted to 32-bit RGB, with each pixel repacked as a TColorValue.
 */
#include "controls/TestInput.h"

#include "controls/QtAccess.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace orvella {

namespace {

// Any button other than Right or Middle maps to the left one.
Qt::MouseButton qtButton(TMouseButton button) {
  return button == TMouseButton::Right ? Qt::RightButton : button == TMouseButton::Middle ? Qt::MiddleButton : Qt::LeftButton;
}

}  // namespace

void PressMouse(const TControl* control, TMouseButton button, TPoint at) {
  QTest::mousePress(QtWidget(control), qtButton(button), {}, QPoint(at.X, at.Y));
}

void ReleaseMouse(const TControl* control, TMouseButton button, TPoint at) {
  QTest::mouseRelease(QtWidget(control), qtButton(button), {}, QPoint(at.X, at.Y));
}

void ClickMouse(const TControl* control, TMouseButton button, TPoint at) {
  QTest::mouseClick(QtWidget(control), qtButton(button), {}, QPoint(at.X, at.Y));
}

void DoubleClick(const TControl* control, TPoint at) {
  QTest::mouseDClick(QtWidget(control), Qt::LeftButton, {}, QPoint(at.X, at.Y));
}

void ClickTab(const TTabbedPages* pages, int index) {
  const TPoint at = pages->tabRect(index).center();
  QTest::mouseClick(QtTabRow(pages), Qt::LeftButton, {}, QPoint(at.X, at.Y));
}

void PressKey(TKey key) {
  // Tab, CtrlTab and CtrlShiftTab all start as Key_Tab, and the lines below set their modifiers
  // and Backtab.
  Qt::Key qtKey = key == TKey::Return ? Qt::Key_Return : key == TKey::Space ? Qt::Key_Space : Qt::Key_Tab;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  if (key == TKey::CtrlTab) modifiers = Qt::ControlModifier;
  // As a keyboard sends it: Shift+Tab comes as Backtab.
  if (key == TKey::CtrlShiftTab) {
    qtKey = Qt::Key_Backtab;
    modifiers = Qt::ControlModifier | Qt::ShiftModifier;
  }
  // Without a focus (no active window) a key goes nowhere, as on a screen.
  if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, qtKey, modifiers);
}

void TypeText(const std::string& text) {
  if (QWidget* focus = QApplication::focusWidget()) QTest::keyClicks(focus, QtText(text));
}

TControl* FocusedControl() {
  // Walks up the parents from the focus widget, so an inner widget with no control of its own
  // yields the nearest control that contains it.
  for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
    if (TControl* control = ControlOf(widget)) return control;
  return nullptr;
}

TPixels GrabPixels(const TControl* control) {
  const QImage image = QtWidget(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TPixels pixels{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // TColorValue holds red in its low byte, then green, then blue, so pure red becomes
      // 0x0000FF.
      pixels.Rgb.push_back(TColorValue(qRed(pixel)) | TColorValue(qGreen(pixel)) << 8 | TColorValue(qBlue(pixel)) << 16);
    }
  return pixels;
}

bool SavePicture(const TControl* control, const std::string& path) {
  // With no format given, Qt picks the file type from the path's suffix.
  return QtWidget(control)->grab().save(QString::fromStdString(path));
}

bool HasOnlyACloseButton(const TForm* form) {
  const Qt::WindowFlags flags = QtWidget(form)->windowFlags();
  // Equal minimum and maximum sizes mean the window cannot be resized.
  return (flags & Qt::WindowCloseButtonHint) && !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) &&
         QtWidget(form)->minimumSize() == QtWidget(form)->maximumSize();
}

}  // namespace orvella
