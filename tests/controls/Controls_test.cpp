// What the window relies on from its controls beyond plain toolkit
// controls, on whichever toolkit the build chose: driven through the
// controls' interface, with what a user's mouse and keyboard do from
// controls/TestInput.h. ControlsQt_test.cpp and ControlsWin32_test.cpp look
// at what only one toolkit has.
#include "controls/Controls.h"
#include "controls/GuiApplication.h"
#include "controls/HintMirror.h"
#include "controls/IntervalTimer.h"
#include "controls/MainThread.h"
#include "controls/ScreenCursor.h"
#include "controls/TestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvella {

namespace {

// The colour `control` shows at `point`, once the loop has drawn it.
TColorValue pixelOf(const TControl* control, TPoint point) {
  // Pending repaints, such as one after setColor, are drawn by the loop; grabbing before that
  // could read the colour from before the change.
  RunMessageLoopFor(20);
  return GrabPixels(control).at(point.X, point.Y);
}

}  // namespace

// 15527920 is 0xECEFF0: its low byte 0xF0 is red, then 0xEF green and 0xEC blue, which the last
// check spells as #F0EFEC.
TEST(Colors, AreColourValuesWithRedInTheLowByte) {
  TForm window;
  window.resize(40, 40);
  auto* panel = new TPanel(&window);
  panel->setGeometry(0, 0, 40, 40);
  window.show();
  // Each value is set on the panel and read back from the panel's middle pixel as the same
  // integer, so the drawn bytes follow the value's byte order in both directions.
  for (TColorValue value : {15527920u, 5687621u, 3754455u, 11560271u}) {
    panel->setColor(value);
    EXPECT_EQ(pixelOf(panel, {20, 20}), value) << value;
  }
  EXPECT_EQ(TColorValue(15527920u) & 0xFF, 0xF0u) << "#F0EFEC";
}

// Six selections are made, but three of them pick the page already showing, so only three changes
// are recorded: 1, 2, 0.
TEST(TabbedPages, ChangeFollowsEveryRealChangeAndNoReselection) {
  TForm window;
  window.resize(362, 120);
  auto* pages = new TTabbedPages(&window);
  pages->setGeometry(0, 0, 362, 99);
  std::vector<int> changes;
  pages->OnChange = [&](int index) { changes.push_back(index); };
  TPage* first = pages->addPage("Program");
  pages->addPage("Databas");
  pages->addPage("Inställning");
  // The first page added is already the current one, which is why the later setCurrentIndex(0) is
  // a reselection and records nothing.
  EXPECT_TRUE(changes.empty()) << "adding pages is no change";
  window.show();

  pages->setCurrentIndex(0);  // already selected
  pages->setCurrentIndex(1);
  pages->setCurrentIndex(1);
  ClickTab(pages, 2);
  ClickTab(pages, 2);
  ClickTab(pages, 0);
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(pages->page(1)->isVisible());
  // The page fills exactly the content area; the lower bounds leave at most 8 of the 362 pixels of
  // width, and 24 of the 99 of height, for the frame and the row of tabs.
  EXPECT_EQ(first->geometry(), pages->displayRect());
  EXPECT_GE(pages->displayRect().Width, 354);
  EXPECT_GE(pages->displayRect().Height, 75);
  EXPECT_EQ(pages->tabText(2), "Inställning");
  // Tabs are laid out left to right in the order the pages were added.
  EXPECT_GT(pages->tabRect(1).Left, pages->tabRect(0).Left);
}

// Ctrl+Tab and Ctrl+Shift+Tab change the page as in a tabbed dialog, from
// wherever the focus is in the window (the row of tabs, a control on a page,
// a control beside the pages), round from the last page to the first; plain
// Tab only moves the focus.
TEST(TabbedPages, CtrlTabAndCtrlShiftTabChangeThePageFromAnywhereInTheWindow) {
  TForm window;
  window.resize(362, 160);
  auto* pages = new TTabbedPages(&window);
  pages->setGeometry(0, 0, 362, 99);
  TPage* program = pages->addPage("Program");
  pages->addPage("Databas");
  pages->addPage("Inställning");
  auto* button = new TPushButton(program, "Uppgradera");
  button->setGeometry(90, 18, 96, 21);
  auto* info = new TMultiLineText(&window);
  info->setGeometry(0, 105, 362, 50);
  std::vector<int> changes;
  pages->OnChange = [&](int index) { changes.push_back(index); };
  window.show();
  window.activate();
  // The loop is run so the activation has reached the window before any key is pressed.
  RunMessageLoopFor(20);

  struct TCase {
    const char* Where;
    std::function<void()> Focus;
  };
  const std::vector<TCase> cases = {
      {"row of tabs", [&] { pages->focusTabRow(); }},
      {"button on the page", [&] { button->setFocus(); }},
      {"information box beside the pages", [&] { info->setFocus(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    // Every case starts on page 0, so all share one expected run: three Ctrl+Tab go to 1, 2 and
    // round to 0; two Ctrl+Shift+Tab go round back to 2 and then 1, ending on page 1.
    pages->setCurrentIndex(0);
    c.Focus();
    RunMessageLoopFor(20);
    // Cleared only after the reset and the focus move, because from the second case on,
    // setCurrentIndex(0) is a real change away from page 1 and is recorded.
    changes.clear();
    PressKey(TKey::CtrlTab);
    PressKey(TKey::CtrlTab);
    PressKey(TKey::CtrlTab);
    PressKey(TKey::CtrlShiftTab);
    PressKey(TKey::CtrlShiftTab);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 0, 2, 1}));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(pages->page(1)->isVisible());
  }
  changes.clear();
  info->setFocus();
  RunMessageLoopFor(20);
  PressKey(TKey::Tab);
  EXPECT_TRUE(changes.empty()) << "plain Tab moves the focus only";
  // The multi-line box could take Tab as a typed character; its text staying empty shows the key
  // was used for focus only.
  EXPECT_EQ(info->text(), "") << "no tab typed into the box";
}

// Expected: the left click gives down then click; the right click gives only down-other; Space,
// Return and click() give one click each without any mouse-down; once disabled, neither a mouse
// click nor click() adds anything.
TEST(PushButton, MouseDownComesBeforeTheClickAndNotFromTheKeyboard) {
  TForm window;
  window.resize(200, 60);
  auto* button = new TPushButton(&window, "Uppgradera");
  button->setGeometry(10, 10, 96, 21);
  window.show();
  std::vector<std::string> events;
  button->OnMouseDown = [&](TMouseButton b) { events.push_back(b == TMouseButton::Left ? "down" : "down-other"); };
  button->OnClick = [&] { events.push_back("click"); };

  ClickMouse(button, TMouseButton::Left, {5, 5});
  ClickMouse(button, TMouseButton::Right, {5, 5});
  window.activate();
  button->setFocus();
  RunMessageLoopFor(20);
  // Asserted, since the key presses below go to whichever control has the focus.
  ASSERT_TRUE(button->hasFocus());
  PressKey(TKey::Space);
  PressKey(TKey::Return);
  button->click();
  RunMessageLoopFor(20);
  button->setEnabled(false);
  ClickMouse(button, TMouseButton::Left, {5, 5});
  button->click();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "down-other", "click", "click", "click"}));
}

TEST(CheckBox, OnlyTheUsersClickIsAClick) {
  TForm window;
  auto* box = new TCheckBox(&window, "Starta");
  box->setGeometry(0, 0, 100, 20);
  window.show();
  int clicks = 0;
  box->OnClick = [&] { ++clicks; };
  // Setting the state from code fires no OnClick.
  box->setChecked(true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(clicks, 0);
  // A point at the left of the 20-high box, where its mark is; the click turns the checked box off
  // and counts once.
  ClickMouse(box, TMouseButton::Left, {6, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(box->isChecked());
}

TEST(TextField, DoubleClickWhileReadOnlyAndItsColour) {
  TForm window;
  window.resize(200, 40);
  auto* field = new TTextField(&window);
  field->setReadOnly(true);
  field->setGeometry(0, 0, 186, 18);
  window.show();
  int doubleClicks = 0;
  field->OnDblClick = [&] { ++doubleClicks; };
  // A read-only field still reports its double click.
  DoubleClick(field, {10, 5});
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_TRUE(field->isReadOnly());
  field->setColor(15527920);
  EXPECT_EQ(field->color(), 15527920u);
  // Three pixels in from the right edge, halfway down: away from any text, so only the field's
  // colour is there.
  EXPECT_EQ(pixelOf(field, {field->width() - 3, field->height() / 2}), 15527920u);
}

// A text wider than its field shows its first characters: the left part of
// the field looks as it does with only the text's beginning in it.
struct FieldTextCase {
  // Test-case name, as printed by PrintTo and used for the instance name.
  const char* name;
  bool readOnly;
  // When true, the field has the focus before its text is set, so setting the text must not leave
  // it scrolled to the caret.
  bool focused;
};

void PrintTo(const FieldTextCase& c, std::ostream* out) { *out << c.name; }

class FieldShowsTheStart : public ::testing::TestWithParam<FieldTextCase> {};

// Each pass builds a fresh window; the first shows the whole long text, the second only its first
// 16 characters, and the left 60 pixels of both grabs must be identical.
TEST_P(FieldShowsTheStart, OfATextWiderThanTheField) {
  const std::string longText = "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj";
  TPixels pictures[2];
  for (int i = 0; i < 2; ++i) {
    TForm window;
    window.resize(200, 40);
    auto* field = new TTextField(&window);
    field->setGeometry(0, 0, 186, 18);
    field->setReadOnly(GetParam().readOnly);
    window.show();
    if (GetParam().focused) field->setFocus();
    field->setText(i == 0 ? longText : longText.substr(0, 16));
    RunMessageLoopFor(20);
    pictures[i] = GrabPixels(field);
  }
  // Only the left 60 pixels are compared, where the two texts draw the same beginning.
  const TRect start{0, 0, 60, 18};
  EXPECT_TRUE(pictures[0].part(start) == pictures[1].part(start));
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldShowsTheStart,
                         ::testing::Values(FieldTextCase{"Locked", true, false},
                                           FieldTextCase{"Unlocked", false, false},
                                           FieldTextCase{"UnlockedWithFocus", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Where the dark pixels of a text drawn black on white begin in `pixels`:
// the first column and the first row that hold one; -1 for none.
bool isDark(TColorValue c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128; }

// Returns the first column at or after `from` holding a dark pixel; rows 0, 1 and the last two are
// skipped so a border line along the top or bottom is not taken for text.
int firstDarkColumn(const TPixels& pixels, int from) {
  for (int x = from; x < pixels.Width; ++x)
    for (int y = 2; y < pixels.Height - 2; ++y)
      if (isDark(pixels.at(x, y))) return x;
  return -1;
}

// Returns the first row holding a dark pixel; the two outermost columns on each side are skipped
// so a border down the left or right is not taken for text.
int firstDarkRow(const TPixels& pixels) {
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 2; x < pixels.Width - 2; ++x)
      if (isDark(pixels.at(x, y))) return y;
  return -1;
}

// Builds a black-on-white field, font 12, in a white window; its height of 24 leaves room for a
// top margin of 8 above the text; the field is not shown, the caller shows the window.
TTextField* blackOnWhiteField(TForm& window, const std::string& text) {
  window.resize(200, 40);
  window.setColor(kWhite);
  auto* field = new TTextField(&window);
  field->setGeometry(0, 0, 186, 24);
  field->setFont(12);
  field->setTextColor(kBlack);
  field->setColor(kWhite);
  field->setText(text);
  return field;
}

}  // namespace

// The margins hold on every toolkit: the text starts below the top margin
// and right of the left one, however high the field is.
TEST(TextField, TheTextStandsInsideItsMargins) {
  struct TCase {
    int Left, Top;
  };
  // A top margin of 0 checks the text may start right at the top; 12 and 8 check that large
  // margins push the text in.
  for (const TCase c : {TCase{2, 0}, TCase{2, 2}, TCase{12, 8}}) {
    SCOPED_TRACE(testing::Message() << "margins " << c.Left << ", " << c.Top);
    TForm window;
    TTextField* field = blackOnWhiteField(window, "Hälsning");
    field->setMargins(c.Left, c.Top, 2);
    window.show();
    RunMessageLoopFor(20);
    const TPixels pixels = GrabPixels(field);
    // Asserted so the checks below see the margins' pixels too, not only the text's area.
    ASSERT_EQ(pixels.Height, 24) << "the whole field, its margins too";
    EXPECT_GE(firstDarkColumn(pixels, 0), c.Left);
    EXPECT_GE(firstDarkRow(pixels), c.Top);
    // The top row, mid-width, lies in the top margin and must be painted in the field's own
    // colour, white.
    EXPECT_EQ(pixels.at(field->width() / 2, 0), kWhite) << "the top margin in the field's colour";
  }
}

// Centring the text changes only where the text stands: the margins, the
// colour, the border, the focus and the text stay as they were set.
TEST(TextField, CentringKeepsEverythingElse) {
  TForm window;
  TTextField* field = blackOnWhiteField(window, "Hälsning");
  // A left margin of 24 and a top one of 8, to be found again after the text is centred and put
  // back.
  field->setMargins(24, 8, 2);
  field->setBordered(true);
  window.show();
  window.activate();
  field->setFocus();
  RunMessageLoopFor(20);
  ASSERT_TRUE(field->hasFocus());
  field->setCentered(true);
  field->setCentered(false);
  RunMessageLoopFor(20);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "Hälsning");
  const TPixels pixels = GrabPixels(field);
  // Scanning starts at column 1 so the border's column 0 is not counted as the text's first dark
  // pixel.
  EXPECT_GE(firstDarkColumn(pixels, 1), 24) << "the left margin kept";
  EXPECT_GE(firstDarkRow(pixels), 8) << "the top margin kept";
  EXPECT_NE(pixels.at(0, 12), kWhite) << "the border kept";
  // Four pixels in from the right: inside the border and right of the left-aligned text, so only
  // the field's white is there.
  EXPECT_EQ(pixels.at(field->width() - 4, 12), kWhite) << "the colour kept";
}

// What Tab and a click do to the focus, by the control's focus rule: Tab
// from another field reaches only a TabAndClick control, a click gives the
// focus to any but a Never one, and a Never control still gets its clicks.
struct FocusCase {
  // Instance name, printed by PrintTo.
  const char* Name;
  TFocusRule Rule;
  // Whether Tab from the anchor field should leave the focus on the control.
  bool ByTab;
  // Whether a click on the control should move the focus from the anchor to it.
  bool ByClick;
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.Name; }

class FocusRules : public ::testing::TestWithParam<FocusCase> {};

TEST_P(FocusRules, DecideWhatTabAndClicksDo) {
  const FocusCase& c = GetParam();
  struct TSubject {
    const char* Kind;
    // Builds the control in the window and makes it count into `clicks` the event that a click on
    // it gives: a double click for a field, a click for a button.
    std::function<TControl*(TForm&, int& clicks)> Make;
  };
  const std::vector<TSubject> subjects = {
      {"field",
       [](TForm& w, int& clicks) -> TControl* {
         auto* field = new TTextField(&w);
         field->OnDblClick = [&clicks] { ++clicks; };
         return field;
       }},
      {"button",
       [](TForm& w, int& clicks) -> TControl* {
         auto* button = new TPushButton(&w, "Testa");
         button->OnClick = [&clicks] { ++clicks; };
         return button;
       }},
  };
  for (const TSubject& subject : subjects) {
    SCOPED_TRACE(subject.Kind);
    TForm window;
    window.resize(200, 60);
    // Apart from the control under test, the window holds only this field, so Tab from it can
    // reach nothing but that control.
    auto* anchor = new TTextField(&window);
    anchor->setGeometry(0, 0, 90, 18);
    int clicks = 0;
    TControl* control = subject.Make(window, clicks);
    control->setGeometry(100, 0, 90, 21);
    control->setFocusRule(c.Rule);
    EXPECT_EQ(control->focusRule(), c.Rule);
    window.show();
    window.activate();
    anchor->setFocus();
    RunMessageLoopFor(20);
    ASSERT_TRUE(anchor->hasFocus());
    PressKey(TKey::Tab);
    EXPECT_EQ(control->hasFocus(), c.ByTab) << "by Tab";

    // The focus goes back to the anchor so the click check starts the same whatever Tab did.
    anchor->setFocus();
    RunMessageLoopFor(20);
    // A field is double-clicked, since its counter follows OnDblClick; a button is clicked once.
    if (std::string(subject.Kind) == "field")
      DoubleClick(control, {10, 5});
    else
      ClickMouse(control, TMouseButton::Left, {10, 5});
    RunMessageLoopFor(20);
    EXPECT_EQ(control->hasFocus(), c.ByClick) << "by a click";
    EXPECT_EQ(anchor->hasFocus(), !c.ByClick);
    // One for every rule, Never included: a control the focus skips still gets its click.
    EXPECT_EQ(clicks, 1) << "the click itself comes";
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, FocusRules,
                         ::testing::Values(FocusCase{"TabAndClick", TFocusRule::TabAndClick, true, true},
                                           FocusCase{"ClickOnly", TFocusRule::ClickOnly, false, true},
                                           FocusCase{"Never", TFocusRule::Never, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MultiLineText, SetTextReplacesEveryLine) {
  TForm window;
  auto* text = new TMultiLineText(&window);
  // setText replaces the whole content, so the count goes from 3 lines to 1.
  text->setText("one\ntwo\nthree");
  EXPECT_EQ(text->lineCount(), 3);
  EXPECT_EQ(text->text(), "one\ntwo\nthree");
  text->setText("only");
  EXPECT_EQ(text->text(), "only");
  EXPECT_EQ(text->lineCount(), 1);
  EXPECT_FALSE(text->isReadOnly());
}

TEST(CircleShape, FillsACentredCircleWithItsColour) {
  TForm window;
  window.resize(40, 40);
  window.setColor(kWhite);
  auto* lamp = new TCircleShape(&window);
  // An 18 by 16 control: {9, 8} is its centre, inside the circle, while the corner {0, 0} lies
  // outside it.
  lamp->setGeometry(0, 0, 18, 16);
  window.show();
  lamp->setColor(5687621);
  EXPECT_EQ(pixelOf(lamp, {9, 8}), 5687621u);
  lamp->setColor(3754455);
  EXPECT_EQ(pixelOf(lamp, {9, 8}), 3754455u);
  EXPECT_NE(pixelOf(lamp, {0, 0}), 3754455u) << "nothing drawn outside the circle";
}

TEST(Panel, AShownPanelCoversTheControlsBeneathIt) {
  TForm page;
  page.resize(354, 75);
  auto* panel = new TPanel(&page);
  panel->setGeometry(4, 46, 350, 28);
  panel->hide();
  // The point {60, 60} lies inside both the panel (4 to 354, 46 to 74) and the check box (43 to
  // 291, 50 to 71).
  auto* checkBox = new TCheckBox(&page, "Starta");  // created later, so above the panel at first
  checkBox->setGeometry(43, 50, 248, 21);
  page.show();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
  // Showing the panel raises it above the check box, and hiding it again gives the point back to
  // the check box.
  panel->show();
  EXPECT_EQ(page.childAt({60, 60}), panel);
  panel->hide();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
}

// The first half runs no message loop and only reads the count; the second half needs the loop for
// ticks to arrive.
TEST(IntervalTimer, EnablingAgainDoesNotRestartTheCountAndTicksComeOnTheLoop) {
  TIntervalTimer timer;
  timer.setInterval(30000);
  EXPECT_FALSE(timer.enabled());
  timer.setEnabled(true);
  // A plain sleep lets 50 ms pass, so a count still running from the first enabling has at most
  // 29950 left.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  timer.setEnabled(true);
  EXPECT_TRUE(timer.enabled());
  // Enabling an already running timer keeps its count, so the 50 ms already spent stay spent.
  EXPECT_LE(timer.remainingTime(), 30000 - 50);
  timer.setEnabled(false);
  // A stopped timer reports -1 for its remaining time.
  EXPECT_EQ(timer.remainingTime(), -1);
  timer.setEnabled(true);
  EXPECT_GT(timer.remainingTime(), 30000 - 50) << "enabling a stopped timer starts a new count";
  timer.setEnabled(false);

  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.setInterval(20);
  timer.setEnabled(true);
  // Ticks come only while the loop runs; at 20 ms over 200 ms about ten could arrive, and the
  // check only asks for two.
  RunMessageLoopFor(200);
  timer.setEnabled(false);
  EXPECT_GE(ticks, 2);
}

TEST(MainThread, ACallPostedByAWorkerRunsOnTheMainThread) {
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
  // After the join the call is surely posted, so its not having run yet shows that posting does
  // not run it.
  worker.join();
  EXPECT_FALSE(ran) << "only the message loop runs it";
  RunMessageLoopFor(20);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnMain);
}

struct HintCase {
  const char* label;
  const char* own;     // the control's hint
  const char* parent;  // its parent's hint
  bool disabled;
  // The text HintFor must give for the child.
  const char* shown;
};

class Hints : public ::testing::TestWithParam<HintCase> {};

// The child's own hint wins even when the child is disabled; an empty one falls to the parent's,
// then to the window's "Fönster"; a hint with a bar yields only what follows its first bar, even
// if that is empty, with no fallback then.
TEST_P(Hints, TheNearestHintAfterTheBar) {
  TForm window;
  auto* parent = new TPanel(&window);
  auto* child = new TPushButton(parent, "Starta");
  window.setHint("Fönster");
  parent->setHint(GetParam().parent);
  child->setHint(GetParam().own);
  child->setEnabled(!GetParam().disabled);
  EXPECT_EQ(THintMirror::HintFor(child), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hints,
    ::testing::Values(HintCase{"Own", "Startar Orvella.", "Sidan", false, "Startar Orvella."},
                      HintCase{"Disabled", "Startar Orvella.", "Sidan", true, "Startar Orvella."},
                      HintCase{"FromParent", "", "Sidan", false, "Sidan"},
                      HintCase{"AfterTheBar", "Kort|Lång text", "", false, "Lång text"},
                      HintCase{"OnlyTheFirstBar", "a|b|c", "", false, "b|c"},
                      HintCase{"EmptyAfterBar", "Kort|", "Sidan", false, ""},
                      HintCase{"FromTheWindow", "", "", false, "Fönster"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HintMirror, FollowsThePointerAlsoOverDisabledControls) {
  TForm window;
  window.resize(200, 100);
  window.setHint("Fönster");
  auto* panel = new TPanel(&window);
  panel->setGeometry(0, 0, 200, 50);
  auto* button = new TPushButton(panel, "Starta");
  button->setGeometry(10, 10, 80, 20);
  button->setEnabled(false);
  button->setHint("Startar Orvella.");
  // Puts the window at a known place on the screen, so mapToScreen points fall on its controls.
  window.setGeometry(50, 50, 200, 100);
  window.show();
  EXPECT_EQ(THintMirror::HintFor(nullptr), "");

  THintMirror* mirror = THintMirror::instance();
  EXPECT_EQ(mirror, THintMirror::instance());
  int changes = 0;
  mirror->OnHintChange = [&] { ++changes; };
  // The disabled button still gives the mirror its own hint; the point below the panel (y 80, the
  // panel ending at 50) gives the window's, each change counted once.
  MovePointerTo(button->mapToScreen({5, 5}));
  RunMessageLoopFor(50);
  EXPECT_EQ(mirror->hint(), "Startar Orvella.") << "a disabled control gives its own hint";
  MovePointerTo(window.mapToScreen({100, 80}));
  RunMessageLoopFor(50);
  EXPECT_EQ(mirror->hint(), "Fönster");
  EXPECT_EQ(changes, 2);
  // The mirror is the same object for every test, while `changes` dies with this one, so the
  // handler holding it is dropped here.
  mirror->OnHintChange = nullptr;
  // The pointer is moved to a point outside the window.
  MovePointerTo({-500, -500});
  RunMessageLoopFor(20);
}

TEST(ScreenCursor, OneBusyCursorEndedByAnyDefault) {
  SetScreenCursor(kHourglassCursor);
  // Busy settings are not counted: two of them are ended by one default.
  SetScreenCursor(kHourglassCursor);
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);
  EXPECT_TRUE(ScreenShowsHourglass());
  SetScreenCursor(kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass()) << "one default ends every busy setting";
}

// A message cursor shows the default while it lives, and on closing brings back the hourglass only
// if nothing set the cursor meanwhile.
TEST(ScreenCursor, AMessageShowsTheDefaultCursorAndBringsBackWhatItFound) {
  SetScreenCursor(kHourglassCursor);
  {
    TMessageCursor message;
    EXPECT_FALSE(ScreenShowsHourglass());
  }
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);
  EXPECT_TRUE(ScreenShowsHourglass());

  {
    TMessageCursor message;
    // Setting the cursor while the message is open means the closing message leaves the default,
    // not the hourglass it found.
    SetScreenCursor(kHourglassCursor);  // changed while the message is open
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass());

  {
    // Opened over the default cursor, it leaves the default behind.
    TMessageCursor message;
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass());
}

}  // namespace orvella
