// What only the Win32 implementation of the controls has to get right on
// its own: the edit control's caret and scrolling behind a text field, the
// taskbar's window, following a change of the monitor's DPI. What both toolkits share is in Controls_test.cpp.
#include "controls/Controls.h"
#include "controls/GuiApplication.h"
#include "controls/Win32Access.h"

#include "controls/TestInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvella {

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

namespace {

RECT windowRectIn(HWND window, HWND parent) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int fontHeightOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return std::abs(int(font.lfHeight));
}

// How wide the picture drawn on a plain background is.
int drawnWidth(const TPixels& pixels) {
  int left = pixels.Width, right = -1;
  const TColorValue background = pixels.at(0, pixels.Height / 2);
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      if (pixels.at(x, y) != background) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right - left + 1;
}

struct DpiCase {
  int dpi;
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.dpi << " DPI"; }

class Win32Dpi : public ::testing::TestWithParam<DpiCase> {};

}  // namespace

// When the form comes onto a monitor of another DPI (the system sends
// WM_DPICHANGED), its client area, every control, the fonts and the pictures
// are laid out again from their sizes at 96 DPI, the picture from a
// rendering made for that size; the program's own view of the geometry
// stays in 96-DPI pixels. Back at 96 DPI everything is as it was.
TEST_P(Win32Dpi, TheWholeFormFollowsADpiChange) {
  const DpiCase c = GetParam();
  TForm window;
  window.setGeometry(300, 240, 362, 201);
  window.setFont(11);
  auto* title = new TLabel(&window, "Orvella2 - Uppgradering");
  title->setFont(15, true);
  title->move(99, 8);
  title->fitToText();
  auto* owl = new TPicture(&window, TPictureId::Owl);
  owl->setGeometry(272, 2, 43, 41);
  auto* field = new TTextField(&window);
  field->setFont(12);
  field->setGeometry(89, 46, 186, 18);
  window.show();
  RunMessageLoopFor(50);
  const TRect titleAt96 = title->geometry();
  const TPixels owlAt96 = GrabPixels(owl);

  RECT suggested{200, 150, 0, 0};
  SendMessageW(Win32Window(&window), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested));
  RunMessageLoopFor(50);
  auto scaled = [&](int pixels) { return MulDiv(pixels, c.dpi, 96); };
  RECT client{};
  GetClientRect(Win32Window(&window), &client);
  EXPECT_EQ(client.right, scaled(362));
  EXPECT_EQ(client.bottom, scaled(201));
  const RECT fieldRect = windowRectIn(Win32Window(field), Win32Window(&window));
  EXPECT_EQ(fieldRect.left, scaled(89));
  EXPECT_EQ(fieldRect.top, scaled(46));
  EXPECT_EQ(fieldRect.right - fieldRect.left, scaled(186));
  EXPECT_EQ(fieldRect.bottom - fieldRect.top, scaled(18));
  EXPECT_EQ(fontHeightOf(Win32Window(field)), scaled(12));
  EXPECT_EQ(fontHeightOf(Win32Window(title)), scaled(15));
  EXPECT_EQ(field->geometry(), (TRect{89, 46, 186, 18})) << "the program sees 96-DPI pixels";
  EXPECT_EQ(title->geometry(), titleAt96);
  EXPECT_EQ(window.geometry(), (TRect{MulDiv(200, 96, c.dpi), MulDiv(150, 96, c.dpi), 362, 201}))
      << "at the place the system suggested";

  // The owl: drawn over its side at this DPI, not the 32 pixels of 96 DPI.
  const TPixels picture = GrabPixels(owl);
  ASSERT_EQ(picture.Width, scaled(43));
  EXPECT_NEAR(drawnWidth(picture), scaled(drawnWidth(owlAt96)), 2) << "the owl is drawn as large as the DPI asks";

  SendMessageW(Win32Window(&window), WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  RunMessageLoopFor(50);
  GetClientRect(Win32Window(&window), &client);
  EXPECT_EQ(client.right, 362);
  EXPECT_EQ(fontHeightOf(Win32Window(field)), 12);
  EXPECT_TRUE(GrabPixels(owl) == owlAt96) << "back at 96 DPI the owl is the one drawn for it";
}

INSTANTIATE_TEST_SUITE_P(Dpis, Win32Dpi, ::testing::Values(DpiCase{144}, DpiCase{192}),
                         [](const auto& info) { return std::to_string(info.param.dpi); });

}  // namespace orvella
