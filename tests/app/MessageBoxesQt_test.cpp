// The window's message boxes as Qt shows them: the lines of a text, and
// the buttons of a question.
#include "WindowTestSupport.h"

#include "controls/QtAccess.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace orvella {

// "Testa" in the real message box: its first message stands on two lines.
TEST_F(WindowTest, TheTestMessageShowsItsTwoSentencesOnTwoLines) {
  TfmUppgradering& w = open();
  w.edServerFTP->setText("127.0.0.1:1");  // refused at once: a second box follows
  SetMessagePresenter({});
  struct Shown {
    QString text;
    int labelHeight;
    int lineSpacing;
  };
  std::vector<Shown> shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    shown.push_back({label->text(), label->sizeHint().height(), label->fontMetrics().lineSpacing()});
    box->done(0);
  });
  closer.start(20);
  Click(w.btTest);
  closer.stop();

  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown[0].text.split('\n'),
            QStringList({"Test av kommunikation med FTP-servern.", QString::fromUtf8("Tryck Ok och vänta några sekunder")}));
  EXPECT_GE(shown[0].labelHeight, 2 * shown[0].lineSpacing) << "two lines tall";
}

// The real box of a question offers the buttons asked for and returns the
// one pressed.
class RealQuestionBox : public WindowTest, public ::testing::WithParamInterface<TMessageButton> {};

TEST_P(RealQuestionBox, ReturnsTheButtonPressed) {
  SetMessagePresenter({});
  const TMessageButtons offered{TMessageButton::Abort, TMessageButton::Retry, TMessageButton::Ignore};
  const QMessageBox::StandardButton press = GetParam() == TMessageButton::Abort   ? QMessageBox::Abort
                                            : GetParam() == TMessageButton::Retry ? QMessageBox::Retry
                                                                                   : QMessageBox::Ignore;
  int buttonsShown = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    buttonsShown = int(box->buttons().size());
    icon = box->icon();
    box->button(press)->click();
  });
  presser.start(20);
  const TMessageButton answer = ShowMessageBox(TMessageIcon::Question, kApplicationTitle, "File locked", offered);
  presser.stop();
  EXPECT_EQ(answer, GetParam());
  EXPECT_EQ(buttonsShown, 3);
  EXPECT_EQ(icon, QMessageBox::Question);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RealQuestionBox,
                         ::testing::Values(TMessageButton::Abort, TMessageButton::Retry, TMessageButton::Ignore));

}  // namespace orvella
