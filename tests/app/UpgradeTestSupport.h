// What the tests of "Uppgradera" share: the window pointed at a real FTP
// server's folder "/foretag/kvalda", and the texts it reports.
#pragma once

#include "OperationsTestSupport.h"

#include "tests/platform/FaultyFiles.h"
#include "tests/support/FtpTestServer.h"

namespace orvella {

// A tiny Windows program as the upgrade's check sees one: `firstLine`
// (beginning with "MZ", without NUL bytes, shorter than 0x3C bytes), blanks up
// to 0x3C, the header's offset 0x40 there, the "PE\0\0" signature at 0x40,
// then `rest`. A first line of shell commands ending with "exit 0" and a line
// break makes a file that runs as a script on Linux too.
inline std::string windowsProgram(const std::string& firstLine, const std::string& rest = "") {
  std::string bytes = firstLine;
  bytes.resize(0x3C, ' ');
  bytes += std::string("\x40\0\0\0", 4);
  bytes += std::string("PE\0\0", 4);
  return bytes + rest;
}

inline const std::string kOldProgram = windowsProgram("MZ old program\n");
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

  // Outlives the window, which may use it (SetFileSystem).
  FaultyFiles files;
};

}  // namespace orvella
