// What the Win32 implementations of the controls share: the Win32 side of a
// control, text conversion, the program's window classes and the hooks the
// message loop runs. Only controls/*Win32.cpp include it.
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"
#include "controls/DrawnControls.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace orvella {

// The Win32 side of a control: its window and what the window's drawing
// needs to know.
struct TControlImpl {
  HWND Window = nullptr;
  TControl* Owner = nullptr;
  std::string Hint;
  HFONT Font = nullptr;
  TColorValue TextColor = 0;
  TColorValue Background = 0xFFFFFF;
  bool OwnBackground = false;  // Background fills the control (else the parent's shows)
  bool Hot = false;            // the mouse is over it
  bool OwnedByWindow = false;  // freed when its window goes (a part of a control)
  HWND FocusBeforeClick = nullptr;  // where the focus goes back after a click (TFocusRule::Never)
  // Per kind of control.
  std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)> Handler;
  std::function<void(WORD code)> Command;             // WM_COMMAND from this child
  std::function<void(const DRAWITEMSTRUCT&)> DrawItem;  // owner-drawn buttons
  HWND Inner = nullptr;        // the tabbed pages' row of tabs
  TTabRowLook TabLook;
  int Picture = -1;            // TPictureId of a picture or a large button
  bool Bordered = false;
  // Layout for the monitor's DPI: what the program set, in pixels at 96
  // DPI, applied scaled to the form's DPI and again when that changes.
  int Dpi = 96;                // a form's: the DPI its controls are laid out for
  TRect Place;                 // the geometry set (a form's: position and client size)
  bool Placed = false;
  int FontHeight = 0;          // the font set on this control (0: none of its own)
  bool FontBold = false;
  int MarginLeft = -1, MarginRight = -1;  // a text field's margins (left, right: gone with a new font)
  int MarginTop = 0;

  ~TControlImpl();
  // The brush of Background, made on first use and after a change.
  HBRUSH backgroundBrush();
  void setBackground(TColorValue color);

 private:
  HBRUSH FBrush = nullptr;
};

// The DPI `control` is laid out for (that of its form), and a length of 96
// DPI pixels at it, and back.
int DpiOf(const TControl* control);
int Scaled(const TControl* control, int pixels);
int Unscaled(const TControl* control, int pixels);
// A point given at 96 DPI in `control`, in the window's own pixels.
POINT DevicePoint(const TControl* control, TPoint at);

std::wstring WideText(const std::string& text);
std::string Utf8Text(const std::wstring& text);

// The control behind a window of ours; null for any other window.
TControlImpl* ImplOf(HWND window);

// The class of the program's own windows (forms, pages, panels, the tabbed
// pages, the lamp, the picture); their messages go to TWin32Window.
extern const wchar_t kControlClass[];
extern const wchar_t kFormClass[];

// Registers the window classes and starts GDI+; once, by TGuiApplication.
void StartWin32Controls(HINSTANCE instance);
void StopWin32Controls();

// The hidden window that receives posted calls and timer ticks.
HWND MessageWindow();

// Runs what waits for the message queue to run empty (the hint mirror).
void RunIdleHandlers();
void SetIdleHandler(std::function<void()> handler);

// Whether the hourglass is shown; every window of ours asks on WM_SETCURSOR.
bool HourglassShown();

// Ctrl+Tab (or with Shift, `back`) in `form`: the tabbed pages that hold
// `focus`, else the form's first, select their next (previous) page, from
// the last round to the first, as a tabbed dialog does. False when the form
// has no tabbed pages.
bool SelectNextPage(HWND form, HWND focus, bool back);

// The window that stands for the program on the taskbar and in Alt+Tab,
// captioned with the application's name (PrepareToolkit): the forms are
// owned by it, so that they have no button of their own and their title
// bars may stay empty. Shown while a form is; null before PrepareToolkit.
HWND TaskbarWindow();
void ShowTaskbarWindow(bool shown);
// A form became the active window: the one the taskbar's window activates.
void NoteActiveForm(HWND form);

// The number of visible forms; the message loop of run() ends at none.
int VisibleForms();

}  // namespace orvella
