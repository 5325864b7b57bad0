#include "controls/ScreenCursor.h"

#include "controls/Win32Support.h"

namespace orvella {

namespace {

bool hourglass = false;

}  // namespace

// Every window of the program asks on WM_SETCURSOR; the cursor changes at
// once too, without waiting for the mouse to move.
void ShowToolkitCursor(int cursor) {
  hourglass = cursor == kHourglassCursor;
  SetCursor(LoadCursor(nullptr, hourglass ? IDC_WAIT : IDC_ARROW));
}

bool ScreenShowsHourglass() { return hourglass; }

bool HourglassShown() { return hourglass; }

}  // namespace orvella
