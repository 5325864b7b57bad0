/*
 * Builds a QMessageBox with the buttons in the order given, runs it modally, and maps the clicked
 * button back to the caller's enum.
 */
#include "controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace orvella {

namespace {

QMessageBox::Icon qtIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Stop:
      return QMessageBox::Critical;
    case TMessageIcon::Question:
      return QMessageBox::Question;
    case TMessageIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

QMessageBox::StandardButton qtButton(TMessageButton button) {
  switch (button) {
    case TMessageButton::Abort:
      return QMessageBox::Abort;
    case TMessageButton::Retry:
      return QMessageBox::Retry;
    case TMessageButton::Ignore:
      return QMessageBox::Ignore;
    case TMessageButton::Yes:
      return QMessageBox::Yes;
    case TMessageButton::No:
      return QMessageBox::No;
    case TMessageButton::NoToAll:
      return QMessageBox::NoToAll;
    case TMessageButton::YesToAll:
      return QMessageBox::YesToAll;
    case TMessageButton::Ok:
      break;
  }
  return QMessageBox::Ok;
}

}  // namespace

TMessageButton ShowToolkitMessageBox(TMessageIcon icon, const std::string& title, const std::string& text,
                                     const TMessageButtons& buttons) {
  QMessageBox box(qtIcon(icon), QString::fromStdString(title), QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  // Plain text, so markup-like text appears as written.
  box.setTextFormat(Qt::PlainText);
  for (TMessageButton button : buttons) box.addButton(qtButton(button));
  box.exec();
  for (TMessageButton button : buttons)
    if (box.clickedButton() == box.button(qtButton(button))) return button;
  // The clicked button matched none of the requested ones, for example because the box was closed
  // without a button.
  return buttons.back();
}

}  // namespace orvella
