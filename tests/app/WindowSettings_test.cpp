// The settings as the window keeps them, on either toolkit: "Spara" stores the
// fields of the Inställning page and its FTPS box, the auto-start box stores
// itself on every click.
#include "WindowTestSupport.h"

namespace orvella {

TEST_F(WindowTest, SparaStoresTrimmedTextsAndLeavesTheFieldsAsTheyAre) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(2);
  DoubleClick(w.edServerFTP, {10, 5});
  w.edServerFTP->setText("  ftp.example.se\t");
  w.edSokvagFTP->setText(" /foretag/kvalda ");  // still locked: saved all the same
  w.edSokvagBackup->setText("/srv/säkerhet ");
  Click(w.btSpara);

  EXPECT_TRUE(boxes.empty()) << "nothing is shown on success";
  EXPECT_EQ(stored(kServerFtpKey), "ftp.example.se");
  EXPECT_EQ(stored(kSokvagFtpKey), "/foretag/kvalda");
  EXPECT_EQ(stored(kSokvagBackupKey), "/srv/säkerhet");
  EXPECT_EQ(stored(kStartKey), "(no value)") << "Spara does not write the auto-start flag";
  EXPECT_EQ(w.edServerFTP->text(), "  ftp.example.se\t");
  EXPECT_EQ(w.edSokvagFTP->text(), " /foretag/kvalda ");
  EXPECT_FALSE(w.edServerFTP->isReadOnly());
  EXPECT_TRUE(w.edSokvagFTP->isReadOnly());
  EXPECT_EQ(w.edSokvagFTP->color(), 15527920u);

  // The next start shows the stored texts.
  window.reset();
  TfmUppgradering& again = open();
  EXPECT_EQ(again.edServerFTP->text(), "ftp.example.se");
  EXPECT_EQ(again.edSokvagBackup->text(), "/srv/säkerhet");
}

// The FTPS box is a setting of its page: off on a first start, stored by
// "Spara" with the fields, not by a click.
TEST_F(WindowTest, TheFtpsBoxIsOffAtFirstAndStoredBySpara) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(2);
  EXPECT_FALSE(w.cbFTPS->isChecked());
  ClickMouse(w.cbFTPS, TMouseButton::Left, {6, w.cbFTPS->height() / 2});
  ASSERT_TRUE(w.cbFTPS->isChecked());
  EXPECT_EQ(stored(kFtpsKey), "(no value)") << "a click alone stores nothing";
  Click(w.btSpara);
  EXPECT_EQ(stored(kFtpsKey), "True");

  window.reset();
  TfmUppgradering& again = open();
  EXPECT_TRUE(again.cbFTPS->isChecked());
  again.cbFTPS->setChecked(false);
  Click(again.btSpara);
  EXPECT_EQ(stored(kFtpsKey), "False");
}

TEST_F(WindowTest, TheAutoStartFlagIsStoredOnEveryClick) {
  TfmUppgradering& w = open();
  ASSERT_TRUE(w.cbStarta->isChecked());
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});
  EXPECT_FALSE(w.cbStarta->isChecked());
  EXPECT_EQ(stored(kStartKey), "False");
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});
  EXPECT_EQ(stored(kStartKey), "True");
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});

  // Closed without Spara: the next start finds the box unticked.
  window.reset();
  EXPECT_FALSE(open().cbStarta->isChecked());
  EXPECT_EQ(stored(kStartKey), "False") << "loading does not write the flag back";
}

}  // namespace orvella
