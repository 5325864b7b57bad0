// What only the Win32 implementation of the controls has to get right on
// its own: the edit control's caret and scrolling behind a text field, the
// taskbar's window. What both toolkits share is in Controls_test.cpp.
#include "controls/Controls.h"
#include "controls/GuiApplication.h"
#include "controls/Win32Access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Win32TextField, ALongTextShowsFromItsStartWithTheCaretBeforeIt) {
  TForm window;
  window.resize(200, 40);
  auto* field = new TTextField(&window);
  field->setGeometry(0, 0, 186, 18);
  field->setReadOnly(true);
  window.show();

  field->setText("/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj");
  EXPECT_EQ(SendMessageW(Win32Window(field), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  DWORD start = 0, end = 0;
  SendMessageW(Win32Window(field), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u) << "the caret stands before the first character";
  field->setCentered(true);
  EXPECT_EQ(field->text(), "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj") << "kept when made again";
  EXPECT_TRUE(field->isReadOnly());
}


namespace {

// The windows of this process that the taskbar and Alt+Tab list: shown,
// top-level, and either unowned and no tool window, or marked as an
// application window.
std::vector<HWND> taskbarButtons() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        const bool listed = (exStyle & WS_EX_APPWINDOW) ||
                            (!GetWindow(window, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW));
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && listed)
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring textOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

}  // namespace

// The application's name is the caption of the program's one taskbar button
// (and of its Alt+Tab entry) while the form's own title bar stays empty;
// activating that button brings up the form, and closing it closes the form.
// No button is left when the form is closed.
TEST(Win32Taskbar, CarriesTheApplicationsNameWhileTheTitleBarStaysEmpty) {
  PrepareToolkit("Orvella Uppgradering");
  TForm window;
  window.setTitle("");
  window.resize(370, 228);
  bool closed = false;
  window.OnClose = [&] { closed = true; };
  window.show();
  RunMessageLoopFor(50);

  const std::vector<HWND> buttons = taskbarButtons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(textOf(buttons[0]), L"Orvella Uppgradering");
  EXPECT_NE(buttons[0], Win32Window(&window));
  EXPECT_EQ(GetWindow(Win32Window(&window), GW_OWNER), buttons[0]);
  EXPECT_EQ(textOf(Win32Window(&window)), L"") << "the title bar has no caption";
  RECT area{};
  GetWindowRect(buttons[0], &area);
  EXPECT_EQ(area.right - area.left, 0) << "nothing of it on the screen";

  // The user clicks the taskbar button (or picks it in Alt+Tab).
  SetActiveWindow(buttons[0]);
  RunMessageLoopFor(50);
  EXPECT_EQ(GetActiveWindow(), Win32Window(&window));
  // ... or closes the program from the button's menu.
  PostMessageW(buttons[0], WM_CLOSE, 0, 0);
  RunMessageLoopFor(50);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(taskbarButtons().empty());
}
