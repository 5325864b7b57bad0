#include "controls/GuiApplication.h"

#include "controls/Win32Support.h"

namespace {

HWND messageWindow = nullptr;
std::function<void()> idleHandler;
const UINT kPostedCall = WM_APP + 1;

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

// Handles one message: Tab and the keyboard's other dialog keys within the
// form it is meant for, everything else as it comes.
void dispatch(MSG& message) {
  HWND form = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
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

void PrepareToolkit(const std::string&) {}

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
