// What only the Qt implementation of the controls has: the pictures as Qt
// reads them, hint pop-ups that can be switched off, and the busy cursor on
// Qt's own cursor stack. What both toolkits share is in Controls_test.cpp.
#include "controls/Controls.h"
#include "controls/HintMirror.h"
#include "controls/Pictures.h"
#include "controls/QtAccess.h"
#include "controls/ScreenCursor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <gtest/gtest.h>

namespace orvella {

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

TEST(ScreenCursor, NoBusyCursorIsLeftOnQtsStack) {
  SetScreenCursor(kHourglassCursor);
  SetScreenCursor(kHourglassCursor);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  SetScreenCursor(kDefaultCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one default ends every busy setting";
}

}  // namespace orvella
