// Linux only: the names are Linux file names, and every entry is read back
// by the Linux readers.
// Names found on disk are names, never paths to re-read: a file whose name
// holds a trailing "." or bytes that are not UTF-8 is archived as itself with
// its own bytes, one whose name an extracting program could follow outside
// its target ("\", "..", ":") is refused through the failure question, and a
// file outside the base folder that such a name seems to point at is never
// touched; nor is one that a link in the tree points at.
#include <gtest/gtest.h>

#include <set>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

// The real file system, noting every path the archiver touches.
class RecordingFiles : public FileSystem {
 public:
  std::vector<std::string> touched;

  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    return real.CreateFile(note(path), error);
  }
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    return real.OpenRead(note(path), error);
  }
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& d, const std::string& p, std::string& path,
                                             int& error) override {
    return real.CreateTempFile(note(d), p, path, error);
  }
  bool DeleteFile(const std::string& path) override { return real.DeleteFile(note(path)); }
  std::vector<FoundFile> List(const std::string& d, const std::string& p) override { return real.List(note(d), p); }
  std::optional<FoundFile> Find(const std::string& path) override { return real.Find(note(path)); }
  std::optional<DosDateTime> LastWriteTime(const std::string& path) override {
    return real.LastWriteTime(note(path));
  }
  bool SameFile(const std::string& a, const std::string& b) override { return real.SameFile(note(a), note(b)); }
  std::string CurrentDirectory() override { return real.CurrentDirectory(); }

 private:
  const std::string& note(const std::string& path) {
    touched.push_back(path);
    return path;
  }
  FileSystem& real = SystemFileSystem();
};

class ListedNames : public ScratchTest {};

TEST_F(ListedNames, AreArchivedAsThemselvesWithTheirOwnBytes) {
  // The base folder two levels down, so that "..\..\outside" read as a
  // Windows path would lead to the sentinel beside it.
  const fs::path folder = root / "a" / "b";
  const fs::path sentinel = root / "outside" / "secret.gbk";
  writeFile(sentinel, "SENTINEL: never to be read");
  struct File {
    std::string name;     // bytes on disk
    std::string stored;   // the entry's name as Python's zipfile reads it; "" when refused
    std::string content;
  };
  const std::vector<File> files = {
      {"..\\..\\outside\\secret.gbk", "", "listed, not the sentinel"},
      {"report.", "report.", "with a trailing dot"},
      {"report", "report", "without one"},
      {"c:notes.gbk", "", "colon"},
      {"\xE5ngest.gbk", "\xC3\xA5ngest.gbk", "a Latin-1 byte, read as Windows-1252"},  // stored 0x86 in code page 850
      {"st*r?.gbk", "st*r?.gbk", "wildcards in a listed name"},
      {"dag1.zip", "dag1.zip", "matches the archive's name as a mask"},
  };
  for (const File& f : files) writeFile(folder / f.name, f.content);
  writeFile(folder / "under\\sub" / "x.gbk", "a folder with a backslash");
  // A link in the tree is followed inside the base folder only.
  fs::create_symlink(sentinel, folder / "link-out.gbk");
  fs::create_symlink(folder / "report", folder / "link-in.gbk");

  // The archive's own path holds "?": it must not work as a mask.
  const fs::path archive = folder / "dag?.zip";
  RecordingFiles recording;
  ScriptedPrompt prompt;
  prompt.answers.assign(4, TZipFailureAnswer::Ignore);
  TZipArchiver zip;
  zip.SetFileSystem(&recording);
  zip.SetFailurePrompt(&prompt);
  zip.SetFileName(archive.string());
  zip.Open(fmCreate);
  zip.SetBaseDir(folder.string());
  zip.AddMatching(std::string("*"));
  zip.Close();

  for (const std::string& path : recording.touched) {
    EXPECT_EQ(path.find((root / "outside").string()), std::string::npos) << "touched " << path;
  }
  // Refused, each with the reason, and without Retry: the folder with a
  // backslash, the file in it, the names with backslashes and a colon.
  ASSERT_EQ(prompt.texts.size(), 4u);
  for (size_t i = 0; i < prompt.texts.size(); ++i) {
    EXPECT_NE(prompt.texts[i].find("its name in the archive would hold a "), std::string::npos) << prompt.texts[i];
    EXPECT_NE(prompt.texts[i].find("Native error: 00068"), std::string::npos) << prompt.texts[i];
    EXPECT_FALSE(prompt.retryAllowed[i]);
  }
  std::map<std::string, std::string> expected;
  for (const File& f : files) {
    if (!f.stored.empty()) expected[f.stored] = f.content;
  }
  expected["link-in.gbk"] = "without one";
  const ParsedArchive parsed = parse(readFile(archive));
  for (const ParsedEntry& e : parsed.entries) expectHeadersAgree(e);
  EXPECT_EQ(digest(extracted(archive, root / "out")), digest(expected));
  // The Latin-1 byte is stored as its code page 850 byte, without the UTF-8 flag.
  std::set<std::string> rawNames;
  for (const ParsedEntry& e : parsed.entries) {
    rawNames.insert(e.name);
    if (e.name == "\x86ngest.gbk") {
      EXPECT_EQ(e.flags(), 0);
    }
  }
  EXPECT_EQ(rawNames.count("\x86ngest.gbk"), 1u);
  const CommandResult python = run("/usr/bin/python3 -m zipfile -t " + quoted(archive));
  EXPECT_EQ(python.status, 0) << python.output;
  const CommandResult sevenZip = run("7z t -spd " + quoted(archive));  // -spd: the name is no wildcard
  EXPECT_EQ(sevenZip.status, 0) << sevenZip.output;
}

TEST_F(ListedNames, ACallersMaskStillNamesAFileOutsideTheBaseFolder) {
  // Only a mask can reach outside the base folder; the name then stored is
  // the full path (no "../" steps in an archive).
  writeFile(root / "beside" / "x.gbk", "beside");
  TZipArchiver zip;
  zip.SetFileName((base / "Archive" / "a.zip").string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.AddMatching(std::string("../beside/x.gbk"));
  zip.Close();
  const std::string stored = (root / "beside" / "x.gbk").string().substr(1);
  EXPECT_EQ(digest(extracted(base / "Archive" / "a.zip", root / "out")), digest({{stored, "beside"}}));
}

}  // namespace

}  // namespace orvella
