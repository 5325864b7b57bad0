#include "controls/TestInput.h"

#include "controls/GuiApplication.h"
#include "controls/Win32Access.h"
#include "controls/Win32Support.h"

#include <algorithm>
#include <iterator>

namespace orvella {

namespace {

UINT downMessage(TMouseButton button) {
  return button == TMouseButton::Right ? WM_RBUTTONDOWN : button == TMouseButton::Middle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
}

// A point at 96 DPI in `control`, as its window gets it at its DPI: a
// control's coordinates cover its whole window, a mouse message's only the
// client area (a field's top margin lies outside it).
LPARAM point(const TControl* control, TPoint at) {
  POINT device = DevicePoint(control, at);
  if (control->parent()) {
    HWND window = Win32Window(control);
    RECT outer;
    GetWindowRect(window, &outer);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    device.x -= client.x - outer.left;
    device.y -= client.y - outer.top;
  }
  return MAKELPARAM(device.x, device.y);
}

// The system gives a disabled window no mouse input; neither does a test.
void sendMouse(HWND window, UINT message, WPARAM keys, LPARAM at) {
  if (IsWindowEnabled(window)) SendMessageW(window, message, keys, at);
}

}  // namespace

void PressMouse(const TControl* control, TMouseButton button, TPoint at) {
  const WPARAM keys = button == TMouseButton::Right ? MK_RBUTTON : button == TMouseButton::Middle ? MK_MBUTTON : MK_LBUTTON;
  sendMouse(Win32Window(control), downMessage(button), keys, point(control, at));
}

void ReleaseMouse(const TControl* control, TMouseButton button, TPoint at) {
  sendMouse(Win32Window(control), downMessage(button) + 1, 0, point(control, at));  // the matching button-up
}

void ClickMouse(const TControl* control, TMouseButton button, TPoint at) {
  PressMouse(control, button, at);
  ReleaseMouse(control, button, at);
}

void DoubleClick(const TControl* control, TPoint at) {
  HWND window = Win32Window(control);
  const LPARAM where = point(control, at);
  sendMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  sendMouse(window, WM_LBUTTONUP, 0, where);
  sendMouse(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
  sendMouse(window, WM_LBUTTONUP, 0, where);
}

void ClickTab(const TTabbedPages* pages, int index) {
  const LPARAM at = point(pages, pages->tabRect(index).center());
  sendMouse(Win32TabRow(pages), WM_LBUTTONDOWN, MK_LBUTTON, at);
  sendMouse(Win32TabRow(pages), WM_LBUTTONUP, 0, at);
}

void PressKey(TKey key) {
  HWND focus = GetFocus();
  const bool tab = key == TKey::Tab || key == TKey::CtrlTab || key == TKey::CtrlShiftTab;
  const WPARAM virtualKey = tab ? VK_TAB : key == TKey::Return ? VK_RETURN : VK_SPACE;
  const UINT scanCode = MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC);
  // Ctrl and Shift held: the thread's key state says so while the key's
  // messages are handled.
  BYTE saved[256] = {}, held[256] = {};
  GetKeyboardState(saved);
  std::copy(std::begin(saved), std::end(saved), std::begin(held));
  if (key == TKey::CtrlTab || key == TKey::CtrlShiftTab) held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
  if (key == TKey::CtrlShiftTab) held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
  SetKeyboardState(held);
  // Posted, as the keyboard's are, so that the loop's dialog handling sees them.
  PostMessageW(focus, WM_KEYDOWN, virtualKey, LPARAM(1 | (scanCode << 16)));
  if (!tab) PostMessageW(focus, WM_CHAR, key == TKey::Space ? L' ' : L'\r', LPARAM(1 | (scanCode << 16)));
  PostMessageW(focus, WM_KEYUP, virtualKey, LPARAM(1 | (scanCode << 16) | (3u << 30)));
  RunMessageLoopFor(5);
  SetKeyboardState(saved);
}

void TypeText(const std::string& text) {
  HWND focus = GetFocus();
  for (wchar_t unit : WideText(text)) PostMessageW(focus, WM_CHAR, unit, 1);
  RunMessageLoopFor(5);
}

TControl* FocusedControl() {
  for (HWND window = GetFocus(); window; window = GetParent(window))
    if (TControlImpl* impl = ImplOf(window)) return impl->Owner;
  return nullptr;
}

TPixels GrabPixels(const TControl* control) {
  SIZE size;
  HBITMAP bitmap = CaptureWin32Picture(control, size);
  if (!bitmap) return {};
  TPixels pixels{int(size.cx), int(size.cy), std::vector<TColorValue>(size_t(size.cx) * size_t(size.cy))};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size.cx;
  format.bmiHeader.biHeight = -size.cy;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, UINT(size.cy), pixels.Rgb.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  // 32-bit DIBs hold 0xXXRRGGBB; a colour value has red in its low byte.
  for (TColorValue& pixel : pixels.Rgb) pixel = RGB(GetBValue(pixel), GetGValue(pixel), GetRValue(pixel));
  return pixels;
}

bool SavePicture(const TControl* control, const std::string& path) { return SaveWin32Picture(control, path); }

bool HasOnlyACloseButton(const TForm* form) {
  const LONG style = GetWindowLongW(Win32Window(form), GWL_STYLE);
  return (style & WS_SYSMENU) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
}

}  // namespace orvella
