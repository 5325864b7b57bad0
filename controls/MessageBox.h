// The toolkit's modal message box: an icon, a title, a text and a row of
// buttons; returns the button pressed.
//
// One implementation per toolkit: MessageBoxQt.cpp, MessageBoxWin32.cpp.
//
// Threading: main thread only.
#pragma once

#include <string>
#include <vector>

namespace orvella {

enum class TMessageIcon { Information, Stop, Question };

// The buttons a box may offer.
enum class TMessageButton { Ok, Abort, Retry, Ignore, Yes, No, NoToAll, YesToAll };
using TMessageButtons = std::vector<TMessageButton>;

// Shows the box over the active window, offering `buttons` in this order
// (line breaks in `text` are "\n"); closing it without a button counts as
// its last button. REQUIRES: `buttons` is not empty.
TMessageButton ShowToolkitMessageBox(TMessageIcon icon, const std::string& title, const std::string& text,
                                     const TMessageButtons& buttons);

}  // namespace orvella
