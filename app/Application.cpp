#include "app/Application.h"

#include "controls/ScreenCursor.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

TMessagePresenter& presenter() {
  static TMessagePresenter current;
  return current;
}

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

TMessageButton showQtBox(TMessageIcon icon, const std::string& title, const std::string& text,
                         const TMessageButtons& buttons) {
  // Qt draws a carriage return as nothing at all; the program's texts break
  // their lines with it.
  QMessageBox box(qtIcon(icon), QString::fromStdString(title), QString::fromStdString(BoxLines(text)),
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  for (TMessageButton button : buttons) box.addButton(qtButton(button));
  box.exec();
  for (TMessageButton button : buttons)
    if (box.clickedButton() == box.button(qtButton(button))) return button;
  return buttons.back();
}

std::string messageOf(const std::exception& error) {
  if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return error.what();
}

std::string classNameOf(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : mangled;
}

}  // namespace

void SetMessagePresenter(TMessagePresenter newPresenter) { presenter() = std::move(newPresenter); }

std::string BoxLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

TMessageButton ShowMessageBox(TMessageIcon icon, const std::string& title, const std::string& text,
                              const TMessageButtons& buttons) {
  const TMessageButtons offered = buttons.empty() ? TMessageButtons{TMessageButton::Ok} : buttons;
  TMessageCursor cursor;
  if (presenter()) return presenter()(icon, title, text, offered);
  return showQtBox(icon, title, text, offered);
}

void ShowInformation(const std::string& text) { ShowMessageBox(TMessageIcon::Information, kApplicationTitle, text); }

std::string GeneralErrorText(const std::string& message) {
  // "!", "." and a blank all sort at or before ".", so they get no full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void HandleException(const std::exception& error) {
  ShowMessageBox(TMessageIcon::Stop, kApplicationTitle, GeneralErrorText(messageOf(error)));
}

std::string LastResortText(const std::exception& error, const std::string& module) {
  std::string message = messageOf(error);
  if (message.empty() || message.back() != '.') message += '.';
  // A Linux build has no code address worth showing; the place stays.
  return "Exception " + classNameOf(error) + " in module " + module + " at 00000000.\n" + message;
}

void ShowLastResortError(const std::exception& error, const std::string& module) {
  ShowMessageBox(TMessageIcon::Stop, "Application Error", LastResortText(error, module));
}

void PrepareApplication() {
  QApplication::setApplicationName(kApplicationTitle);
  QApplication::setStyle("Fusion");
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}
