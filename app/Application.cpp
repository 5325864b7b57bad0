/*
 * Puts every message box through one replaceable presenter and builds the texts of the general and
 * last-resort error boxes. ShowMessageBox is the single path; the other helpers only shape text
 * and call it. An error's text comes from the program's own Exception's Message when it is one,
 * otherwise from what().
 */
#include "app/Application.h"

#include "controls/GuiApplication.h"
#include "controls/ScreenCursor.h"
#include "platform/Exceptions.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvella {

namespace {

// A function-local static, created on first use and empty until SetMessagePresenter fills it, so
// by default boxes go to the toolkit.
TMessagePresenter& presenter() {
  static TMessagePresenter current;
  return current;
}

std::string messageOf(const std::exception& error) {
  if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return error.what();
}

std::string classNameOf(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free; a nonzero
  // status or a null result keeps the mangled name.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string className = status == 0 && name ? name.get() : mangled;
  // The box names the program's own exception classes as they are spelled,
  // without the namespace that holds them.
  const std::string ownNamespace = "orvella::";
  // Only a leading prefix is removed: 'orvella::X' becomes 'X', and 'std::runtime_error' stays
  // whole.
  if (className.rfind(ownNamespace, 0) == 0) className.erase(0, ownNamespace.size());
  return className;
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
  // An empty button list still offers OK, so the box has a button to press.
  const TMessageButtons offered = buttons.empty() ? TMessageButtons{TMessageButton::Ok} : buttons;
  TMessageCursor cursor;
  // A presenter gets the text untouched; only the toolkit box gets it through BoxLines.
  if (presenter()) return presenter()(icon, title, text, offered);
  return ShowToolkitMessageBox(icon, title, BoxLines(text), offered);
}

void ShowInformation(const std::string& text) { ShowMessageBox(TMessageIcon::Information, kApplicationTitle, text); }

// 'Disk full' becomes 'Disk full.'. A text ending in a UTF-8 character also gets a full stop,
// because those bytes are above '.' as unsigned.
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
  // Unlike GeneralErrorText, any ending other than '.' gets a full stop, so an empty message
  // becomes '.'.
  if (message.empty() || message.back() != '.') message += '.';
  // A Linux build has no code address worth showing; the place stays.
  return "Exception " + classNameOf(error) + " in module " + module + " at 00000000.\n" + message;
}

void ShowLastResortError(const std::exception& error, const std::string& module) {
  ShowMessageBox(TMessageIcon::Stop, "Application Error", LastResortText(error, module));
}

void PrepareApplication() {
  PrepareToolkit(kApplicationTitle);
}

void RunHandler(const std::function<void()>& handler) {
  try {
    // Only std::exception is caught; anything else thrown leaves RunHandler.
    handler();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

}  // namespace orvella
