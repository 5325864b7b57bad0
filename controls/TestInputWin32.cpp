#include "controls/TestInput.h"

#include "controls/Win32Access.h"

namespace {

UINT downMessage(TMouseButton button) {
  return button == TMouseButton::Right ? WM_RBUTTONDOWN : button == TMouseButton::Middle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
}

LPARAM point(TPoint at) { return MAKELPARAM(at.X, at.Y); }

}  // namespace

void PressMouse(const TControl* control, TMouseButton button, TPoint at) {
  const WPARAM keys = button == TMouseButton::Right ? MK_RBUTTON : button == TMouseButton::Middle ? MK_MBUTTON : MK_LBUTTON;
  SendMessageW(Win32Window(control), downMessage(button), keys, point(at));
}

void ReleaseMouse(const TControl* control, TMouseButton button, TPoint at) {
  SendMessageW(Win32Window(control), downMessage(button) + 1, 0, point(at));  // the matching button-up
}

void ClickMouse(const TControl* control, TMouseButton button, TPoint at) {
  PressMouse(control, button, at);
  ReleaseMouse(control, button, at);
}

void DoubleClick(const TControl* control, TPoint at) {
  HWND window = Win32Window(control);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(at));
  SendMessageW(window, WM_LBUTTONUP, 0, point(at));
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, point(at));
  SendMessageW(window, WM_LBUTTONUP, 0, point(at));
}

void ClickTab(const TTabbedPages* pages, int index) {
  const LPARAM at = point(pages->tabRect(index).center());
  SendMessageW(Win32TabRow(pages), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(Win32TabRow(pages), WM_LBUTTONUP, 0, at);
}

bool SavePicture(const TControl* control, const std::string& path) { return SaveWin32Picture(control, path); }

bool HasOnlyACloseButton(const TForm* form) {
  const LONG style = GetWindowLongW(Win32Window(form), GWL_STYLE);
  return (style & WS_SYSMENU) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
}
