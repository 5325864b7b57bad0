// The per-user registry store as a file: what every store keeps (the shared
// suite), how keys and typed values stand in the file, refused writes, the
// file that other programs share, and a malformed file that is reported and
// left alone.
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "tests/platform/RegistryStoreContract.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvella {

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

class RegistryStore : public ::testing::Test {
 protected:
  // mkdtemp makes a fresh private folder; the store's orvella folder inside it is left unmade, so
  // the store must create it when it first writes.
  void SetUp() override {
    char pattern[] = "/tmp/orv-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    store = dir / "orvella" / "registry.reg";
  }
  // remove_all also takes away the links and lock files the tests leave.
  void TearDown() override {
    fs::remove_all(dir);
  }
  fs::path dir;
  fs::path store;
};

std::string messageOf(const std::function<void()>& action) { return RegistryErrorOf(action); }

// The file store in a private folder, for the suite every store passes.
class FileStore {
 public:
  // The store the shared contract suite drives: its file lies in a folder the TemporaryFolder
  // member owns and removes with the object.
  std::string Path() const { return (FFolder.path() / "orvella" / "registry.reg").string(); }
  // A file holding only the header counts as a store with no keys.
  void RemoveEveryKey() { writeFile(Path(), "REGEDIT4\n\n"); }
  // A text without its terminating zero stands in the file as its bytes.
  static std::vector<TRegistryRoundTrip> OwnRoundTrips() { return {{"TextWithoutTerminator", {TRegistryValueKind::String, "ab"}}}; }

 private:
  testfiles::TemporaryFolder FFolder{"orv-registry"};
};

}  // namespace

// Runs every test of the shared RegistryContract suite against the file store.
INSTANTIATE_TYPED_TEST_SUITE_P(FileStore, RegistryContract, FileStore);

TEST_F(RegistryStore, AKeyMadeOnOpenStandsInAFileOfTheOwnersOwn) {
  TRegistry reg(store.string());
  // Leading and trailing backslashes and a non-ASCII component are accepted as written.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", false));
  EXPECT_FALSE(fs::exists(store)) << "a failed open without create writes nothing";

  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", true));
  // The file starts with the REGEDIT4 header and a blank line; each key is a section under
  // HKEY_CURRENT_USER with the trailing backslash dropped, followed by a blank line even when it
  // holds no values.
  EXPECT_EQ(readFile(store), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvella\\Företag 1\\Uppgradering\\Start]\n\n");
  // The file is readable and writable by its owner only (0600).
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

struct TypedCase {
  const char* label;
  TRegValue value;
  const char* line;  // how the value stands in the file
};

class RegistryTypedValues : public RegistryStore, public ::testing::WithParamInterface<TypedCase> {};

// How each type stands in the file; that each reads back as written is the
// shared suite's.
TEST_P(RegistryTypedValues, StandInTheFileAsARegistryExportHasThem) {
  const TypedCase& c = GetParam();
  TRegistry reg(store.string());
  ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\", true));
  reg.WriteValue("v", c.value);
  // Only the line's presence is checked, with a newline after it, so its position in the file does
  // not matter.
  EXPECT_NE(readFile(store).find(std::string("\"v\"=") + c.line + "\n"), std::string::npos) << readFile(store);
}

// A text with its terminating zero is written quoted, without the zero, with backslash and quote
// escaped; a text holding a newline or lacking the zero falls back to hex(1) bytes. DWord bytes
// are read little-endian, so 2a 00 00 80 is written 8000002a, and a kind without a name of its own
// is written hex(n) with n in hex, 11 as hex(b).
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegistryTypedValues,
    ::testing::Values(
        TypedCase{"Text", {TRegistryValueKind::String, std::string("ftp.example.se \0", 16)}, "\"ftp.example.se \""},
        TypedCase{"TextWithEscapes", {TRegistryValueKind::String, std::string("C:\\Program Files\\\"Orvella\"\0", 27)},
                  "\"C:\\\\Program Files\\\\\\\"Orvella\\\"\""},
        TypedCase{"SwedishText", {TRegistryValueKind::String, std::string("Sökväg åäö\0", 16)}, "\"Sökväg åäö\""},
        TypedCase{"EmptyText", {TRegistryValueKind::String, std::string("\0", 1)}, "\"\""},
        TypedCase{"TextWithNewLine", {TRegistryValueKind::String, std::string("a\nb\0", 4)}, "hex(1):61,0a,62,00"},
        TypedCase{"TextWithoutTerminator", {TRegistryValueKind::String, "ab"}, "hex(1):61,62"},
        TypedCase{"ExpandText", {TRegistryValueKind::ExpandString, std::string("%HOME%\0", 7)}, "hex(2):25,48,4f,4d,45,25,00"},
        TypedCase{"Dword", {TRegistryValueKind::DWord, std::string("\x2a\0\0\x80", 4)}, "dword:8000002a"},
        TypedCase{"Binary", {TRegistryValueKind::Binary, std::string("\x01\xff\0", 3)}, "hex:01,ff,00"},
        TypedCase{"EmptyBinary", {TRegistryValueKind::Binary, ""}, "hex:"},
        TypedCase{"MultiText", {TRegistryValueKind::MultiString, std::string("a\0b\0\0", 5)}, "hex(7):61,00,62,00,00"},
        TypedCase{"OtherType", {TRegistryValueKind(11), std::string(8, '\x07')}, "hex(b):07,07,07,07,07,07,07,07"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryStore, RefusedWritesSayFailedToSetDataAndChangeNothing) {
  TRegistry reg(store.string());
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
  reg.WriteString("1", "kept");
  const std::string before = readFile(store);

  // A store that cannot be changed (its lock cannot be taken; modes would
  // not stop root): creating a key fails and closes the current one, writing
  // fails, and the file stays as it was.
  fs::remove(store.string() + ".lock");
  // A folder in the lock file's place makes the lock impossible to take.
  fs::create_directory(store.string() + ".lock");
  // Creating a new key needs a write, so it fails, and key A is no longer current.
  EXPECT_FALSE(reg.OpenKey("\\Software\\B", true));
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(messageOf([&] { reg.WriteString("1", "lost"); }), "Failed to set data for '1'");
  // Key A already exists, so it opens without the lock; only the write that follows fails.
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", true)) << "an existing key opens without writing";
  EXPECT_EQ(messageOf([&] { reg.WriteString("1", "changed"); }), "Failed to set data for '1'");
  // Reading still sees the first value, and the file's bytes are unchanged.
  EXPECT_EQ(reg.ReadString("1"), "kept");
  EXPECT_EQ(readFile(store), before);
}

struct MalformedCase {
  const char* label;
  const char* content;
  int line;
};

class RegistryMalformed : public RegistryStore, public ::testing::WithParamInterface<MalformedCase> {};

// The prefix is checked with rfind at 0, so only the start of the message is fixed; lines count
// from 1 in the file as written.
TEST_P(RegistryMalformed, IsReportedWithItsLineAndNeverOverwritten) {
  writeFile(store, GetParam().content);
  const std::string expected = "The registry store '" + store.string() + "' is malformed at line " +
                               std::to_string(GetParam().line) + ":";
  TRegistry reg(store.string());
  // Opening with and without create both report the fault; neither may rewrite the file or leave a
  // file named the store's path plus .XXXXXX.
  EXPECT_EQ(messageOf([&] { reg.OpenKey("\\Software\\New", true); }).rfind(expected, 0), 0u);
  EXPECT_EQ(messageOf([&] { reg.OpenKey("\\Software\\Old", false); }).rfind(expected, 0), 0u);
  EXPECT_EQ(readFile(store), GetParam().content);
  EXPECT_FALSE(fs::exists(store.string() + ".XXXXXX"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryMalformed,
    ::testing::Values(
        MalformedCase{"ValueBeforeKey", "REGEDIT4\n\n\"1\"=\"x\"\n", 3},
        MalformedCase{"UnclosedKey", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old\n", 2},
        MalformedCase{"UnclosedText", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=\"x\n", 3},
        MalformedCase{"UnknownEscape", "[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=\"C:\\Temp\"\n", 2},
        MalformedCase{"BadDword", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=dword:12345678a\n", 4},
        MalformedCase{"BadHexByte", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=hex:01,2g\n", 3},
        MalformedCase{"HexContinuedPastEnd", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=hex:01,\\\n", 3},
        MalformedCase{"Deletion", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=-\n", 3},
        MalformedCase{"Garbage", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=\"x\"\nrandom words\n", 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryStore, ReadsAFileWrittenByAnotherProgram) {
  // CRLF line ends, comments, blank lines, a default value, continued hex
  // data and UTF-16 texts as a Unicode export has them.
  writeFile(store,
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "; written by hand\r\n"
            "[HKEY_CURRENT_USER\\Software\\Orvella\\Företag 1]\r\n"
            "\"SokvagDatabas\"=\"server:C:\\\\Data\\\\orvella.fdb\"\r\n"
            "@=\"default\"\r\n"
            "\"Expand\"=hex(2):25,00,48,00,\\\r\n"
            "  4f,00,4d,00,45,00,25,00,00,00\r\n"
            "\"Bytes\" = hex:0a,0B\r\n");
  // The UTF-8 byte order mark, the version 5 header, CRLF ends, a comment, spaces around =,
  // upper-case hex digits and a backslash-continued hex line all parse; @ is the default value,
  // read back under the empty name.
  TRegistry reg(store.string());
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\", true));
  EXPECT_EQ(reg.ReadString("SokvagDatabas"), "server:C:\\Data\\orvella.fdb");
  EXPECT_EQ(reg.ReadString(""), "default");
  // The hex(2) data is UTF-16LE ending in a two-byte zero; ReadString returns it as the text
  // %HOME%.
  EXPECT_EQ(reg.ReadString("Expand"), "%HOME%");
  EXPECT_EQ(reg.ReadValue("Bytes")->Data, "\x0a\x0b");

  // A write keeps every other value of the file.
  reg.WriteString("Ny", "värde");
  // A fresh TRegistry reads the rewritten file, so the checks see what was written, not what one
  // object holds.
  TRegistry again(store.string());
  ASSERT_TRUE(again.OpenKey("\\Software\\Orvella\\Företag 1", false));
  EXPECT_EQ(again.ReadString("SokvagDatabas"), "server:C:\\Data\\orvella.fdb");
  EXPECT_EQ(again.ReadString("Expand"), "%HOME%");
  EXPECT_EQ(again.ReadString("Ny"), "värde");
  EXPECT_EQ(again.ReadValue("Bytes")->Data, "\x0a\x0b");
}

TEST_F(RegistryStore, AKeyWrittenInTwoSectionsIsOneKeyAndKeepsEveryValue) {
  // Another program appended a second section for a key instead of adding to
  // the first; the second's values count, a later line for a value wins.
  writeFile(store,
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\Orvella\\Företag 1]\n"
            "\"SokvagDatabas\"=\"old:/first.fdb\"\n"
            "\"Kept\"=\"first\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\n"
            "\"x\"=\"y\"\n\n"
            "[hkey_current_user\\software\\orvella\\företag 1]\n"
            "\"SokvagDatabas\"=\"srv:/second.fdb\"\n"
            "\"Added\"=\"second\"\n");
  // Section names compare without regard to case, also for ö; the values of both sections merge
  // and the later line for the same name wins.
  TRegistry reg(store.string());
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\", false));
  EXPECT_EQ(reg.ReadString("SokvagDatabas"), "srv:/second.fdb");
  EXPECT_EQ(reg.ReadString("Kept"), "first");
  EXPECT_EQ(reg.ReadString("Added"), "second");

  // The next write keeps them all, in one section.
  reg.WriteString("New", "third");
  const std::string written = readFile(store);
  // The lower-case header is gone after the write, so the two sections were written back as one.
  EXPECT_EQ(written.find("[hkey_current_user"), std::string::npos) << written;
  TRegistry again(store.string());
  ASSERT_TRUE(again.OpenKey("\\Software\\Orvella\\Företag 1", false));
  EXPECT_EQ(again.ReadString("SokvagDatabas"), "srv:/second.fdb");
  EXPECT_EQ(again.ReadString("Kept"), "first");
  EXPECT_EQ(again.ReadString("Added"), "second");
  EXPECT_EQ(again.ReadString("New"), "third");
  // The unrelated key between the two sections survives the rewrite.
  ASSERT_TRUE(again.OpenKey("\\Software\\Other", false));
  EXPECT_EQ(again.ReadString("x"), "y");
}

// One way the store path can be a symbolic link: the link's text, where the chain ends below the
// test folder, whether that file exists yet, and whether a second link lies on the way.
struct LinkCase {
  const char* label;
  const char* target;   // the link's text
  const char* actual;   // where that leads, below the test folder
  bool targetExists;
  bool viaSecondLink = false;  // dotfiles/second-link.reg -> registry.reg on the way
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.label; }

class RegistryLinkedStore : public RegistryStore, public ::testing::WithParamInterface<LinkCase> {};

// In every case the store path is a link and the write must reach the file at the chain's end; in
// InTheSameFolder the link and its target share one folder, which the closing scan of both folders
// covers.
TEST_P(RegistryLinkedStore, IsWrittenThroughToItsTargetAndStaysALink) {
  const LinkCase& c = GetParam();
  const fs::path actual = dir / c.actual;
  fs::create_directories(actual.parent_path());
  if (c.targetExists) writeFile(actual, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Old]\n\"1\"=\"kept\"\n");
  fs::create_directories(store.parent_path());
  // @DIR@ at the start stands for the test folder; substr(5) drops those five characters, giving
  // an absolute link.
  const std::string linkText = std::string(c.target).find("@DIR@") == 0
                                   ? dir.string() + std::string(c.target).substr(5)
                                   : std::string(c.target);
  fs::create_symlink(linkText, store);
  // The second link's text is relative, so it resolves inside dotfiles, to dotfiles/registry.reg.
  if (c.viaSecondLink) fs::create_symlink("registry.reg", dir / "dotfiles" / "second-link.reg");

  TRegistry reg(store.string());
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", true));
  reg.WriteString("1", "False");

  // The link must stay a link with the same text, and the target, new or old, ends up 0600 holding
  // the new value beside any old one.
  ASSERT_TRUE(fs::is_symlink(store)) << "the link was replaced by a plain file";
  EXPECT_EQ(fs::read_symlink(store).string(), linkText);
  EXPECT_EQ(fs::status(actual).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  TRegistry again(actual.string());
  ASSERT_TRUE(again.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start", false));
  EXPECT_EQ(again.ReadString("1"), "False");
  if (c.targetExists) {
    ASSERT_TRUE(again.OpenKey("\\Software\\Old", false));
    EXPECT_EQ(again.ReadString("1"), "kept");
  }
  // Nothing but the store's own files beside the link: no temporary left.
  for (const fs::path& folder : {store.parent_path(), actual.parent_path()})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.path().extension() == ".reg" || entry.path().extension() == ".lock") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Links, RegistryLinkedStore,
    ::testing::Values(LinkCase{"Absolute", "@DIR@/dotfiles/registry.reg", "dotfiles/registry.reg", true},
                      LinkCase{"Relative", "../dotfiles/registry.reg", "dotfiles/registry.reg", true},
                      LinkCase{"InTheSameFolder", "registry-real.reg", "orvella/registry-real.reg", true},
                      LinkCase{"ToAFileNotYetMade", "../dotfiles/new.reg", "dotfiles/new.reg", false},
                      LinkCase{"ThroughASecondLink", "../dotfiles/second-link.reg", "dotfiles/registry.reg", true,
                               true}),
    [](const auto& info) { return std::string(info.param.label); });

// Two threads, each with its own TRegistry, write 40 values under different keys at once; all 80
// survive only if each write takes in the other's changes rather than rewriting an older reading
// of the file.
TEST_F(RegistryStore, WritersAtTheSameTimeLoseNothing) {
  auto writer = [&](const std::string& key) {
    TRegistry reg(store.string());
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + key, true));
    for (int i = 0; i < 40; ++i) reg.WriteString(std::to_string(i), key + std::to_string(i));
  };
  std::thread first(writer, "First"), second(writer, "Second");
  first.join();
  second.join();
  TRegistry reg(store.string());
  for (const std::string key : {"First", "Second"}) {
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + key, false));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(reg.ReadString(std::to_string(i)), key + std::to_string(i));
  }
}

// An absolute XDG_CONFIG_HOME is used as the config folder, even with a space in it; a relative
// one is ignored like an unset one, falling back to HOME/.config.
TEST(RegistryStorePath, FollowsTheConfigFolder) {
  // The pointer getenv returns may not survive setenv, so the value is copied first.
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";

  ::setenv("XDG_CONFIG_HOME", "/tmp/some config", 1);
  EXPECT_EQ(RegistryStorePath(), "/tmp/some config/orvella/registry.reg");
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(RegistryStorePath(), home + "/.config/orvella/registry.reg");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryStorePath(), home + "/.config/orvella/registry.reg");

  // The value is restored only if there was one; when it was unset it stays unset from the
  // unsetenv above.
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

}  // namespace orvella
