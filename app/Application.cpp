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

void showQtBox(TMessageIcon icon, const std::string& title, const std::string& text) {
  QMessageBox box(icon == TMessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
                  QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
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

void ShowMessageBox(TMessageIcon icon, const std::string& title, const std::string& text) {
  TMessageCursor cursor;
  if (presenter()) presenter()(icon, title, text);
  else showQtBox(icon, title, text);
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
