// For tests only: what a user's mouse does to the controls, and the controls
// as they stand on the screen saved as a picture, on whichever toolkit the
// build chose (TestInputQt.cpp, TestInputWin32.cpp). Built into a library
// of its own that only tests link (orv_controls_testing).
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

#include <string>
#include <vector>

namespace orvella {

// A mouse button goes down, or comes up, at `at` in the control's coordinates.
void PressMouse(const TControl* control, TMouseButton button, TPoint at);
void ReleaseMouse(const TControl* control, TMouseButton button, TPoint at);
// Both, at the same place.
void ClickMouse(const TControl* control, TMouseButton button, TPoint at);
// A left click at the control's centre.
inline void Click(const TControl* control) { ClickMouse(control, TMouseButton::Left, control->rect().center()); }
// A double click with the left button.
void DoubleClick(const TControl* control, TPoint at);
// A left click on tab `index` of `pages`.
void ClickTab(const TTabbedPages* pages, int index);
// The keys a test presses.
// Ctrl+Tab and Ctrl+Shift+Tab: the Tab key with Ctrl (and Shift) held.
enum class TKey { Space, Return, Tab, CtrlTab, CtrlShiftTab };
// A key goes down and up where the keyboard focus is, and the message loop
// handles it (Tab moves the focus as in any dialog, Ctrl+Tab and
// Ctrl+Shift+Tab the page of tabbed pages).
void PressKey(TKey key);
// Types `text` (UTF-8) where the keyboard focus is.
void TypeText(const std::string& text);
// The control that has the keyboard focus (the row of tabs counts as its
// pages); null when no control of this program has it.
TControl* FocusedControl();

// A control as it is drawn: its pixels row by row, each a colour value.
struct TPixels {
  int Width = 0;
  int Height = 0;
  std::vector<TColorValue> Rgb;
  friend bool operator==(const TPixels&, const TPixels&) = default;
  TColorValue at(int x, int y) const { return Rgb.at(size_t(y * Width + x)); }
  // The pixels inside `area`, which lies within these.
  TPixels part(const TRect& area) const {
    TPixels result{area.Width, area.Height, {}};
    for (int y = area.Top; y < area.Top + area.Height; ++y)
      for (int x = area.Left; x < area.Left + area.Width; ++x) result.Rgb.push_back(at(x, y));
    return result;
  }
};
TPixels GrabPixels(const TControl* control);
// Saves `control` as it is drawn as a PNG file; false when that fails.
bool SavePicture(const TControl* control, const std::string& path);
// Whether `form`'s frame offers the close button and nothing to resize,
// minimise or maximise it.
bool HasOnlyACloseButton(const TForm* form);

}  // namespace orvella
