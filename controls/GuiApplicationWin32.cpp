#include "controls/GuiApplication.h"

#include "controls/Win32Support.h"

namespace orvella {

namespace {

HWND messageWindow = nullptr;
HWND taskbarWindow = nullptr;
std::function<void()> idleHandler;
const UINT kPostedCall = WM_APP + 1;
const wchar_t kTaskbarClass[] = L"OrvellaApplication";

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPostedCall) {
    std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
    (*call)();
    return 0;
  }
  if (message == WM_TIMER) {
    auto* tick = reinterpret_cast<std::function<void()>*>(wParam);
    (*tick)();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

const UINT kForwardActivation = WM_APP + 2;
HWND lastActiveForm = nullptr;

BOOL CALLBACK findShownForm(HWND window, LPARAM found) {
  if (GetWindow(window, GW_OWNER) != taskbarWindow || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The form the taskbar's window stands for: the one active last while it is
// shown, else any shown form; over a disabled form the window that holds
// it (a message box).
HWND formToActivate() {
  HWND form = lastActiveForm;
  if (!form || !IsWindow(form) || !IsWindowVisible(form)) {
    form = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findShownForm, reinterpret_cast<LPARAM>(&form));
  }
  if (form && !IsWindowEnabled(form)) {
    HWND popup = GetLastActivePopup(form);
    if (popup && popup != form && IsWindowVisible(popup)) form = popup;
  }
  return form;
}

// The taskbar's window has no area of its own: what the user does to it (its
// button clicked, Alt+Tab onto it, Close from its menu) goes on to the form.
// Activation is passed on once the system's own activation has ended.
LRESULT CALLBACK taskbarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(window, kForwardActivation, 0, 0);
      return 0;
    case kForwardActivation:
      if (HWND form = formToActivate()) {
        SetForegroundWindow(form);
        SetActiveWindow(form);
      }
      return 0;
    case WM_CLOSE:
      if (HWND form = formToActivate()) PostMessageW(form, WM_CLOSE, 0, 0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void NoteActiveForm(HWND form) { lastActiveForm = form; }

namespace {

bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Handles one message: Ctrl+Tab and Ctrl+Shift+Tab change the page, as in a
// tabbed dialog, Tab and the keyboard's other dialog keys go within the form
// the message is meant for, everything else as it comes.
void dispatch(MSG& message) {
  HWND form = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (form && ImplOf(form) && message.message == WM_KEYDOWN && message.wParam == VK_TAB && keyDown(VK_CONTROL) &&
      SelectNextPage(form, message.hwnd, keyDown(VK_SHIFT)))
    return;
  if (form && ImplOf(form) && IsDialogMessageW(form, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

HWND MessageWindow() { return messageWindow; }

void RunIdleHandlers() {
  if (idleHandler) idleHandler();
}

void SetIdleHandler(std::function<void()> handler) { idleHandler = std::move(handler); }

bool GuiDisplayAvailable() { return true; }

struct TGuiApplication::TImpl {};

TGuiApplication::TGuiApplication(int&, char**, const char*) : FImpl(nullptr) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  StartWin32Controls(instance);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = messageWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"OrvellaMessages";
  RegisterClassExW(&windowClass);
  messageWindow = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                  nullptr);
}

TGuiApplication::~TGuiApplication() {
  if (taskbarWindow) DestroyWindow(taskbarWindow);
  taskbarWindow = nullptr;
  DestroyWindow(messageWindow);
  messageWindow = nullptr;
  StopWin32Controls();
}

int TGuiApplication::run() {
  MSG message;
  for (;;) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return int(message.wParam);
      dispatch(message);
      if (VisibleForms() == 0) return 0;
    }
    // The queue ran empty.
    RunIdleHandlers();
    WaitMessage();
  }
}

HWND TaskbarWindow() { return taskbarWindow; }

void ShowTaskbarWindow(bool shown) {
  if (taskbarWindow) ShowWindow(taskbarWindow, shown ? SW_SHOWNA : SW_HIDE);
}

// The application's name goes on the taskbar's window, with the program's
// icon (its first icon resource, the owl).
void PrepareToolkit(const std::string& applicationName) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!taskbarWindow) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = taskbarWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.lpszClassName = kTaskbarClass;
    RegisterClassExW(&windowClass);
    // A caption and a system menu, so that the taskbar and Alt+Tab list it;
    // no size, so that nothing of it shows on the screen; no minimise box,
    // as the forms have none.
    taskbarWindow = CreateWindowExW(0, kTaskbarClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS, 0, 0,
                                    0, 0, nullptr, nullptr, instance, nullptr);
  }
  SetWindowTextW(taskbarWindow, WideText(applicationName).c_str());
  ShowTaskbarWindow(VisibleForms() > 0);
}

void RunMessageLoopFor(int milliseconds) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(milliseconds);
  MSG message;
  for (;;) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(int(message.wParam));
        return;
      }
      dispatch(message);
    }
    RunIdleHandlers();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
  }
}

void MovePointerTo(TPoint screen) { SetCursorPos(screen.X, screen.Y); }

}  // namespace orvella
