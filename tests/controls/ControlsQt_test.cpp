// What the window relies on from its controls beyond plain toolkit
// controls, on the Qt implementation: driven through the controls'
// interface, with Qt's test events where a user's mouse or keyboard acts.
#include "controls/Controls.h"
#include "controls/HintMirror.h"
#include "controls/IntervalTimer.h"
#include "controls/Pictures.h"
#include "controls/QtAccess.h"
#include "controls/ScreenCursor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

QColor pixelOf(const TControl* control, int x, int y) { return QtWidget(control)->grab().toImage().pixelColor(x, y); }

}  // namespace

TEST(Colors, LowByteIsRed) {
  TPanel panel(nullptr);
  panel.resize(20, 20);
  for (auto [value, name] : {std::pair{15527920u, "#F0EFEC"}, {5687621u, "#45C956"}, {3754455u, "#D74939"},
                             {11560271u, "#4F65B0"}}) {
    panel.setColor(value);
    EXPECT_EQ(pixelOf(&panel, 10, 10), QColor(name)) << name;
  }
}

TEST(Pictures, AreThePngsOfTheirSizes) {
  for (auto [picture, size] : {std::pair{TPictureId::Owl, 32}, {TPictureId::Download, 16}, {TPictureId::Start, 16},
                               {TPictureId::Backup, 16}, {TPictureId::Send, 16}}) {
    const TPictureData data = PictureData(picture);
    QImage image;
    ASSERT_TRUE(image.loadFromData(data.Png, int(data.PngSize), "PNG")) << int(picture);
    EXPECT_EQ(image.size(), QSize(size, size)) << int(picture);
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(0, size - 1).alpha(), 0) << "a corner is see-through";
  }
}

TEST(TabbedPages, PageChangedFollowsEveryRealChangeAndNoReselection) {
  TForm window;
  auto* pages = new TTabbedPages(&window);
  pages->resize(362, 99);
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
    const TPoint at = pages->tabRect(index).center();
    QTest::mouseClick(QtTabRow(pages), Qt::LeftButton, {}, QPoint(at.X, at.Y));
  };
  clickTab(2);
  clickTab(2);
  clickTab(0);
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(pages->page(1)->isVisible());
  EXPECT_EQ(first->geometry(), pages->displayRect());
  EXPECT_GE(pages->displayRect().Width, 354);
  EXPECT_GE(pages->displayRect().Height, 75);
  EXPECT_EQ(pages->tabText(2), "Inställning");
}

TEST(PushButton, MouseDownComesBeforeTheClickAndNotFromTheKeyboard) {
  TForm window;
  auto* button = new TPushButton(&window, "Uppgradera");
  button->setGeometry(10, 10, 96, 21);
  window.show();
  std::vector<std::string> events;
  button->OnMouseDown = [&](TMouseButton b) { events.push_back(b == TMouseButton::Left ? "down" : "down-other"); };
  button->OnClick = [&] { events.push_back("click"); };

  QWidget* widget = QtWidget(button);
  QTest::mouseClick(widget, Qt::LeftButton);
  QTest::mouseClick(widget, Qt::RightButton);
  button->setFocus();
  QTest::keyClick(widget, Qt::Key_Space);
  QTest::keyClick(widget, Qt::Key_Return);
  button->click();
  button->setEnabled(false);
  QTest::mouseClick(widget, Qt::LeftButton);
  QTest::keyClick(widget, Qt::Key_Space);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "down-other", "click", "click", "click"}));
}

TEST(TextField, DoubleClickWhileReadOnlyAndItsColour) {
  TForm window;
  auto* field = new TTextField(&window);
  field->setReadOnly(true);
  field->setGeometry(0, 0, 186, 18);
  window.show();
  int doubleClicks = 0;
  field->OnDblClick = [&] { ++doubleClicks; };
  QTest::mouseDClick(QtWidget(field), Qt::LeftButton);
  EXPECT_EQ(doubleClicks, 1);
  field->setColor(15527920);
  EXPECT_EQ(field->color(), 15527920u);
  EXPECT_EQ(pixelOf(field, field->width() - 3, field->height() / 2), QColor("#F0EFEC"));
}

// A text wider than its field shows its first characters: the left part of
// the field looks as it does with only the text's beginning in it.
struct FieldTextCase {
  const char* name;
  bool readOnly;
  bool focused;
};

void PrintTo(const FieldTextCase& c, std::ostream* out) { *out << c.name; }

class FieldShowsTheStart : public ::testing::TestWithParam<FieldTextCase> {};

TEST_P(FieldShowsTheStart, OfATextWiderThanTheField) {
  const std::string longText = "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj";
  QImage pictures[2];
  for (int i = 0; i < 2; ++i) {
    TForm window;
    auto* field = new TTextField(&window);
    field->setGeometry(0, 0, 186, 18);
    field->setReadOnly(GetParam().readOnly);
    window.show();
    if (GetParam().focused) field->setFocus();
    field->setText(i == 0 ? longText : longText.substr(0, 12));
    QApplication::processEvents();
    pictures[i] = QtWidget(field)->grab().toImage();
  }
  const QRect start(0, 0, 60, 18);
  EXPECT_EQ(pictures[0].copy(start), pictures[1].copy(start));
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldShowsTheStart,
                         ::testing::Values(FieldTextCase{"Locked", true, false},
                                           FieldTextCase{"Unlocked", false, false},
                                           FieldTextCase{"UnlockedWithFocus", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MultiLineText, SetTextReplacesEveryLine) {
  TMultiLineText text(nullptr);
  text.setText("one\ntwo\nthree");
  EXPECT_EQ(text.lineCount(), 3);
  text.setText("only");
  EXPECT_EQ(text.text(), "only");
  EXPECT_EQ(text.lineCount(), 1);
  EXPECT_FALSE(text.isReadOnly());
}

TEST(CircleShape, FillsACentredCircleWithItsColour) {
  TCircleShape lamp(nullptr);
  lamp.resize(18, 16);
  lamp.setColor(5687621);
  EXPECT_EQ(pixelOf(&lamp, 9, 8), QColor("#45C956"));
  lamp.setColor(3754455);
  EXPECT_EQ(pixelOf(&lamp, 9, 8), QColor("#D74939"));
  EXPECT_NE(pixelOf(&lamp, 0, 0), QColor("#D74939")) << "nothing drawn outside the circle";
}

TEST(Panel, AShownPanelCoversTheControlsBeneathIt) {
  TForm page;
  page.resize(354, 75);
  auto* panel = new TPanel(&page);
  panel->setGeometry(4, 46, 350, 28);
  panel->hide();
  auto* checkBox = new TCheckBox(&page, "Starta");  // created later, so above the panel at first
  checkBox->setGeometry(43, 50, 248, 21);
  page.show();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
  panel->show();
  EXPECT_EQ(page.childAt({60, 60}), panel);
  panel->hide();
  EXPECT_EQ(page.childAt({60, 60}), checkBox);
}

TEST(IntervalTimer, EnablingAgainDoesNotRestartTheCount) {
  TIntervalTimer timer;
  timer.setInterval(30000);
  EXPECT_FALSE(timer.enabled());
  timer.setEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  timer.setEnabled(true);
  EXPECT_TRUE(timer.enabled());
  EXPECT_LE(timer.remainingTime(), 30000 - 50);
  timer.setEnabled(false);
  EXPECT_EQ(timer.remainingTime(), -1);
  timer.setEnabled(true);
  EXPECT_GT(timer.remainingTime(), 30000 - 50) << "enabling a stopped timer starts a new count";
}

struct HintCase {
  const char* label;
  const char* own;     // the widget's hint
  const char* parent;  // its parent's hint
  bool disabled;
  const char* shown;
};

class Hints : public ::testing::TestWithParam<HintCase> {};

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

TEST(HintMirror, PopUpsCanBeSwitchedOff) {
  THintMirror* mirror = THintMirror::instance();
  EXPECT_EQ(mirror, THintMirror::instance());
  TForm window;
  window.resize(100, 40);
  window.setHint("hint");
  window.show();
  auto askForHint = [&] {
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), QtWidget(&window)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(QtWidget(&window), &event);
    QApplication::processEvents();
  };
  mirror->setShowPopups(false);
  askForHint();
  EXPECT_FALSE(QToolTip::isVisible());
  mirror->setShowPopups(true);
  askForHint();
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "hint");
  QToolTip::hideText();
  EXPECT_EQ(THintMirror::HintFor(nullptr), "");
}

TEST(ScreenCursor, OneBusyCursorEndedByAnyDefault) {
  SetScreenCursor(kHourglassCursor);
  SetScreenCursor(kHourglassCursor);
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);
  EXPECT_TRUE(ScreenShowsHourglass());
  SetScreenCursor(kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass()) << "one default ends every busy setting";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no busy cursor left on Qt's stack";
}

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
    SetScreenCursor(kHourglassCursor);  // changed while the message is open
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass());

  {
    TMessageCursor message;
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass());
}
