// What the program does as a whole beside its window: its title, its message
// boxes, the general error handler for errors that an operation does not
// handle itself, and the last-resort handler for errors while the window is
// being created.
//
// Message boxes go through one presenter, which tests replace to see what
// would be shown without a modal box.
//
// Threading: main thread only.
#pragma once

#include "controls/MessageBox.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace orvella {

// The caption of the message boxes (the window's own title bar has none).
inline constexpr const char* kApplicationTitle = "Orvella Uppgradering";

// Shows a modal message box offering `buttons` (in this order) and returns
// the button pressed; closing a box without a button counts as its last
// button. Replaced by tests.
using TMessagePresenter = std::function<TMessageButton(TMessageIcon icon, const std::string& title,
                                                       const std::string& text, const TMessageButtons& buttons)>;

// Installs `presenter` for every message box from now on; an empty one
// brings back the real boxes.
void SetMessagePresenter(TMessagePresenter presenter);

// A modal message; the cursor is the default one while it is open (see
// controls/ScreenCursor.h). A lone carriage return in `text` starts a new
// line, as a line feed does.
TMessageButton ShowMessageBox(TMessageIcon icon, const std::string& title, const std::string& text,
                              const TMessageButtons& buttons = {TMessageButton::Ok});
// An information message with an OK button and the program's title.
void ShowInformation(const std::string& text);

// The text as a box shows it: "\r\n" and a lone "\r" become "\n".
std::string BoxLines(const std::string& text);

// The general error handler: the error's text in a box with a stop icon and
// the program's title, with a full stop added when the text's last character
// sorts after "."; the program goes on.
void HandleException(const std::exception& error);
std::string GeneralErrorText(const std::string& message);

// The text of the last-resort box for an error while the window is created:
// "Exception <class> in module <module> at <address>." and on the next line
// the error's text, with a full stop added when it does not end in one.
std::string LastResortText(const std::exception& error, const std::string& module);
// Shows that text in a box titled "Application Error" with a stop icon.
void ShowLastResortError(const std::exception& error, const std::string& module);

// Sets what the whole program shares: its name and the look its window is
// drawn for. REQUIRES: the toolkit's application exists (GuiApplication.h).
void PrepareApplication();

// Runs `handler`, giving any error it raises to HandleException.
void RunHandler(const std::function<void()>& handler);

}  // namespace orvella
