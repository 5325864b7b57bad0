// The controls on plain Win32 windows and common controls: the windows
// behind them and their messages. What the window draws itself (the flat
// tabs, the large buttons with their pictures, the lamp, the panels' edges,
// the fields' borders, the pictures) is drawn by DrawnControls.cpp on a
// TWin32Canvas at the form's DPI.
#include "controls/Controls.h"
#include "controls/CanvasWin32.h"
#include "controls/ControlRules.h"
#include "controls/DrawnControls.h"
#include "controls/Pictures.h"
#include "controls/Win32Support.h"

#include <algorithm>
#include <map>
#include <utility>

#include <commctrl.h>

namespace orvella {

const wchar_t kControlClass[] = L"OrvellaControl";
const wchar_t kFormClass[] = L"OrvellaForm";

namespace {

const wchar_t kImplProperty[] = L"OrvellaControlImpl";
const wchar_t kDialogFamily[] = L"MS Sans Serif";
// How much narrower a stand-in for the dialog font is drawn, in percent.
const int kStandInStretch = 88;

HINSTANCE instance = nullptr;
int visibleForms = 0;

// ---- fonts and pictures ----------------------------------------------------

HFONT createDialogFont(int pixelHeight, bool bold, int width) {
  return CreateFontW(-pixelHeight, width, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, kDialogFamily);
}

// The dialog font at a character height. Where the system has no font of
// that name and gives another in its place, which runs wider, the stand-in
// is narrowed a little so that the texts stay inside their controls.
HFONT dialogFont(int pixelHeight, bool bold) {
  static std::map<std::pair<int, bool>, HFONT> fonts;
  HFONT& font = fonts[{pixelHeight, bold}];
  if (font) return font;
  font = createDialogFont(pixelHeight, bold, 0);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (lstrcmpiW(face, kDialogFamily) != 0) {
    DeleteObject(font);
    font = createDialogFont(pixelHeight, bold, std::max(1, int(metrics.tmAveCharWidth) * kStandInStretch / 100));
  }
  return font;
}

// The DPI of `window`'s monitor as the system gives it to a process that
// lays itself out per monitor; the system's DPI where the system is older
// than that call (Windows 7 and 8).
int systemDpiOf(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && window)
    if (const UINT dpi = getDpiForWindow(window)) return int(dpi);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The outer size of a window whose client area is `client` at `dpi`.
RECT outerRect(HWND window, RECT client, int dpi) {
  using AdjustCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = reinterpret_cast<AdjustCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  const DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE)), exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
  if (adjustForDpi)
    adjustForDpi(&client, style, FALSE, exStyle, UINT(dpi));
  else
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  return client;
}

// The nearest control at or above `impl` that fills its own background.
TControlImpl* backgroundOwner(TControlImpl* impl) {
  for (HWND window = impl ? impl->Window : nullptr; window; window = GetParent(window)) {
    TControlImpl* found = ImplOf(window);
    if (found && found->OwnBackground) return found;
  }
  return nullptr;
}

void eraseWithBackground(TControlImpl* impl, HDC dc) {
  RECT client;
  GetClientRect(impl->Window, &client);
  if (TControlImpl* owner = backgroundOwner(impl)) FillRect(dc, &client, owner->backgroundBrush());
}

// ---- messages ----------------------------------------------------------------

// What every window of ours does alike: colours of the children, their
// commands and owner drawing, the busy cursor.
bool commonMessage(TControlImpl* impl, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      TControlImpl* child = ImplOf(reinterpret_cast<HWND>(lParam));
      if (!child) return false;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, child->TextColor);
      if (child->OwnBackground) {
        SetBkColor(dc, child->Background);
        result = reinterpret_cast<LRESULT>(child->backgroundBrush());
        return true;
      }
      SetBkMode(dc, TRANSPARENT);
      TControlImpl* owner = backgroundOwner(impl);
      if (owner) SetBkColor(dc, owner->Background);
      result = reinterpret_cast<LRESULT>(owner ? owner->backgroundBrush() : GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_COMMAND: {
      TControlImpl* child = ImplOf(reinterpret_cast<HWND>(lParam));
      if (!child || !child->Command) return false;
      child->Command(HIWORD(wParam));
      result = 0;
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      TControlImpl* child = ImplOf(item->hwndItem);
      if (!child || !child->DrawItem) return false;
      child->DrawItem(*item);
      result = TRUE;
      return true;
    }
    case WM_SETCURSOR:
      if (!HourglassShown()) return false;
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      result = TRUE;
      return true;
  }
  return false;
}

LRESULT CALLBACK ownWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TControlImpl* impl = ImplOf(window);
  LRESULT result = 0;
  if (impl && message == WM_NCDESTROY && impl->OwnedByWindow) {
    RemovePropW(window, kImplProperty);
    impl->Window = nullptr;
    delete impl;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (impl) {
    if (commonMessage(impl, message, wParam, lParam, result)) return result;
    if (impl->Handler && impl->Handler(message, wParam, lParam, result)) return result;
    if (message == WM_ERASEBKGND) {
      eraseWithBackground(impl, reinterpret_cast<HDC>(wParam));
      return 1;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool isMouseDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
         message == WM_MBUTTONDOWN;
}

bool isMouseUp(UINT message) {
  return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

// A click on a control that takes no focus by clicks does what it does,
// and the focus goes back where it was once the button is released (the
// system's controls take it on the press, and a button that loses it
// before the release would not be clicked).
LRESULT clickKeepingFocus(TControlImpl* impl, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = impl->Window, before = GetFocus();
  if (isMouseDown(message) && before != window) impl->FocusBeforeClick = before;
  LRESULT result = 0;
  if (!(impl->Handler && impl->Handler(message, wParam, lParam, result)))
    result = DefSubclassProc(window, message, wParam, lParam);
  if (isMouseUp(message) && impl->FocusBeforeClick) {
    if (GetFocus() == window) SetFocus(impl->FocusBeforeClick);
    impl->FocusBeforeClick = nullptr;
  }
  return result;
}

LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TControlImpl* impl = ImplOf(window);
  LRESULT result = 0;
  if (impl) {
    if (message == WM_SETCURSOR && HourglassShown()) {
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      return TRUE;
    }
    if ((isMouseDown(message) || isMouseUp(message)) && !TakesFocusByClick(impl->Owner->focusRule()))
      return clickKeepingFocus(impl, message, wParam, lParam);
    if (impl->Handler && impl->Handler(message, wParam, lParam, result)) return result;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, subclassProc, 0);
  return DefSubclassProc(window, message, wParam, lParam);
}

// ---- making windows ----------------------------------------------------------

HWND windowOf(const TControl* control) { return control ? control->impl().Window : nullptr; }

// A new impl for `owner` with its window; a child window of a standard class
// is subclassed, and takes the nearest font above it.
std::unique_ptr<TControlImpl> makeWindow(TControl* owner, TControl* parent, const wchar_t* windowClass,
                                         const std::wstring& text, DWORD style, DWORD exStyle = 0) {
  auto impl = std::make_unique<TControlImpl>();
  impl->Owner = owner;
  HWND parentWindow = windowOf(parent);
  const DWORD childStyle = parentWindow ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS : 0;
  // A form is owned by the taskbar's window, which has the taskbar button.
  if (!parentWindow) parentWindow = TaskbarWindow();
  impl->Window = CreateWindowExW(exStyle, windowClass, text.c_str(), childStyle | style, 0, 0, 0, 0, parentWindow,
                                 nullptr, instance, nullptr);
  SetPropW(impl->Window, kImplProperty, impl.get());
  const bool ours = windowClass == kControlClass || windowClass == kFormClass;
  if (!ours) SetWindowSubclass(impl->Window, subclassProc, 0, 0);
  for (const TControl* above = parent; above; above = above->parent())
    if (above->impl().Font) {
      impl->Font = above->impl().Font;
      SendMessageW(impl->Window, WM_SETFONT, reinterpret_cast<WPARAM>(impl->Font), FALSE);
      break;
    }
  return impl;
}

std::wstring windowText(HWND window) {
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

void repaint(const TControl* control) { InvalidateRect(windowOf(control), nullptr, TRUE); }

// The mouse left: asks for WM_MOUSELEAVE once the mouse is over the window.
void trackLeave(HWND window) {
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
  TrackMouseEvent(&track);
}

// Paints `window` (the control's own or a part of it) through `draw`, on a
// canvas in the control's font at its form's DPI, given the client area.
template <class Draw>
void paintWith(TControlImpl& impl, HWND window, Draw draw) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  {
    TWin32Canvas canvas(dc, impl.Font, DpiOf(impl.Owner));
    draw(canvas, TRect{0, 0, int(client.right), int(client.bottom)});
  }
  EndPaint(window, &paint);
}

void setTabStop(HWND window, bool tabStop) {
  LONG style = GetWindowLongW(window, GWL_STYLE);
  style = tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP;
  SetWindowLongW(window, GWL_STYLE, style);
}

bool modifiersHeld() {
  return (GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU) | GetKeyState(VK_SHIFT)) < 0;
}

}  // namespace

// ---- support -------------------------------------------------------------------

TControlImpl::~TControlImpl() {
  if (Window) {
    RemovePropW(Window, kImplProperty);
    DestroyWindow(Window);
  }
  if (FBrush) DeleteObject(FBrush);
}

HBRUSH TControlImpl::backgroundBrush() {
  if (!FBrush) FBrush = CreateSolidBrush(Background);
  return FBrush;
}

void TControlImpl::setBackground(TColorValue color) {
  Background = color;
  OwnBackground = true;
  if (FBrush) DeleteObject(FBrush);
  FBrush = nullptr;
  InvalidateRect(Window, nullptr, TRUE);
}

std::wstring WideText(const std::string& text) {
  if (text.empty()) return {};
  std::wstring wide(size_t(MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
  return wide;
}

std::string Utf8Text(const std::wstring& text) {
  if (text.empty()) return {};
  std::string utf8(
      size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
  return utf8;
}

// Only a window of this process carries one of our controls: a window found
// under the pointer may be another program's, whose property would point into
// that program's memory.
TControlImpl* ImplOf(HWND window) {
  if (!window) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return nullptr;
  return static_cast<TControlImpl*>(GetPropW(window, kImplProperty));
}

// The program lays itself out for each monitor's DPI (as its manifest says;
// set here too for programs without it, the tests): the system neither
// stretches its windows nor hands it made-up sizes.
namespace {

void becomeDpiAware() {
  using SetContextCall = BOOL(WINAPI*)(HANDLE);
  const auto setContext = reinterpret_cast<SetContextCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 is (HANDLE)-4.
  if (setContext && setContext(reinterpret_cast<HANDLE>(-4))) return;
  SetProcessDPIAware();
}

}  // namespace

void StartWin32Controls(HINSTANCE module) {
  instance = module;
  becomeDpiAware();
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);
  StartWin32Canvas();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = ownWindowProc;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kControlClass;
  RegisterClassExW(&windowClass);
  windowClass.lpszClassName = kFormClass;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassExW(&windowClass);
}

void StopWin32Controls() { StopWin32Canvas(); }

int VisibleForms() { return visibleForms; }

int DpiOf(const TControl* control) {
  while (control && control->parent()) control = control->parent();
  return control ? control->impl().Dpi : 96;
}

int Scaled(const TControl* control, int pixels) { return MulDiv(pixels, DpiOf(control), 96); }

int Unscaled(const TControl* control, int pixels) { return MulDiv(pixels, 96, DpiOf(control)); }

POINT DevicePoint(const TControl* control, TPoint at) { return {Scaled(control, at.X), Scaled(control, at.Y)}; }

namespace {

// Puts the form `window` at `left`, `top` on the screen with a client area
// of `width` x `height`: its frame as large as the system's frame at `dpi`
// is, corrected by what the system then made of it (its frame may be drawn
// for another DPI than the one it reports).
void placeForm(HWND window, int left, int top, int width, int height, int dpi) {
  RECT outer = outerRect(window, RECT{0, 0, width, height}, dpi);
  SetWindowPos(window, nullptr, left, top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window, &client);
  if (client.right == width && client.bottom == height) return;
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + width - client.right,
               outer.bottom - outer.top + height - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// Puts `control`'s window where its geometry at 96 DPI lies at its DPI. A
// form's client area gets the size, its frame whatever the system's frame
// at that DPI needs.
void placeWindow(TControl* control) {
  TControlImpl& impl = control->impl();
  const TRect& place = impl.Place;
  if (!control->parent()) {
    placeForm(impl.Window, Scaled(control, place.Left), Scaled(control, place.Top), Scaled(control, place.Width),
              Scaled(control, place.Height), impl.Dpi);
    return;
  }
  SetWindowPos(impl.Window, nullptr, Scaled(control, place.Left), Scaled(control, place.Top),
               Scaled(control, place.Width), Scaled(control, place.Height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The font `control` shows: its own, else the nearest one set above it, at
// its DPI; then a text field's margins where they were set after its font
// (a new font brings its own).
void applyFont(TControl* control, bool redraw) {
  const TControl* from = control;
  while (from && from->impl().FontHeight == 0) from = from->parent();
  if (!from) return;
  TControlImpl& impl = control->impl();
  impl.Font = dialogFont(Scaled(control, from->impl().FontHeight), from->impl().FontBold);
  SendMessageW(impl.Window, WM_SETFONT, reinterpret_cast<WPARAM>(impl.Font), redraw);
  if (impl.MarginLeft >= 0)
    SendMessageW(impl.Window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(Scaled(control, impl.MarginLeft), Scaled(control, impl.MarginRight)));
}

// Lays `control` and everything on it out again for their form's DPI.
void relayout(TControl* control) {
  applyFont(control, FALSE);
  if (control->parent() && control->impl().Placed) placeWindow(control);
  for (TControl* child : control->children()) relayout(child);
  InvalidateRect(control->impl().Window, nullptr, TRUE);
  if (control->impl().Inner) InvalidateRect(control->impl().Inner, nullptr, TRUE);
}

// The form moved onto a monitor of another DPI (or the monitor's DPI
// changed): everything is laid out again at the new DPI, the form at the
// place the system suggests.
void followDpi(TControl* form, int dpi, const RECT* suggested) {
  if (dpi <= 0) return;
  const TRect before = form->geometry();
  form->impl().Dpi = dpi;
  relayout(form);
  const TRect place = {suggested ? Unscaled(form, suggested->left) : before.Left,
                       suggested ? Unscaled(form, suggested->top) : before.Top, before.Width, before.Height};
  placeForm(form->impl().Window, suggested ? int(suggested->left) : Scaled(form, place.Left),
            suggested ? int(suggested->top) : Scaled(form, place.Top), Scaled(form, place.Width),
            Scaled(form, place.Height), dpi);
  form->impl().Place = place;
  form->impl().Placed = true;
  RedrawWindow(form->impl().Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

// ---- TControl -------------------------------------------------------------

void TControlImplDeleter::operator()(TControlImpl* impl) const { delete impl; }

// Geometry is in pixels at 96 DPI (a form's position too, on the screen);
// the windows get it scaled to their form's DPI.
void TControl::setGeometry(int left, int top, int width, int height) {
  FImpl->Place = {left, top, width, height};
  FImpl->Placed = true;
  placeWindow(this);
}

TRect TControl::geometry() const {
  RECT window, client;
  GetWindowRect(FImpl->Window, &window);
  GetClientRect(FImpl->Window, &client);
  if (FParent && FImpl->Placed) return FImpl->Place;
  if (FParent) MapWindowPoints(HWND_DESKTOP, windowOf(FParent), reinterpret_cast<POINT*>(&window), 2);
  const TRect seen = {Unscaled(this, window.left), Unscaled(this, window.top),
                      Unscaled(this, FParent ? window.right - window.left : client.right),
                      Unscaled(this, FParent ? window.bottom - window.top : client.bottom)};
  // A form may have been moved by the user; its client size is the one set.
  if (!FParent && FImpl->Placed) return {seen.Left, seen.Top, FImpl->Place.Width, FImpl->Place.Height};
  return seen;
}

void TControl::move(int left, int top) {
  const TRect now = geometry();
  setGeometry(left, top, now.Width, now.Height);
}

TPoint TControl::pos() const {
  const TRect r = geometry();
  return {r.Left, r.Top};
}

void TControl::setVisible(bool visible) {
  const bool wasVisible = (GetWindowLongW(FImpl->Window, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible == wasVisible) return;
  if (!FParent) visibleForms += visible ? 1 : -1;
  if (!FParent && visible) ShowTaskbarWindow(true);
  // A panel comes to the front when shown, covering what lies beneath it.
  if (visible && FParent) SetWindowPos(FImpl->Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(FImpl->Window, visible ? (FParent ? SW_SHOWNA : SW_SHOW) : SW_HIDE);
  if (!FParent && visibleForms == 0) ShowTaskbarWindow(false);
}

bool TControl::isVisible() const { return IsWindowVisible(FImpl->Window) != FALSE; }

bool TControl::isVisibleTo(const TControl* ancestor) const {
  for (const TControl* control = this; control && control != ancestor; control = control->FParent)
    if (!(GetWindowLongW(windowOf(control), GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

void TControl::setEnabled(bool enabled) { EnableWindow(FImpl->Window, enabled); }

bool TControl::isEnabled() const { return IsWindowEnabled(FImpl->Window) != FALSE; }

void TControl::setHint(const std::string& hint) { FImpl->Hint = hint; }

std::string TControl::hint() const { return FImpl->Hint; }

void TControl::setFont(int pixelHeight, bool bold) {
  FFontHeight = pixelHeight;
  FImpl->FontHeight = pixelHeight;
  FImpl->FontBold = bold;
  // An edit control takes the margins of its new font: margins set before
  // are gone, and are not put back when the DPI changes.
  FImpl->MarginLeft = FImpl->MarginRight = -1;
  applyFont(this, TRUE);
}

int TControl::textWidth(const std::string& text) const {
  HDC dc = GetDC(FImpl->Window);
  HGDIOBJ old = SelectObject(dc, FImpl->Font ? FImpl->Font : GetStockObject(DEFAULT_GUI_FONT));
  const std::wstring wide = WideText(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(FImpl->Window, dc);
  return Unscaled(this, int(size.cx));
}

int TControl::lineHeight() const {
  HDC dc = GetDC(FImpl->Window);
  HGDIOBJ old = SelectObject(dc, FImpl->Font ? FImpl->Font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(FImpl->Window, dc);
  return Unscaled(this, int(metrics.tmHeight));
}

void TControl::setTextColor(TColorValue color) {
  FImpl->TextColor = color;
  InvalidateRect(FImpl->Window, nullptr, TRUE);
}

// Tab stops where WS_TABSTOP is; a click that would give the focus to a
// control that takes none by clicks gives it back (see subclassProc).
void ApplyFocusRule(TControl& control, TFocusRule rule) {
  setTabStop(control.impl().Window, TakesFocusByTab(rule));
}

void TControl::setFocus() { SetFocus(FImpl->Window); }

bool TControl::hasFocus() const { return GetFocus() == FImpl->Window; }

TControl* TControl::childAt(TPoint point) const {
  HWND child = ChildWindowFromPointEx(FImpl->Window, DevicePoint(this, point), CWP_SKIPINVISIBLE);
  if (!child || child == FImpl->Window) return nullptr;
  TControlImpl* impl = ImplOf(child);
  return impl ? impl->Owner : nullptr;
}

// The screen is in device pixels.
TPoint TControl::mapToScreen(TPoint point) const {
  POINT screen = DevicePoint(this, point);
  ClientToScreen(FImpl->Window, &screen);
  return {int(screen.x), int(screen.y)};
}

// ---- TForm ----------------------------------------------------------------

TForm::TForm() : TControl(nullptr) {
  auto impl = makeWindow(this, nullptr, kFormClass, L"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                         WS_EX_CONTROLPARENT);
  HWND window = impl->Window;
  impl->Dpi = systemDpiOf(window);
  impl->Handler = [this, window](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) NoteActiveForm(window);
    if (message == WM_DPICHANGED) {
      followDpi(this, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      result = 0;
      return true;
    }
    if (message == WM_SHOWWINDOW && wParam && OnShow) OnShow();
    if (message == WM_CLOSE) {
      close();
      result = 0;
      return true;
    }
    return false;
  };
  impl->setBackground(GetSysColor(COLOR_BTNFACE));
  adopt(std::move(impl));
}

TForm::~TForm() {
  if (GetWindowLongW(impl().Window, GWL_STYLE) & WS_VISIBLE) --visibleForms;
  if (visibleForms == 0) ShowTaskbarWindow(false);
}

void TForm::setClientSize(int width, int height) { setGeometry(x(), y(), width, height); }

void TForm::setTitle(const std::string& title) { SetWindowTextW(impl().Window, WideText(title).c_str()); }

std::string TForm::title() const { return Utf8Text(windowText(impl().Window)); }

void TForm::setIcon(TPictureId picture) {
  if (HICON icon = PictureIcon(picture, DpiOf(this))) {
    SendMessageW(impl().Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageW(impl().Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
}

void TForm::setColor(TColorValue color) { impl().setBackground(color); }

void TForm::setTabOrder(const std::vector<TControl*>& order) {
  // Tab follows the order of siblings; a control goes right after the one
  // before it in the list when both lie on the same parent.
  for (size_t i = 0; i + 1 < order.size(); ++i)
    if (order[i]->parent() == order[i + 1]->parent())
      SetWindowPos(windowOf(order[i + 1]), windowOf(order[i]), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::close() {
  if (!isVisible()) return;
  hide();
  if (OnClose) OnClose();
}

void TForm::activate() {
  SetForegroundWindow(impl().Window);
  SetActiveWindow(impl().Window);
}

// ---- TPushButton ----------------------------------------------------------

namespace {

void drawLargeButton(TControlImpl& impl, const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  const TButtonState state{(item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_DISABLED) != 0,
                           (item.itemState & ODS_FOCUS) != 0, impl.Hot};
  TWin32Canvas canvas(item.hDC, impl.Font, DpiOf(impl.Owner));
  DrawLargeButton(canvas, {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)},
                  Utf8Text(windowText(impl.Window)), impl.Background, TPictureId(impl.Picture), state);
}

}  // namespace

TPushButton::TPushButton(TControl* parent, const std::string& caption) : TControl(parent) {
  auto impl = makeWindow(this, parent, WC_BUTTONW, WideText(caption), BS_PUSHBUTTON | WS_TABSTOP);
  TControlImpl* self = impl.get();
  impl->Command = [this](WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick();
  };
  impl->DrawItem = [self](const DRAWITEMSTRUCT& item) { drawLargeButton(*self, item); };
  impl->Handler = [this, self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        PressButton(*this, message == WM_RBUTTONDOWN   ? TMouseButton::Right
                           : message == WM_MBUTTONDOWN ? TMouseButton::Middle
                                                       : TMouseButton::Left);
        return false;
      case WM_MOUSEMOVE:
        if (!self->Hot) {
          self->Hot = true;
          trackLeave(self->Window);
          InvalidateRect(self->Window, nullptr, FALSE);
        }
        return false;
      case WM_MOUSELEAVE:
        self->Hot = false;
        InvalidateRect(self->Window, nullptr, FALSE);
        return false;
      case WM_GETDLGCODE: {
        // The button, not the dialog's default, gets the keys that click it.
        auto* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN) {
          result = DLGC_WANTMESSAGE | DLGC_BUTTON;
          return true;
        }
        return false;
      }
      case WM_KEYDOWN:
        // Space clicks on its release, as the system's buttons do.
        if (wParam == VK_RETURN && KeyClicksButton(TButtonKey::Return, modifiersHeld())) {
          click();
          result = 0;
          return true;
        }
        return false;
    }
    return false;
  };
  adopt(std::move(impl));
}

std::string TPushButton::text() const { return Utf8Text(windowText(impl().Window)); }

void TPushButton::setLargeStyle(TColorValue face, TPictureId picture) {
  impl().Background = face;
  impl().Picture = int(picture);
  SendMessageW(impl().Window, BM_SETSTYLE, BS_OWNERDRAW, TRUE);
}


// ---- TCheckBox ------------------------------------------------------------

TCheckBox::TCheckBox(TControl* parent, const std::string& caption) : TControl(parent) {
  auto impl = makeWindow(this, parent, WC_BUTTONW, WideText(caption), BS_AUTOCHECKBOX | WS_TABSTOP);
  // BN_CLICKED comes from the user's clicks only, not from BM_SETCHECK.
  impl->Command = [this](WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick();
  };
  adopt(std::move(impl));
}

std::string TCheckBox::text() const { return Utf8Text(windowText(impl().Window)); }

void TCheckBox::setChecked(bool checked) {
  SendMessageW(impl().Window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::isChecked() const { return SendMessageW(impl().Window, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// ---- TLabel, TPicture -----------------------------------------------------

TLabel::TLabel(TControl* parent, const std::string& caption) : TControl(parent) {
  adopt(makeWindow(this, parent, WC_STATICW, WideText(caption), SS_LEFT | SS_NOPREFIX));
}

std::string TLabel::text() const { return Utf8Text(windowText(impl().Window)); }

void TLabel::fitToText() { resize(textWidth(text()), lineHeight()); }

TPicture::TPicture(TControl* parent, TPictureId picture) : TControl(parent) {
  auto impl = makeWindow(this, parent, kControlClass, L"", 0);
  impl->Picture = int(picture);
  TControlImpl* self = impl.get();
  impl->Handler = [self](UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != WM_PAINT) return false;
    paintWith(*self, self->Window, [&](TCanvas& canvas, const TRect& area) {
      DrawCentredPicture(canvas, area, TPictureId(self->Picture), false);
    });
    result = 0;
    return true;
  };
  adopt(std::move(impl));
}

// ---- TPanel, TPage --------------------------------------------------------

TPanel::TPanel(TControl* parent) : TControl(parent) {
  auto impl = makeWindow(this, parent, kControlClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  TControlImpl* self = impl.get();
  impl->Handler = [self](UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != WM_PAINT) return false;
    paintWith(*self, self->Window, DrawPanelEdge);
    result = 0;
    return true;
  };
  adopt(std::move(impl));
  setColor(FColor);
}

void TPanel::setColor(TColorValue color) {
  FColor = color;
  impl().setBackground(color);
}

TPage::TPage(TControl* parent) : TControl(parent) {
  adopt(makeWindow(this, parent, kControlClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT));
}

// ---- TTabbedPages ---------------------------------------------------------

namespace {

// Where the tabs of `pages` lie in the row, in the window's pixels.
std::vector<TRect> tabRectsOf(const TTabbedPages& pages) {
  return TabRects(TWin32TextMetrics(pages.impl().Font, DpiOf(&pages)), pages.tabTexts());
}

int tabAt(const TTabbedPages& pages, LPARAM at) {
  return TabAt(tabRectsOf(pages), {short(LOWORD(at)), short(HIWORD(at))});
}

TRect currentTabOf(const TTabbedPages& pages) {
  return pages.currentIndex() >= 0 ? tabRectsOf(pages).at(size_t(pages.currentIndex())) : TRect{};
}

// Tab follows the order of sibling windows, and a page shown comes to the
// front of its siblings: the row of tabs is put back before it, so that Tab
// goes from the row into the page. They do not overlap.
void keepRowFirst(TControlImpl& pages) {
  SetWindowPos(pages.Inner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

TTabbedPages::TTabbedPages(TControl* parent) : TControl(parent) {
  auto impl = makeWindow(this, parent, kControlClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  TControlImpl* self = impl.get();
  // The pane: the page colour inside a black frame.
  impl->Handler = [this, self](UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message == WM_SIZE) {
      RECT client;
      GetClientRect(self->Window, &client);
      SetWindowPos(self->Inner, nullptr, 0, 0, client.right, Scaled(this, kTabRowHeight),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      const TRect pages = displayRect();
      for (TPage* page : FPages) page->setGeometry(pages);
      return false;
    }
    if (message != WM_PAINT) return false;
    paintWith(*self, self->Window, [&](TCanvas& canvas, const TRect& area) {
      DrawPagePane(canvas, {area.Width, area.Height}, FColor, currentTabOf(*this));
    });
    result = 0;
    return true;
  };
  adopt(std::move(impl));

  // The row of tabs is a window of its own: it takes the focus by Tab, while
  // the pane leads Tab on into the page.
  auto row = std::make_unique<TControlImpl>();
  self->Inner = CreateWindowExW(0, kControlClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0,
                                0, kTabRowHeight, self->Window, nullptr, instance, nullptr);
  row->Window = self->Inner;
  row->Owner = this;
  row->OwnedByWindow = true;
  TControlImpl* rowImpl = row.release();  // freed with the window
  SetPropW(self->Inner, kImplProperty, rowImpl);
  rowImpl->Handler = [this, self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_PAINT:
        paintWith(*self, self->Inner, [&](TCanvas& canvas, const TRect& area) {
          DrawTabRow(canvas, area.Width, tabTexts(), currentIndex(), hotTab(), self->TabLook);
        });
        result = 0;
        return true;
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_LBUTTONDOWN:
        setCurrentIndex(tabAt(*this, lParam));
        return true;
      case WM_MOUSEMOVE:
        trackLeave(self->Inner);
        setHotTab(tabAt(*this, lParam));
        return true;
      case WM_MOUSELEAVE:
        setHotTab(-1);
        return true;
      case WM_GETDLGCODE:
        result = DLGC_WANTARROWS;
        return true;
      case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT) stepTab(wParam == VK_LEFT ? -1 : 1);
        return true;
    }
    return false;
  };
}

void PageAdded(TTabbedPages& pages, TPage& page) {
  page.impl().setBackground(pages.color());
  page.setGeometry(pages.displayRect());
}

void PagesChanged(TTabbedPages& pages) {
  keepRowFirst(pages.impl());
  repaint(&pages);
  InvalidateRect(pages.impl().Inner, nullptr, FALSE);
}

namespace {

TTabbedPages* tabbedPagesOf(HWND window) {
  TControlImpl* impl = ImplOf(window);
  return impl && impl->Inner ? dynamic_cast<TTabbedPages*>(impl->Owner) : nullptr;
}

BOOL CALLBACK findTabbedPages(HWND window, LPARAM found) {
  *reinterpret_cast<TTabbedPages**>(found) = tabbedPagesOf(window);
  return *reinterpret_cast<TTabbedPages**>(found) == nullptr;
}

}  // namespace

bool SelectNextPage(HWND form, HWND focus, bool back) {
  TTabbedPages* pages = nullptr;
  for (HWND window = focus; window && window != form && !pages; window = GetParent(window))
    pages = tabbedPagesOf(window);
  if (!pages) EnumChildWindows(form, findTabbedPages, reinterpret_cast<LPARAM>(&pages));
  if (!pages || pages->count() == 0) return false;
  pages->selectNextPage(back);
  return true;
}

void TTabbedPages::setTabColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText) {
  TTabRowLook& look = impl().TabLook;
  look.Active = active;
  look.Inactive = inactive;
  look.Text = text;
  look.HotText = hotText;
  InvalidateRect(impl().Inner, nullptr, TRUE);
}

void TTabbedPages::setColor(TColorValue color) {
  FColor = color;
  for (TPage* page : FPages) page->impl().setBackground(color);
  repaint(this);
}

void TTabbedPages::setTabBackground(TColorValue color) {
  impl().TabLook.Strip = color;
  InvalidateRect(impl().Inner, nullptr, TRUE);
}

TRect TTabbedPages::displayRect() const { return PageArea({width(), height()}); }

TRect TTabbedPages::tabRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const TRect r = tabRectsOf(*this).at(size_t(index));
  const int left = Unscaled(this, r.Left), top = Unscaled(this, r.Top);
  return {left, top, Unscaled(this, r.Left + r.Width) - left, Unscaled(this, r.Top + r.Height) - top};
}

void TTabbedPages::setTabRowFocusRule(TFocusRule rule) { setTabStop(impl().Inner, TakesFocusByTab(rule)); }

void TTabbedPages::focusTabRow() { SetFocus(impl().Inner); }

// ---- TTextField -----------------------------------------------------------

namespace {

// The field's top margin in its window's pixels: a strip above the edit
// control's client area, which the system leaves to the window's frame.
int topMarginOf(const TControlImpl& self) { return Scaled(self.Owner, std::max(0, self.MarginTop)); }

// What the edit control leaves to the field: the strip of its top margin
// in the field's colour, and the border, over the whole window.
void paintFieldFrame(TControlImpl& self) {
  if (self.MarginTop <= 0 && !self.Bordered) return;
  RECT outer;
  GetWindowRect(self.Window, &outer);
  const TRect area{0, 0, int(outer.right - outer.left), int(outer.bottom - outer.top)};
  HDC dc = GetWindowDC(self.Window);
  {
    TWin32Canvas canvas(dc, self.Font, DpiOf(self.Owner));
    DrawFieldTopMargin(canvas, area, std::min(topMarginOf(self), area.Height), self.Background);
    if (self.Bordered) DrawFieldBorder(canvas, area);
  }
  ReleaseDC(self.Window, dc);
}

void installFieldHandler(TTextField* field, TControlImpl* self) {
  self->Handler = [field, self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_LBUTTONDBLCLK:
        result = DefSubclassProc(self->Window, message, wParam, lParam);
        if (field->OnDblClick) field->OnDblClick();
        return true;
      case WM_NCCALCSIZE: {
        // Both forms of the message start with the client area proposed.
        result = DefSubclassProc(self->Window, message, wParam, lParam);
        auto* client = reinterpret_cast<RECT*>(lParam);
        client->top = std::min(client->bottom, client->top + topMarginOf(*self));
        return true;
      }
      case WM_NCPAINT:
      case WM_PAINT:
        result = DefSubclassProc(self->Window, message, wParam, lParam);
        paintFieldFrame(*self);
        return true;
    }
    return false;
  };
}

// The edit control's frame is worked out again (its top margin).
void refreshFrame(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TTextField::TTextField(TControl* parent) : TControl(parent) {
  auto impl = makeWindow(this, parent, WC_EDITW, L"", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP);
  installFieldHandler(this, impl.get());
  adopt(std::move(impl));
  setMargins(2, 0, 2);
  setColor(FColor);
}

void TTextField::setText(const std::string& text) {
  // The caret goes before the first character, so that the field shows the
  // beginning.
  SetWindowTextW(impl().Window, WideText(text).c_str());
  SendMessageW(impl().Window, EM_SETSEL, 0, 0);
  SendMessageW(impl().Window, EM_SCROLLCARET, 0, 0);
}

std::string TTextField::text() const { return Utf8Text(windowText(impl().Window)); }

void TTextField::setReadOnly(bool readOnly) { SendMessageW(impl().Window, EM_SETREADONLY, readOnly, 0); }

bool TTextField::isReadOnly() const { return (GetWindowLongW(impl().Window, GWL_STYLE) & ES_READONLY) != 0; }

void TTextField::setColor(TColorValue color) {
  FColor = color;
  impl().setBackground(color);
  RedrawWindow(impl().Window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TTextField::setBordered(bool bordered) {
  impl().Bordered = bordered;
  RedrawWindow(impl().Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// An edit control takes its alignment when it is made: the field gets a
// new window with the new one. The control's side (TControlImpl) stays the
// same object and moves to the new window whole, so that everything set on
// the field stays as it was; the window's own state (text, styles, place,
// place among its siblings, the focus) is carried over.
void TTextField::setCentered(bool centered) {
  TControlImpl& self = impl();
  HWND old = self.Window;
  const DWORD style = DWORD(GetWindowLongW(old, GWL_STYLE) & ~(ES_CENTER | ES_RIGHT)) | (centered ? ES_CENTER : ES_LEFT);
  RECT place;
  GetWindowRect(old, &place);
  MapWindowPoints(HWND_DESKTOP, GetParent(old), reinterpret_cast<POINT*>(&place), 2);
  const bool focused = GetFocus() == old;
  HWND window = CreateWindowExW(DWORD(GetWindowLongW(old, GWL_EXSTYLE)), WC_EDITW, windowText(old).c_str(), style,
                                place.left, place.top, place.right - place.left, place.bottom - place.top,
                                GetParent(old), nullptr, instance, nullptr);
  SetWindowPos(window, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RemovePropW(old, kImplProperty);
  DestroyWindow(old);
  self.Window = window;
  SetPropW(window, kImplProperty, &self);
  SetWindowSubclass(window, subclassProc, 0, 0);
  if (self.Font) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(self.Font), FALSE);
  if (self.MarginLeft >= 0)
    SendMessageW(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(Scaled(this, self.MarginLeft), Scaled(this, self.MarginRight)));
  refreshFrame(window);
  if (focused) SetFocus(window);
}

void TTextField::setMargins(int left, int top, int right) {
  impl().MarginLeft = left;
  impl().MarginTop = top;
  impl().MarginRight = right;
  SendMessageW(impl().Window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
               MAKELPARAM(Scaled(this, left), Scaled(this, right)));
  refreshFrame(impl().Window);
}

// ---- TMultiLineText -------------------------------------------------------

TMultiLineText::TMultiLineText(TControl* parent) : TControl(parent) {
  auto impl = makeWindow(this, parent, WC_EDITW, L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                         WS_EX_CLIENTEDGE);
  TControlImpl* self = impl.get();
  impl->Handler = [self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_GETDLGCODE) return false;
    // Tab moves the focus on instead of typing a tab.
    result = DefSubclassProc(self->Window, message, wParam, lParam);
    auto* pending = reinterpret_cast<const MSG*>(lParam);
    if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_TAB)
      result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    return true;
  };
  impl->setBackground(kWhite);
  adopt(std::move(impl));
}

void TMultiLineText::setText(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  SetWindowTextW(impl().Window, WideText(lines).c_str());
}

std::string TMultiLineText::text() const {
  std::string lines;
  for (char c : Utf8Text(windowText(impl().Window)))
    if (c != '\r') lines += c;
  return lines;
}

int TMultiLineText::lineCount() const {
  const std::string lines = text();
  return int(std::count(lines.begin(), lines.end(), '\n')) + 1;
}

bool TMultiLineText::isReadOnly() const { return (GetWindowLongW(impl().Window, GWL_STYLE) & ES_READONLY) != 0; }

// ---- TCircleShape ---------------------------------------------------------

TCircleShape::TCircleShape(TControl* parent) : TControl(parent) {
  auto impl = makeWindow(this, parent, kControlClass, L"", 0);
  TControlImpl* self = impl.get();
  impl->Handler = [this, self](UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != WM_PAINT) return false;
    paintWith(*self, self->Window, [&](TCanvas& canvas, const TRect& area) { DrawLamp(canvas, area, FColor); });
    result = 0;
    return true;
  };
  adopt(std::move(impl));
}

void TCircleShape::setColor(TColorValue color) {
  FColor = color;
  repaint(this);
}

}  // namespace orvella
