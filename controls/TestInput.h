// For tests only: what a user's mouse does to the controls, and the controls
// as they stand on the screen saved as a picture, on whichever toolkit the
// build chose (TestInputQt.cpp, TestInputWin32.cpp). Built into a library
// of its own that only tests link (orv_controls_testing).
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

#include <string>

// A mouse button goes down, or comes up, at `at` in the control's coordinates.
void PressMouse(const TControl* control, TMouseButton button, TPoint at);
void ReleaseMouse(const TControl* control, TMouseButton button, TPoint at);
// Both, at the same place.
void ClickMouse(const TControl* control, TMouseButton button, TPoint at);
// A double click with the left button.
void DoubleClick(const TControl* control, TPoint at);
// A left click on tab `index` of `pages`.
void ClickTab(const TTabbedPages* pages, int index);
// Saves `control` as it is drawn as a PNG file; false when that fails.
bool SavePicture(const TControl* control, const std::string& path);
// Whether `form`'s frame offers the close button and nothing to resize,
// minimise or maximise it.
bool HasOnlyACloseButton(const TForm* form);
