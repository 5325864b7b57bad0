// The one application-wide cursor setting: the default cursor or the
// hourglass, by the codes the window's operations use. Setting the default
// cursor ends the busy display, whichever operation set the hourglass.
//
// While a message of the program is open (TMessageCursor alive) the cursor is
// the default one; when it closes, the setting it found comes back, or the
// default one when the setting was changed while it was open.
//
// One implementation per toolkit shows the cursor (ScreenCursorQt.cpp,
// ScreenCursorWin32.cpp); ScreenCursor.cpp keeps the setting.
//
// Threading: main thread only.
#pragma once

namespace orvella {

constexpr int kDefaultCursor = 0;
constexpr int kHourglassCursor = -11;

void SetScreenCursor(int cursor);
int ScreenCursor();

// Whether the toolkit shows the hourglass now.
bool ScreenShowsHourglass();

class TMessageCursor {
 public:
  TMessageCursor();
  ~TMessageCursor();
  TMessageCursor(const TMessageCursor&) = delete;
  TMessageCursor& operator=(const TMessageCursor&) = delete;

 private:
  int FFound;
  unsigned FGeneration;
};

// The toolkit's side: shows `cursor` (kDefaultCursor or kHourglassCursor)
// over every window of the program.
void ShowToolkitCursor(int cursor);

}  // namespace orvella
