// The controls on plain Win32 windows and common controls, with GDI and
// GDI+ where the look needs it: the flat tabs, the coloured large buttons
// with their pictures, the lamp and the pictures.
#include "controls/Controls.h"
#include "controls/Pictures.h"
#include "controls/Win32Support.h"

#include <algorithm>
#include <map>
#include <utility>

#include <commctrl.h>
#include <objidl.h>
#include <shlwapi.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

const wchar_t kControlClass[] = L"OrvellaControl";
const wchar_t kFormClass[] = L"OrvellaForm";

namespace {

const wchar_t kImplProperty[] = L"OrvellaControlImpl";
const wchar_t kDialogFamily[] = L"MS Sans Serif";
const int kTabHeight = 20;
const int kTabPadding = 8;
const TColorValue kBorderGray = 0xA0A0A0;
const TColorValue kSilver = 0xC0C0C0;
// How much narrower a stand-in for the dialog font is drawn, in percent.
const int kStandInStretch = 88;

HINSTANCE instance = nullptr;
ULONG_PTR gdiplusToken = 0;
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

// A picture's rendering for a window drawn `percent` percent as large.
Gdiplus::Bitmap* pictureBitmap(int picture, int percent) {
  static std::map<std::pair<int, int>, Gdiplus::Bitmap*> bitmaps;
  Gdiplus::Bitmap*& bitmap = bitmaps[{picture, percent}];
  if (!bitmap) {
    const TPictureData data = PictureData(TPictureId(picture), percent);
    IStream* stream = SHCreateMemStream(data.Png, UINT(data.PngSize));
    if (!stream) return nullptr;
    bitmap = Gdiplus::Bitmap::FromStream(stream);
    stream->Release();
  }
  return bitmap;
}

// Draws `picture` as a square of `side` pixels for a window at `dpi`: the
// rendering made for that size where there is one (100, 150, 200 %), else
// the nearest smaller one scaled smoothly.
void drawPicture(HDC dc, int picture, int left, int top, int side, int dpi, bool greyed) {
  Gdiplus::Bitmap* bitmap = pictureBitmap(picture, dpi * 100 / 96);
  if (!bitmap) return;
  Gdiplus::Graphics graphics(dc);
  const int width = int(bitmap->GetWidth()), height = int(bitmap->GetHeight());
  if (width != side) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  }
  if (!greyed) {
    graphics.DrawImage(bitmap, left, top, side, side);
    return;
  }
  // A disabled button's picture: grey and faint.
  Gdiplus::ColorMatrix matrix = {{{0.3f, 0.3f, 0.3f, 0, 0},
                                  {0.59f, 0.59f, 0.59f, 0, 0},
                                  {0.11f, 0.11f, 0.11f, 0, 0},
                                  {0, 0, 0, 0.5f, 0},
                                  {0, 0, 0, 0, 1}}};
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  graphics.DrawImage(bitmap, Gdiplus::Rect(left, top, side, side), 0, 0, width, height, Gdiplus::UnitPixel,
                     &attributes);
}

void fillRect(HDC dc, const RECT& rect, TColorValue color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void drawLine(HDC dc, int x1, int y1, int x2, int y2, TColorValue color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void frameRect(HDC dc, const RECT& rect, TColorValue color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

TColorValue darker(TColorValue color, int percent) {
  auto channel = [&](int shift) { return TColorValue(((color >> shift) & 0xFF) * 100 / percent) << shift; };
  return channel(0) | channel(8) | channel(16);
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

LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TControlImpl* impl = ImplOf(window);
  LRESULT result = 0;
  if (impl) {
    if (message == WM_SETCURSOR && HourglassShown()) {
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      return TRUE;
    }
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
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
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

void StopWin32Controls() {
  if (gdiplusToken) Gdiplus::GdiplusShutdown(gdiplusToken);
  gdiplusToken = 0;
}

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

TControl::TControl(TControl* parent) : FParent(parent) {
  if (parent) parent->FChildren.push_back(this);
}

TControl::~TControl() {
  while (!FChildren.empty()) delete FChildren.back();
  FImpl.reset();
  if (FParent) std::erase(FParent->FChildren, this);
}

void TControl::adopt(std::unique_ptr<TControlImpl> impl) { FImpl = std::move(impl); }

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

void TControl::setFocusRule(TFocusRule rule) {
  FImpl->TabStop = rule == TFocusRule::TabAndClick;
  LONG style = GetWindowLongW(FImpl->Window, GWL_STYLE);
  style = FImpl->TabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP;
  SetWindowLongW(FImpl->Window, GWL_STYLE, style);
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
  Gdiplus::Bitmap* bitmap = pictureBitmap(int(picture), DpiOf(this) * 100 / 96);
  HICON icon = nullptr;
  if (bitmap && bitmap->GetHICON(&icon) == Gdiplus::Ok) {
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
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  const bool focused = item.itemState & ODS_FOCUS;
  fillRect(dc, r, pressed ? darker(impl.Background, 112) : impl.Background);
  frameRect(dc, r, focused ? kNavy : kSilver);
  const std::wstring caption = windowText(impl.Window);
  HGDIOBJ old = SelectObject(dc, impl.Font);
  SIZE text{};
  GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &text);
  const int gap = Scaled(impl.Owner, 4), picture = Scaled(impl.Owner, PictureSide(TPictureId(impl.Picture)));
  const int left = int(r.left + (r.right - r.left - (picture + gap + text.cx)) / 2);
  drawPicture(dc, impl.Picture, left, int(r.top + (r.bottom - r.top - picture) / 2), picture, DpiOf(impl.Owner),
              disabled);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? kGray : impl.Hot ? kWhite : kNavy);
  RECT textRect{left + picture + gap, r.top, r.right, r.bottom};
  DrawTextW(dc, caption.c_str(), int(caption.size()), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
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
        if (OnMouseDown)
          OnMouseDown(message == WM_RBUTTONDOWN   ? TMouseButton::Right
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
        // A focused button is clicked by Return and Enter as well as by space.
        auto* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN) {
          result = DLGC_WANTMESSAGE | DLGC_BUTTON;
          return true;
        }
        return false;
      }
      case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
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

void TPushButton::click() {
  if (isEnabled() && OnClick) OnClick();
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
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(self->Window, &paint);
    RECT client;
    GetClientRect(self->Window, &client);
    const int size = Scaled(self->Owner, PictureSide(TPictureId(self->Picture)));
    drawPicture(dc, self->Picture, (client.right - size) / 2, (client.bottom - size) / 2, size, DpiOf(self->Owner),
                false);
    EndPaint(self->Window, &paint);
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
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(self->Window, &paint);
    RECT r;
    GetClientRect(self->Window, &r);
    // A thin raised edge.
    drawLine(dc, 0, 0, r.right - 1, 0, kWhite);
    drawLine(dc, 0, 0, 0, r.bottom - 1, kWhite);
    drawLine(dc, 0, r.bottom - 1, r.right, r.bottom - 1, kBorderGray);
    drawLine(dc, r.right - 1, 0, r.right - 1, r.bottom, kBorderGray);
    EndPaint(self->Window, &paint);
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

int tabWidth(TControlImpl& impl, size_t index) {
  HDC dc = GetDC(impl.Inner);
  HGDIOBJ old = SelectObject(dc, impl.Font);
  SIZE size{};
  GetTextExtentPoint32W(dc, impl.Captions[index].c_str(), int(impl.Captions[index].size()), &size);
  SelectObject(dc, old);
  ReleaseDC(impl.Inner, dc);
  return int(size.cx) + 2 * Scaled(impl.Owner, kTabPadding);
}

RECT tabRectOf(TControlImpl& impl, int index) {
  int left = 0;
  for (int i = 0; i < index; ++i) left += tabWidth(impl, size_t(i));
  return RECT{left, 0, left + tabWidth(impl, size_t(index)), Scaled(impl.Owner, kTabHeight)};
}

int tabAt(TControlImpl& impl, int x, int y) {
  for (int i = 0; i < int(impl.Captions.size()); ++i) {
    const RECT r = tabRectOf(impl, i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

// The row of tabs: neighbouring tabs share one border line; the current tab
// is drawn last, two pixels higher than the others, and opens into the page
// below (the page's frame draws the line under the others).
void paintTabRow(TControlImpl& impl) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(impl.Inner, &paint);
  RECT client;
  GetClientRect(impl.Inner, &client);
  fillRect(dc, client, impl.StripColor);
  HGDIOBJ old = SelectObject(dc, impl.Font);
  SetBkMode(dc, TRANSPARENT);
  auto drawTab = [&](int i) {
    RECT r = tabRectOf(impl, i);
    const bool current = i == impl.Current;
    if (i > 0) r.left -= 1;
    if (!current) r.top += 2;
    RECT fill{r.left, r.top, r.right, r.bottom + (current ? 1 : 0)};
    fillRect(dc, fill, impl.TabColors[current ? 0 : 1]);
    drawLine(dc, r.left, r.top, r.right, r.top, kBlack);
    drawLine(dc, r.left, r.top, r.left, r.bottom, kBlack);
    drawLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, kBlack);
    SetTextColor(dc, impl.TabColors[i == impl.HotIndex ? 3 : 2]);
    RECT text{r.left + 1, r.top, r.right, r.bottom};
    DrawTextW(dc, impl.Captions[size_t(i)].c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  for (int i = 0; i < int(impl.Captions.size()); ++i)
    if (i != impl.Current) drawTab(i);
  if (impl.Current >= 0) drawTab(impl.Current);
  SelectObject(dc, old);
  EndPaint(impl.Inner, &paint);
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
      SetWindowPos(self->Inner, nullptr, 0, 0, client.right, Scaled(this, kTabHeight), SWP_NOZORDER | SWP_NOACTIVATE);
      const TRect pages = displayRect();
      for (TPage* page : FPages) page->setGeometry(pages);
      return false;
    }
    if (message != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(self->Window, &paint);
    RECT client;
    GetClientRect(self->Window, &client);
    const int tabHeight = Scaled(this, kTabHeight);
    RECT pane{0, tabHeight, client.right, client.bottom};
    fillRect(dc, pane, FColor);
    frameRect(dc, pane, kBlack);
    if (self->Current >= 0) {
      const RECT tab = tabRectOf(*self, self->Current);
      drawLine(dc, tab.left + (self->Current == 0 ? 1 : 0), tabHeight, tab.right - 1, tabHeight, FColor);
    }
    EndPaint(self->Window, &paint);
    result = 0;
    return true;
  };
  adopt(std::move(impl));

  // The row of tabs is a window of its own: it takes the focus by Tab, while
  // the pane leads Tab on into the page.
  auto row = std::make_unique<TControlImpl>();
  self->Inner = CreateWindowExW(0, kControlClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0,
                                0, kTabHeight, self->Window, nullptr, instance, nullptr);
  row->Window = self->Inner;
  row->Owner = this;
  row->OwnedByWindow = true;
  TControlImpl* rowImpl = row.release();  // freed with the window
  SetPropW(self->Inner, kImplProperty, rowImpl);
  rowImpl->Handler = [this, self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_PAINT:
        paintTabRow(*self);
        result = 0;
        return true;
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_LBUTTONDOWN: {
        const int index = tabAt(*self, short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (index >= 0) setCurrentIndex(index);
        return true;
      }
      case WM_MOUSEMOVE: {
        const int hot = tabAt(*self, short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (hot != self->HotIndex) {
          self->HotIndex = hot;
          trackLeave(self->Inner);
          InvalidateRect(self->Inner, nullptr, FALSE);
        }
        return true;
      }
      case WM_MOUSELEAVE:
        self->HotIndex = -1;
        InvalidateRect(self->Inner, nullptr, FALSE);
        return true;
      case WM_GETDLGCODE:
        result = DLGC_WANTARROWS;
        return true;
      case WM_KEYDOWN:
        if (wParam == VK_LEFT && currentIndex() > 0) setCurrentIndex(currentIndex() - 1);
        if (wParam == VK_RIGHT && currentIndex() + 1 < count()) setCurrentIndex(currentIndex() + 1);
        return true;
    }
    return false;
  };
}

TPage* TTabbedPages::addPage(const std::string& caption) {
  auto* page = new TPage(this);
  page->impl().setBackground(FColor);
  page->setGeometry(displayRect());
  FPages.push_back(page);
  impl().Captions.push_back(WideText(caption));
  if (impl().Current < 0) impl().Current = 0;  // the first page added is no change
  for (int i = 0; i < count(); ++i) FPages[size_t(i)]->setVisible(i == impl().Current);
  keepRowFirst(impl());
  repaint(this);
  InvalidateRect(impl().Inner, nullptr, TRUE);
  return page;
}

int TTabbedPages::currentIndex() const { return impl().Current; }

void TTabbedPages::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == impl().Current) return;
  impl().Current = index;
  // The new page shows before the old one goes, so nothing flashes between.
  FPages[size_t(index)]->setVisible(true);
  for (int i = 0; i < count(); ++i)
    if (i != index) FPages[size_t(i)]->setVisible(false);
  keepRowFirst(impl());
  repaint(this);
  InvalidateRect(impl().Inner, nullptr, TRUE);
  if (OnChange) OnChange(index);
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
  const int step = back ? pages->count() - 1 : 1;
  pages->setCurrentIndex((pages->currentIndex() + step) % pages->count());
  return true;
}

void TTabbedPages::setTabColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText) {
  impl().TabColors[0] = active;
  impl().TabColors[1] = inactive;
  impl().TabColors[2] = text;
  impl().TabColors[3] = hotText;
  InvalidateRect(impl().Inner, nullptr, TRUE);
}

void TTabbedPages::setColor(TColorValue color) {
  FColor = color;
  for (TPage* page : FPages) page->impl().setBackground(color);
  repaint(this);
}

void TTabbedPages::setTabBackground(TColorValue color) {
  impl().StripColor = color;
  InvalidateRect(impl().Inner, nullptr, TRUE);
}

TRect TTabbedPages::displayRect() const {
  // Inside the frame, with the margin that the pages' layout was drawn for.
  const int top = kTabHeight + 2;
  return {4, top, std::max(0, width() - 8), std::max(0, height() - top - 2)};
}

TRect TTabbedPages::tabRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const RECT r = tabRectOf(impl(), index);
  const int left = Unscaled(this, r.left), top = Unscaled(this, r.top);
  return {left, top, Unscaled(this, r.right) - left, Unscaled(this, r.bottom) - top};
}

std::string TTabbedPages::tabText(int index) const { return Utf8Text(impl().Captions.at(size_t(index))); }

void TTabbedPages::setTabRowFocusRule(TFocusRule rule) {
  LONG style = GetWindowLongW(impl().Inner, GWL_STYLE);
  style = rule == TFocusRule::TabAndClick ? style | WS_TABSTOP : style & ~WS_TABSTOP;
  SetWindowLongW(impl().Inner, GWL_STYLE, style);
}

void TTabbedPages::focusTabRow() { SetFocus(impl().Inner); }

// ---- TTextField -----------------------------------------------------------

namespace {

void installFieldHandler(TTextField* field, TControlImpl* self) {
  self->Handler = [field, self](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_LBUTTONDBLCLK) {
      result = DefSubclassProc(self->Window, message, wParam, lParam);
      if (field->OnDblClick) field->OnDblClick();
      return true;
    }
    if (message == WM_PAINT && self->Bordered) {
      result = DefSubclassProc(self->Window, message, wParam, lParam);
      HDC dc = GetDC(self->Window);
      RECT r;
      GetClientRect(self->Window, &r);
      frameRect(dc, r, kBorderGray);
      ReleaseDC(self->Window, dc);
      return true;
    }
    return false;
  };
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
}

void TTextField::setBordered(bool bordered) {
  impl().Bordered = bordered;
  InvalidateRect(impl().Window, nullptr, TRUE);
}

void TTextField::setCentered(bool centered) {
  // An edit control takes its alignment when it is made: the field is made
  // again with the new one, keeping everything else.
  TControlImpl& old = impl();
  const DWORD style = DWORD(GetWindowLongW(old.Window, GWL_STYLE) & ~(ES_CENTER | ES_RIGHT)) | (centered ? ES_CENTER : ES_LEFT);
  const std::wstring content = windowText(old.Window);
  const TRect place = geometry();
  auto impl = std::make_unique<TControlImpl>();
  impl->Owner = this;
  impl->Window = CreateWindowExW(DWORD(GetWindowLongW(old.Window, GWL_EXSTYLE)), WC_EDITW, content.c_str(), style,
                                 place.Left, place.Top, place.Width, place.Height, GetParent(old.Window), nullptr,
                                 instance, nullptr);
  SetWindowPos(impl->Window, old.Window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetPropW(impl->Window, kImplProperty, impl.get());
  SetWindowSubclass(impl->Window, subclassProc, 0, 0);
  impl->Font = old.Font;
  impl->FontHeight = old.FontHeight;
  impl->FontBold = old.FontBold;
  impl->TextColor = old.TextColor;
  impl->Hint = old.Hint;
  impl->Bordered = old.Bordered;
  if (impl->Font) SendMessageW(impl->Window, WM_SETFONT, reinterpret_cast<WPARAM>(impl->Font), FALSE);
  installFieldHandler(this, impl.get());
  adopt(std::move(impl));
  setGeometry(place);
  setMargins(2, 0, 2);
  setColor(FColor);
}

void TTextField::setMargins(int left, int, int right) {
  impl().MarginLeft = left;
  impl().MarginRight = right;
  SendMessageW(impl().Window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
               MAKELPARAM(Scaled(this, left), Scaled(this, right)));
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
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(self->Window, &paint);
    RECT client;
    GetClientRect(self->Window, &client);
    const int diameter = std::min(client.right, client.bottom);
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, BYTE(FColor & 0xFF), BYTE((FColor >> 8) & 0xFF),
                                             BYTE((FColor >> 16) & 0xFF)));
    graphics.FillEllipse(&brush, Gdiplus::REAL((client.right - diameter) / 2.0),
                         Gdiplus::REAL((client.bottom - diameter) / 2.0), Gdiplus::REAL(diameter),
                         Gdiplus::REAL(diameter));
    EndPaint(self->Window, &paint);
    result = 0;
    return true;
  };
  adopt(std::move(impl));
}

void TCircleShape::setColor(TColorValue color) {
  FColor = color;
  repaint(this);
}
