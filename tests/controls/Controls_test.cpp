// What the window relies on from its controls beyond plain Qt widgets.
#include "controls/Controls.h"
#include "controls/HintMirror.h"
#include "controls/ScreenCursor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST(Colors, LowByteIsRed) {
  EXPECT_EQ(ColorFromValue(15527920), QColor("#F0EFEC"));
  EXPECT_EQ(ColorFromValue(5687621), QColor("#45C956"));
  EXPECT_EQ(ColorFromValue(3754455), QColor("#D74939"));
  EXPECT_EQ(ValueFromColor(QColor("#4F65B0")), 11560271u);
}

TEST(TabbedPages, PageChangedFollowsEveryRealChangeAndNoReselection) {
  TTabbedPages pages;
  pages.resize(362, 99);
  std::vector<int> changes;
  QObject::connect(&pages, &TTabbedPages::pageChanged, [&](int index) { changes.push_back(index); });
  QWidget* first = pages.addPage("Program");
  pages.addPage("Databas");
  pages.addPage(QString::fromUtf8("Inställning"));
  EXPECT_TRUE(changes.empty()) << "adding pages is no change";
  pages.show();

  pages.setCurrentIndex(0);  // already selected
  pages.setCurrentIndex(1);
  pages.setCurrentIndex(1);
  QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(2).center());
  QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(2).center());
  QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(0).center());
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(pages.page(1)->isVisible());
  EXPECT_EQ(first->geometry(), pages.displayRect());
  EXPECT_GE(pages.displayRect().width(), 354);
  EXPECT_GE(pages.displayRect().height(), 75);
}

TEST(PushButton, MouseDownComesBeforeTheClickAndNotFromTheKeyboard) {
  QWidget window;
  auto* button = new TPushButton("Uppgradera", &window);
  button->setGeometry(10, 10, 96, 21);
  window.show();
  std::vector<std::string> events;
  QObject::connect(button, &TPushButton::mouseDown, [&](Qt::MouseButton b) {
    events.push_back(b == Qt::LeftButton ? "down" : "down-other");
  });
  QObject::connect(button, &QPushButton::clicked, [&] { events.push_back("click"); });

  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::RightButton);
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Return);
  button->setEnabled(false);
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "down-other", "click", "click"}));
}

TEST(TextField, DoubleClickWhileReadOnlyAndItsColour) {
  TTextField field;
  field.setReadOnly(true);
  field.resize(186, 18);
  field.show();
  int doubleClicks = 0;
  QObject::connect(&field, &TTextField::doubleClicked, [&] { ++doubleClicks; });
  QTest::mouseDClick(&field, Qt::LeftButton);
  EXPECT_EQ(doubleClicks, 1);
  field.setColor(15527920);
  EXPECT_EQ(field.color(), 15527920u);
  EXPECT_EQ(field.grab().toImage().pixelColor(field.width() - 3, field.height() / 2), QColor("#F0EFEC"));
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
  const QString longText = "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj";
  QImage pictures[2];
  for (int i = 0; i < 2; ++i) {
    TTextField field;
    field.resize(186, 18);
    field.setReadOnly(GetParam().readOnly);
    field.show();
    if (GetParam().focused) field.setFocus();
    field.setText(i == 0 ? longText : longText.left(12));
    QApplication::processEvents();
    pictures[i] = field.grab().toImage();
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
  TMultiLineText text;
  text.setText("one\ntwo\nthree");
  text.setText("only");
  EXPECT_EQ(text.text(), "only");
  EXPECT_EQ(text.document()->blockCount(), 1);
  EXPECT_FALSE(text.isReadOnly());
}

TEST(CircleShape, FillsACentredCircleWithItsColour) {
  TCircleShape lamp;
  lamp.resize(18, 16);
  lamp.setColor(5687621);
  QImage image = lamp.grab().toImage();
  EXPECT_EQ(image.pixelColor(9, 8), QColor("#45C956"));
  lamp.setColor(3754455);
  image = lamp.grab().toImage();
  EXPECT_EQ(image.pixelColor(9, 8), QColor("#D74939"));
  EXPECT_NE(image.pixelColor(0, 0), QColor("#D74939")) << "nothing drawn outside the circle";
}

TEST(Panel, AShownPanelCoversTheControlsBeneathIt) {
  QWidget page;
  page.resize(354, 75);
  auto* panel = new TPanel(&page);
  panel->setGeometry(4, 46, 350, 28);
  panel->hide();
  auto* checkBox = new QWidget(&page);  // created later, so above the panel at first
  checkBox->setGeometry(43, 50, 248, 21);
  page.show();
  EXPECT_EQ(page.childAt(60, 60), checkBox);
  panel->show();
  EXPECT_EQ(page.childAt(60, 60), panel);
  panel->hide();
  EXPECT_EQ(page.childAt(60, 60), checkBox);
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
  QWidget window;
  auto* parent = new QWidget(&window);
  auto* child = new QWidget(parent);
  window.setToolTip("Fönster");
  parent->setToolTip(GetParam().parent);
  child->setToolTip(GetParam().own);
  child->setEnabled(!GetParam().disabled);
  EXPECT_EQ(THintMirror::HintFor(child).toStdString(), GetParam().shown);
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
  mirror->setShowPopups(false);
  QWidget widget;
  widget.setToolTip("hint");
  QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  EXPECT_TRUE(mirror->eventFilter(&widget, &event));
  mirror->setShowPopups(true);
  EXPECT_FALSE(mirror->eventFilter(&widget, &event));
  EXPECT_EQ(THintMirror::HintFor(nullptr), "");
}

TEST(ScreenCursor, OneBusyCursorEndedByAnyDefault) {
  SetScreenCursor(kHourglassCursor);
  SetScreenCursor(kHourglassCursor);
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(kDefaultCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one default ends every busy setting";
}

TEST(ScreenCursor, AMessageShowsTheDefaultCursorAndBringsBackWhatItFound) {
  SetScreenCursor(kHourglassCursor);
  {
    TMessageCursor message;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);

  {
    TMessageCursor message;
    SetScreenCursor(kHourglassCursor);  // changed while the message is open
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  {
    TMessageCursor message;
  }
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
