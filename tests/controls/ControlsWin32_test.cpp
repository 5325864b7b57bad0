// What the window relies on from its controls, on the Win32 implementation
// under Wine: driven through the controls' interface, with the messages a
// user's mouse and keyboard send where the user acts.
#include "controls/Controls.h"
#include "controls/GuiApplication.h"
#include "controls/HintMirror.h"
#include "controls/IntervalTimer.h"
#include "controls/MainThread.h"
#include "controls/ScreenCursor.h"
#include "controls/ShortDate.h"
#include "controls/Win32Access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

LPARAM at(TPoint point) { return MAKELPARAM(point.X, point.Y); }

// The colour the control shows at `point` of its client area.
TColorValue pixelOf(const TControl* control, int x, int y) {
  RunMessageLoopFor(20);
  HWND window = Win32Window(control);
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF color = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return TColorValue(color);
}

}  // namespace

TEST(Win32TabbedPages, ChangeFollowsEveryRealChangeAndNoReselection) {
  TForm window;
  window.resize(362, 120);
  auto* pages = new TTabbedPages(&window);
  pages->setGeometry(0, 0, 362, 99);
  std::vector<int> changes;
  pages->OnChange = [&](int index) { changes.push_back(index); };
  TPage* first = pages->addPage("Program");
  pages->addPage("Databas");
  pages->addPage("Inställning");
  EXPECT_TRUE(changes.empty()) << "adding pages is no change";
  window.show();

  pages->setCurrentIndex(0);  // already selected
  pages->setCurrentIndex(1);
  pages->setCurrentIndex(1);
  auto clickTab = [&](int index) {
    SendMessageW(Win32TabRow(pages), WM_LBUTTONDOWN, MK_LBUTTON, at(pages->tabRect(index).center()));
    SendMessageW(Win32TabRow(pages), WM_LBUTTONUP, 0, at(pages->tabRect(index).center()));
  };
  clickTab(2);
  clickTab(2);
  clickTab(0);
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(pages->page(1)->isVisible());
  EXPECT_EQ(first->geometry(), pages->displayRect());
  EXPECT_EQ(pages->tabText(2), "Inställning");
  EXPECT_GT(pages->tabRect(1).Left, pages->tabRect(0).Left);
}

TEST(Win32PushButton, MouseDownComesBeforeTheClickAndNotFromTheKeyboard) {
  TForm window;
  window.resize(200, 60);
  auto* button = new TPushButton(&window, "Uppgradera");
  button->setGeometry(10, 10, 96, 21);
  window.show();
  std::vector<std::string> events;
  button->OnMouseDown = [&](TMouseButton b) { events.push_back(b == TMouseButton::Left ? "down" : "down-other"); };
  button->OnClick = [&] { events.push_back("click"); };

  HWND widget = Win32Window(button);
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, at({5, 5}));
  SendMessageW(widget, WM_LBUTTONUP, 0, at({5, 5}));
  SendMessageW(widget, WM_RBUTTONDOWN, MK_RBUTTON, at({5, 5}));
  SendMessageW(widget, WM_RBUTTONUP, 0, at({5, 5}));
  SendMessageW(widget, WM_KEYDOWN, VK_RETURN, 0);
  button->click();
  RunMessageLoopFor(20);
  button->setEnabled(false);
  button->click();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "down-other", "click", "click"}));
}

TEST(Win32TextField, DoubleClickWhileReadOnlyTheColourAndTheStartOfALongText) {
  TForm window;
  window.resize(200, 40);
  auto* field = new TTextField(&window);
  field->setGeometry(0, 0, 186, 18);
  field->setReadOnly(true);
  window.show();
  int doubleClicks = 0;
  field->OnDblClick = [&] { ++doubleClicks; };
  SendMessageW(Win32Window(field), WM_LBUTTONDBLCLK, MK_LBUTTON, at({10, 5}));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_TRUE(field->isReadOnly());
  field->setColor(15527920);
  EXPECT_EQ(pixelOf(field, field->width() - 3, field->height() / 2), 15527920u);

  field->setText("/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj");
  EXPECT_EQ(SendMessageW(Win32Window(field), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  DWORD start = 0, end = 0;
  SendMessageW(Win32Window(field), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u) << "the caret stands before the first character";
  field->setCentered(true);
  EXPECT_EQ(field->text(), "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj") << "kept when made again";
  EXPECT_TRUE(field->isReadOnly());
}

TEST(Win32MultiLineText, SetTextReplacesEveryLine) {
  TForm window;
  auto* text = new TMultiLineText(&window);
  text->setText("one\ntwo\nthree");
  EXPECT_EQ(text->lineCount(), 3);
  EXPECT_EQ(text->text(), "one\ntwo\nthree");
  text->setText("only");
  EXPECT_EQ(text->text(), "only");
  EXPECT_EQ(text->lineCount(), 1);
  EXPECT_FALSE(text->isReadOnly());
}

TEST(Win32CircleShape, FillsACentredCircleWithItsColour) {
  TForm window;
  window.resize(40, 40);
  window.setColor(kWhite);
  auto* lamp = new TCircleShape(&window);
  lamp->setGeometry(0, 0, 18, 16);
  window.show();
  lamp->setColor(5687621);
  EXPECT_EQ(pixelOf(lamp, 9, 8), 5687621u);
  lamp->setColor(3754455);
  EXPECT_EQ(pixelOf(lamp, 9, 8), 3754455u);
  EXPECT_NE(pixelOf(lamp, 0, 0), 3754455u) << "nothing drawn outside the circle";
}

TEST(Win32Panel, AShownPanelCoversTheControlsBeneathIt) {
  TForm page;
  page.resize(354, 75);
  auto* panel = new TPanel(&page);
  panel->setGeometry(4, 46, 350, 28);
  panel->hide();
  auto* checkBox = new TCheckBox(&page, "Starta");
  checkBox->setGeometry(43, 50, 248, 21);
  page.show();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
  panel->show();
  EXPECT_EQ(page.childAt({60, 60}), panel);
  panel->hide();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
}

TEST(Win32CheckBox, OnlyTheUsersClickIsAClick) {
  TForm window;
  auto* box = new TCheckBox(&window, "Starta");
  box->setGeometry(0, 0, 100, 20);
  window.show();
  int clicks = 0;
  box->OnClick = [&] { ++clicks; };
  box->setChecked(true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(clicks, 0);
  SendMessageW(Win32Window(box), WM_LBUTTONDOWN, MK_LBUTTON, at({5, 5}));
  SendMessageW(Win32Window(box), WM_LBUTTONUP, 0, at({5, 5}));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(box->isChecked());
}

TEST(Win32IntervalTimer, EnablingAgainDoesNotRestartTheCountAndTicksComeOnTheLoop) {
  TIntervalTimer timer;
  timer.setInterval(30000);
  EXPECT_FALSE(timer.enabled());
  timer.setEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  timer.setEnabled(true);
  EXPECT_LE(timer.remainingTime(), 30000 - 50);
  timer.setEnabled(false);
  EXPECT_EQ(timer.remainingTime(), -1);

  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.setInterval(20);
  timer.setEnabled(true);
  RunMessageLoopFor(200);
  timer.setEnabled(false);
  EXPECT_GE(ticks, 2);
}

TEST(Win32MainThread, ACallPostedByAWorkerRunsOnTheMainThread) {
  ASSERT_TRUE(MainLoopExists());
  EXPECT_TRUE(OnMainThread());
  bool ranOnMain = false, ran = false;
  std::thread worker([&] {
    EXPECT_FALSE(OnMainThread());
    PostToMainThread([&] {
      ran = true;
      ranOnMain = OnMainThread();
    });
  });
  worker.join();
  EXPECT_FALSE(ran) << "only the message loop runs it";
  RunMessageLoopFor(20);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnMain);
}

TEST(Win32Hints, TheNearestHintAfterTheBarAndThePointersControl) {
  TForm window;
  window.resize(200, 100);
  window.setHint("Fönster");
  auto* panel = new TPanel(&window);
  panel->setGeometry(0, 0, 200, 50);
  panel->setHint("Kort|Lång text");
  auto* button = new TPushButton(panel, "Starta");
  button->setGeometry(10, 10, 80, 20);
  button->setEnabled(false);
  window.setGeometry(50, 50, 200, 100);
  window.show();
  EXPECT_EQ(THintMirror::HintFor(button), "Lång text");
  button->setHint("Startar Orvella.");
  EXPECT_EQ(THintMirror::HintFor(button), "Startar Orvella.");
  EXPECT_EQ(THintMirror::HintFor(nullptr), "");

  THintMirror* mirror = THintMirror::instance();
  int changes = 0;
  mirror->OnHintChange = [&] { ++changes; };
  MovePointerTo(button->mapToScreen({5, 5}));
  RunMessageLoopFor(50);
  EXPECT_EQ(mirror->hint(), "Startar Orvella.") << "a disabled control gives its own hint";
  MovePointerTo(window.mapToScreen({100, 80}));
  RunMessageLoopFor(50);
  EXPECT_EQ(mirror->hint(), "Fönster");
  EXPECT_EQ(changes, 2);
  mirror->OnHintChange = nullptr;
}

TEST(Win32ScreenCursor, OneBusyCursorEndedByAnyDefaultAndMessagesShowTheDefault) {
  SetScreenCursor(kHourglassCursor);
  SetScreenCursor(kHourglassCursor);
  EXPECT_TRUE(ScreenShowsHourglass());
  {
    TMessageCursor message;
    EXPECT_FALSE(ScreenShowsHourglass());
  }
  EXPECT_TRUE(ScreenShowsHourglass());
  SetScreenCursor(kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass()) << "one default ends every busy setting";
}

struct Win32DateCase {
  const char* format;
  const char* text;  // 3 January 2031
};

void PrintTo(const Win32DateCase& c, std::ostream* out) { *out << c.format; }

class Win32Dates : public ::testing::TestWithParam<Win32DateCase> {};

TEST_P(Win32Dates, FormatsByTheLettersOfTheShortFormats) {
  EXPECT_EQ(FormatDate({2031, 1, 3}, GetParam().format), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Formats, Win32Dates,
                         ::testing::Values(Win32DateCase{"yyyy-MM-dd", "2031-01-03"}, Win32DateCase{"yyMMdd", "310103"},
                                           Win32DateCase{"d/M/yy", "3/1/31"}, Win32DateCase{"dd.MM.yyyy", "03.01.2031"}));

TEST(Win32Dates, ShortFormatsOfLocales) {
  EXPECT_EQ(ShortDateFormatOf("C"), "yyyy-MM-dd");
  EXPECT_EQ(ShortDateFormatOf("sv_SE"), "yyyy-MM-dd");
  EXPECT_FALSE(UserShortDateFormat().empty());
  const TDate today = Today();
  EXPECT_GE(today.Year, 2024);
  EXPECT_GE(today.Month, 1);
  EXPECT_LE(today.Month, 12);
}
