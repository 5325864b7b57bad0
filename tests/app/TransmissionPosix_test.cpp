// "Sänd databas" on Linux: closing the window while an upload hangs ends it
// at once, counted by what the process holds in /proc; closing it in the
// middle of an upload to a server that still answers leaves no truncated
// archive there under the day's name.
#include "ProcessCountsPosix.h"
#include "TransmissionTestSupport.h"

#include <csignal>

namespace orvella {

namespace {

// Closing the window while an upload hangs (the server has stopped
// answering) ends it at once: the upload is broken off, its sockets closed
// and its thread gone.
struct HangingUploadCase {
  const char* name;
  bool duringTheTransfer;  // else before the server's greeting
  bool serverAnswers;      // the server takes the upload slowly instead of stopping
};

void PrintTo(const HangingUploadCase& c, std::ostream* out) { *out << c.name; }

class ClosingDuringAnUpload : public TransmissionTest, public ::testing::WithParamInterface<HangingUploadCase> {};

TEST_P(ClosingDuringAnUpload, BreaksItOffAndLeavesNoThreadNorSocket) {
  // During the transfer the server stops itself after its first megabyte, so
  // the upload cannot end before the test looks.
  FtpTestServer::Options options;
  if (GetParam().serverAnswers) options.extraArguments = {"--upload-rate", std::to_string(1 << 20)};
  else if (GetParam().duringTheTransfer)
    options.extraArguments = {"--freeze-uploads-after", std::to_string(1 << 20)};
  FtpTestServer server(options);
  fs::create_directories(fs::path(server.home()) / "foretag");
  const fs::path remoteArchive = fs::path(server.home()) / "foretag" / archiveName();
  // Far more than the socket buffers hold, and not compressible.
  writeFile(backupDir / backupName(), randomBytes(GetParam().duringTheTransfer ? 24 << 20 : 1024, 7));
  TfmUppgradering& w = openFor(server.port());
  const int threadsBefore = threadCount();
  const int socketsBefore = socketCount();
  if (!GetParam().duringTheTransfer) ::kill(server.pid(), SIGSTOP);

  Click(w.btExternkopia);
  if (GetParam().duringTheTransfer) {
    ASSERT_TRUE(waitUntil([&] { return fs::exists(remoteArchive) && fs::file_size(remoteArchive) > 0; }));
  }
  waitUntil([] { return false; }, std::chrono::seconds(1));
  ASSERT_FALSE(w.btExternkopia->isEnabled()) << "still sending";
  EXPECT_GT(threadCount(), threadsBefore);

  const auto took = closeWindow(window, [&] { ::kill(server.pid(), SIGCONT); });
  ::kill(server.pid(), SIGCONT);
  EXPECT_LT(took, std::chrono::seconds(10)) << "closing waited for the server";
  EXPECT_EQ(threadCount(), threadsBefore) << "the worker is gone";
  EXPECT_EQ(socketCount(), socketsBefore) << "its sockets are closed";
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  // A server that answers is told that the transfer is off, and the part it
  // received is removed before the worker ends.
  if (GetParam().serverAnswers) {
    EXPECT_FALSE(fs::exists(remoteArchive)) << "a truncated archive stays on the server";
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingDuringAnUpload,
                         ::testing::Values(HangingUploadCase{"BeforeTheGreeting", false, false},
                                           HangingUploadCase{"DuringTheTransfer", true, false},
                                           HangingUploadCase{"DuringTheTransferToAServerThatAnswers", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella
