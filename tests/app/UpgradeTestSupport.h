// What the tests of "Uppgradera" share: the window pointed at a real FTP
// server's folder "/foretag/kvalda", and the texts it reports.
#pragma once

#include "OperationsTestSupport.h"

#include "tests/support/FtpTestServer.h"

inline const std::string kOldProgram = "old program\n";
inline const std::string kDone = "Uppgradering av Orvella är klar!";
inline const std::string kFailed = "Uppgradering misslyckades. Kontrollera inställningarna!";

class UpgradeTest : public OperationsTest {
 protected:
  // Opens the window pointed at `server` and its folder "/foretag/kvalda".
  TfmUppgradering& openFor(const FtpTestServer& server, bool autoStart = false) {
    TfmUppgradering& w = open();
    w.edServerFTP->setText("127.0.0.1:" + std::to_string(server.port()));
    w.edSokvagFTP->setText("/foretag/kvalda");
    w.cbStarta->setChecked(autoStart);
    return w;
  }
  static fs::path remote(const FtpTestServer& server, const std::string& name) {
    return fs::path(server.home()) / "foretag" / "kvalda" / name;
  }
  std::string datedCopy() const { return "Orvella2_" + todaysStamp() + ".exe"; }
};
