// What the tests of "Sänd databas" share: the window pointed at a real FTP
// server and a backup folder of the test's own, on the database page.
#pragma once

#include "OperationsTestSupport.h"

#include "tests/support/FtpTestServer.h"

namespace orvella {

inline const std::string kSent = "Databasen är kopierad och sänd till mottagaren";
inline const std::string kNotSent = "Fel har uppstått! Databasen kunde inte sändas";
inline const std::string kNotCompressed = "Fel har uppstått! Databasen kunde inte komprimeras";

class TransmissionTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    backupDir = workDir / "backup";
    fs::create_directories(backupDir / "Archive");
  }

  TfmUppgradering& openFor(int port, const std::string& directory = "/foretag") {
    TfmUppgradering& w = open();
    w.edServerFTP->setText("127.0.0.1:" + std::to_string(port));
    w.edSokvagFTP->setText(directory);
    w.edSokvagBackup->setText(backupDir.string());
    w.pcUppgradering->setCurrentIndex(1);
    settle();
    return w;
  }

  // Clicks "Sänd databas" and waits for the window to leave its sending state.
  void send(TfmUppgradering& w) {
    Click(w.btExternkopia);
    ASSERT_TRUE(waitUntil([&] { return w.btExternkopia->isEnabled(); }));
  }

  static void expectIdleWith(TfmUppgradering& w, const std::string& text, TColorValue lamp) {
    EXPECT_EQ(w.edKompText->text(), text);
    EXPECT_EQ(w.shStatus->color(), lamp);
    EXPECT_TRUE(w.btInternkopia->isEnabled());
    EXPECT_TRUE(w.btExternkopia->isEnabled());
    EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  }

  std::string backupName() const { return "Orvella_" + todaysStamp() + ".gbk"; }
  std::string archiveName() const { return "Orvella_" + todaysStamp() + ".zip"; }
  fs::path localArchive() const { return backupDir / "Archive" / archiveName(); }

  fs::path backupDir;
};

}  // namespace orvella
