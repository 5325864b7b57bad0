// The archiver's path rules, one table per rule and platform: mask
// resolution, full paths, stored names, the mask test and the reading of
// listed names. Under the POSIX rules "\", ":" and a trailing "." are
// characters of a name; under the Windows rules they are what Windows makes
// of them.
#include "zip/ZipPathRules.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"

namespace orvella {

namespace {

using namespace zippath;

// Short aliases for the two rule sets keep each table row on one line; every row names which rules
// it is checked under.
const ZipPathRules& P = kPosixPathRules;
const ZipPathRules& W = kWindowsPathRules;

// Converting to UTF-8 before comparing makes a failed EXPECT_EQ print readable text instead of
// UTF-16 code units.
std::string show(const std::u16string& text) { return Utf16ToUtf8(text); }

// NativePathRules must pick the Windows rules exactly when the build targets _WIN32, and the POSIX
// rules otherwise.
TEST(ZipPathRules, TheNativeRulesAreThePlatformsOwn) {
#ifdef _WIN32
  EXPECT_TRUE(NativePathRules().Windows);
#else
  EXPECT_FALSE(NativePathRules().Windows);
#endif
}

// One row: the rules, the mask, the folder it is resolved against, the path expected back and
// whether ResolveMask reports it as relative.
struct MaskCase {
  const ZipPathRules* rules;
  std::u16string mask, directory, resolved;
  bool relative;
};

// Under POSIX "./x.gbk" is joined to /b yet reported not relative, while "../x.gbk" comes back
// unchanged; "\" and ":" are plain characters, so ".\x.gbk" and "c:notes.gbk" are joined verbatim
// and stay relative. Under Windows "c:notes.gbk" is left as it is, a rooted "\x.gbk" or "/x.gbk"
// lands in C:\b, and "a/b" is joined with its "/" kept.
TEST(ZipPathRules, ResolveMask) {
  const MaskCase cases[] = {
      {&P, u"Orvella.gbk", u"/b", u"/b/Orvella.gbk", true},
      {&P, u"sub/*.gbk", u"/b", u"/b/sub/*.gbk", true},
      {&P, u"/etc/x.gbk", u"/b", u"/etc/x.gbk", false},
      {&P, u"./x.gbk", u"/b", u"/b/x.gbk", false},
      {&P, u"../x.gbk", u"/b", u"../x.gbk", false},
      {&P, u".\\x.gbk", u"/b", u"/b/.\\x.gbk", true},
      {&P, u"..\\x.gbk", u"/b", u"/b/..\\x.gbk", true},
      {&P, u"c:notes.gbk", u"/b", u"/b/c:notes.gbk", true},
      {&P, u"sub\\*.gbk", u"/b", u"/b/sub\\*.gbk", true},
      {&P, u"x", u"/", u"/x", true},
      {&W, u"x.gbk", u"C:\\b", u"C:\\b\\x.gbk", true},
      {&W, u"c:notes.gbk", u"C:\\b", u"c:notes.gbk", false},
      {&W, u"\\x.gbk", u"C:\\b", u"C:\\b\\x.gbk", false},
      {&W, u"/x.gbk", u"C:\\b", u"C:\\b\\x.gbk", false},
      {&W, u"\\", u"C:\\b", u"C:\\b", false},
      {&W, u"\\\\srv\\share\\x", u"C:\\b", u"\\\\srv\\share\\x", false},
      {&W, u".\\x", u"C:\\b", u"C:\\b\\x", false},
      {&W, u"..\\x", u"C:\\b", u"..\\x", false},
      {&W, u"a/b", u"C:\\b", u"C:\\b\\a/b", true},
  };
  // Both the resolved path and the relative flag are checked for every row; the message names the
  // mask and the rule set.
  for (const MaskCase& c : cases) {
    const ResolvedMask r = ResolveMask(c.mask, c.directory, *c.rules);
    EXPECT_EQ(show(r.Path), show(c.resolved)) << show(c.mask) << (c.rules->Windows ? " (Windows)" : " (POSIX)");
    EXPECT_EQ(r.Relative, c.relative) << show(c.mask);
  }
}

// One row: the rules, the path, the base it is made full against, and the normalised result.
struct PathCase {
  const ZipPathRules* rules;
  std::u16string path, base, expected;
};

// ".." steps are applied and can't climb above the root: ".." against "/" gives "/". Doubled
// separators, "." steps and a trailing separator are dropped. Under POSIX a backslash name stays
// one step under the base. Under Windows "c:x" against C:\z gives C:\z\x on the same drive, but
// "d:x" gives d:\x.
TEST(ZipPathRules, FullPath) {
  const PathCase cases[] = {
      {&P, u"x", u"/b", u"/b/x"},
      {&P, u"", u"/b", u"/b"},
      {&P, u"../x", u"/b/c", u"/b/x"},
      {&P, u"/a//b/./c/", u"/z", u"/a/b/c"},
      {&P, u"..", u"/", u"/"},
      {&P, u"..\\..\\outside\\secret.gbk", u"/b/c", u"/b/c/..\\..\\outside\\secret.gbk"},
      {&P, u"report.", u"/b", u"/b/report."},
      {&P, u"c:notes.gbk", u"/b", u"/b/c:notes.gbk"},
      {&W, u"x", u"C:\\b", u"C:\\b\\x"},
      {&W, u"..\\..\\y", u"C:\\b\\c", u"C:\\y"},
      {&W, u"/a\\b", u"C:\\z", u"C:\\a\\b"},
      {&W, u"d:\\q\\", u"C:\\z", u"d:\\q"},
      {&W, u"c:x", u"C:\\z", u"C:\\z\\x"},
      {&W, u"d:x", u"C:\\z", u"d:\\x"},
      {&W, u"\\\\srv\\share\\a\\..\\b", u"C:\\z", u"\\\\srv\\share\\b"},
      {&W, u"..", u"C:\\", u"C:\\"},
      {&W, u"x", u"\\\\srv\\share", u"\\\\srv\\share\\x"},
      // Found by fuzzing: a network path without its share kept a doubled separator.
      {&W, u"\\\\srv\\\\x", u"C:\\z", u"\\\\srv\\x"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(show(FullPath(c.path, c.base, *c.rules)), show(c.expected))
        << show(c.path) << " against " << show(c.base) << (c.rules->Windows ? " (Windows)" : " (POSIX)");
  }
}

// One row: the rules, the full path, the base folder, the store mode and the name expected in the
// archive.
struct StoredCase {
  const ZipPathRules* rules;
  std::u16string path, base;
  TZipStorePathMode mode;
  std::u16string expected;
};

// In relative mode the base is stripped only at a whole step: /bb/x against /b keeps "bb/x", the
// full path without its leading "/". POSIX compares case-sensitively (/B/x), Windows case-free
// (C:\B against c:\b). Under Windows a trailing dot is dropped, separators become "/", a path on
// another drive keeps only "x", and \\srv\share\x becomes "share/x".
TEST(ZipPathRules, StoredName) {
  const StoredCase cases[] = {
      {&P, u"/b/Orvella.gbk", u"/b", spRelativePath, u"Orvella.gbk"},
      {&P, u"/b/sub/x.gbk", u"/b", spRelativePath, u"sub/x.gbk"},
      {&P, u"/b/report.", u"/b", spRelativePath, u"report."},
      {&P, u"/b/c:notes.gbk", u"/b", spRelativePath, u"c:notes.gbk"},
      {&P, u"/b/..\\..\\outside\\secret.gbk", u"/b", spRelativePath, u"..\\..\\outside\\secret.gbk"},
      {&P, u"/b/sub/", u"/b", spRelativePath, u"sub"},
      {&P, u"/B/x", u"/b", spRelativePath, u"B/x"},  // another folder: the full path
      {&P, u"/bb/x", u"/b", spRelativePath, u"bb/x"},
      {&P, u"/other/x", u"/b", spRelativePath, u"other/x"},
      {&P, u"/b/x", u"/", spRelativePath, u"b/x"},
      {&P, u"/b/x", u"/b/", spRelativePath, u"x"},
      {&P, u"/b/sub/x", u"/b", spNoPath, u"x"},
      {&P, u"/b/x", u"/b", spFullPath, u"b/x"},
      {&P, u"/b/x", u"/b", spFullPathWithDrive, u"/b/x"},
      {&W, u"C:\\b\\report.", u"C:\\b", spRelativePath, u"report"},
      {&W, u"C:\\B\\Sub\\x.gbk", u"c:\\b", spRelativePath, u"Sub/x.gbk"},
      {&W, u"C:\\b\\sub\\", u"C:\\b", spRelativePath, u"sub"},
      {&W, u"D:\\x", u"C:\\b", spRelativePath, u"x"},
      {&W, u"\\\\srv\\share\\x", u"C:\\b", spRelativePath, u"share/x"},
      {&W, u"\\\\srv\\x", u"C:\\b", spRelativePath, u"x"},  // fuzzing: no leading "/" left
      {&W, u"C:\\b\\x", u"C:\\b", spFullPath, u"b/x"},
      {&W, u"C:\\b\\x", u"C:\\b", spFullPathWithDrive, u"C:/b/x"},
      {&W, u"C:\\b\\s\\x", u"C:\\b", spNoPath, u"x"},
  };
  // The message names the path, base, mode number and rule set, so a failing row can be found in
  // the table.
  for (const StoredCase& c : cases) {
    EXPECT_EQ(show(StoredName(c.path, c.base, c.mode, *c.rules)), show(c.expected))
        << show(c.path) << " in " << show(c.base) << " mode " << c.mode << (c.rules->Windows ? " (Windows)" : " (POSIX)");
  }
}

// One "/" joins prefix and name, none goes after an empty prefix or an existing trailing "/", and
// the name's backslash passes through as a character.
TEST(ZipPathRules, AppendStoredName) {
  EXPECT_EQ(show(AppendStoredName(u"", u"x")), "x");
  EXPECT_EQ(show(AppendStoredName(u"a", u"x")), "a/x");
  EXPECT_EQ(show(AppendStoredName(u"a/", u"x")), "a/x");
  EXPECT_EQ(show(AppendStoredName(u"a", u"..\\y")), "a/..\\y");
}

// One row: the rules, the found path, the mask, whether the path is a folder, the folder relative
// masks are resolved against, and whether it should match.
struct MatchCase {
  const ZipPathRules* rules;
  std::u16string path, mask;
  bool isDirectory;
  std::u16string resolution;
  bool matches;
};

TEST(ZipPathRules, MatchesMask) {
  const MatchCase cases[] = {
      {&P, u"/b/x.gbk", u"*.*", false, u"/b", true},
      {&P, u"/b/sub/x.gbk", u"*.gbk", false, u"/b", true},
      {&P, u"/b/sub/X.GBK", u"x.gbk", false, u"/b", true},
      {&P, u"/b/sub/x.gbk", u"sub/*.gbk", false, u"/b", true},
      {&P, u"/b/sub/x.gbk", u"sub/x.gbk", false, u"/b", true},
      {&P, u"/b/sub/x.gbk", u"sub/y.gbk", false, u"/b", false},
      {&P, u"/b/x.gbk", u"/b/*.gbk", false, u"/b", true},
      {&P, u"/b/sub/x.gbk", u"/b/*.gbk", false, u"/b", false},
      {&P, u"/b/sub/x.gbk", u"/b/*.*", false, u"/b", true},
      {&P, u"/bb/x.gbk", u"/b/*.*", false, u"/b", false},
      {&P, u"/b/sub", u"sub", true, u"/b", true},
      {&P, u"/b/sub/", u"sub/", true, u"/b", true},
      {&P, u"/b/a\\b.gbk", u"a\\*", false, u"/b", true},
      {&P, u"/b/a/b.gbk", u"a\\*", false, u"/b", false},
      {&P, u"/b/x.gbk", u"c:*", false, u"/b", false},
      {&P, u"/b/c:x", u"c:*", false, u"/b", true},
      {&P, u"/b/x/y.gbk", u"../b/x/*.gbk", false, u"/b", true},
      {&P, u"/b/report", u"report.", false, u"/b", false},
      {&W, u"C:\\b\\sub\\x.gbk", u"sub\\*.gbk", false, u"C:\\b", true},
      {&W, u"C:\\b\\sub\\x.gbk", u"sub/*.gbk", false, u"C:\\b", true},
      {&W, u"C:\\b\\x.gbk", u"c:\\B\\*.gbk", false, u"C:\\b", true},
      {&W, u"C:\\b\\sub\\x.gbk", u"C:\\b\\*.*", false, u"C:\\b", true},
      {&W, u"D:\\b\\x.gbk", u"C:\\b\\*.*", false, u"C:\\b", false},
      {&W, u"C:\\b\\x.gbk", u"..\\b\\*.gbk", false, u"C:\\b", true},
  };
  // The message names the path, mask and rule set of the failing row.
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesMask(c.path, c.mask, c.isDirectory, c.resolution, *c.rules), c.matches)
        << show(c.path) << " vs " << show(c.mask) << (c.rules->Windows ? " (Windows)" : " (POSIX)");
  }
}

// A name is read as UTF-8 only when all of it is valid UTF-8; otherwise every byte maps through
// Windows-1252, with undefined bytes such as 0x81 kept as the same code point. So "a\xC3\xA5\xE5"
// yields four characters, the valid pair included.
TEST(ZipPathRules, ListedNamesAreReadAsUtf8OrElseByteForByteAsWindows1252) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"Orvella.gbk", u"Orvella.gbk"},
      {"s\xC3\xA5g", u"s\u00E5g"},             // valid UTF-8
      {"\xE5ngest", u"\u00E5ngest"},           // Latin-1 byte
      {"\x80", u"\u20AC"},                      // the euro sign of Windows-1252
      {"\x81", u"\u0081"},                      // a byte Windows-1252 leaves undefined
      {"\xC3", u"\u00C3"},                      // a cut UTF-8 sequence
      {"a\xC3\xA5\xE5", u"a\u00C3\u00A5\u00E5"},  // mixed: the whole name is read byte for byte
      {"\xEF\xBF\xBD", u"\uFFFD"},              // a real replacement character stays one
      {"..\\..\\x", u"..\\..\\x"},
  };
  // The raw bytes are printed on failure, since the decoded text is what is in doubt.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(show(DecodeListedName(bytes)), show(text)) << bytes;
}

// Backslash is a separator and "c:" a drive only under the Windows rules, so NamePart,
// HasSeparator, HasDriveColon and IsAbsolute answer differently for the same text. DirectoryPart
// keeps the root "/" of "/x" and gives "" for a bare name.
TEST(ZipPathRules, PartsAndTests) {
  EXPECT_EQ(show(NamePart(u"a\\b", P)), "a\\b");
  EXPECT_EQ(show(NamePart(u"a\\b", W)), "b");
  EXPECT_EQ(show(DirectoryPart(u"/x", P)), "/");
  EXPECT_EQ(show(DirectoryPart(u"a/b/c", P)), "a/b");
  EXPECT_EQ(show(DirectoryPart(u"c", P)), "");
  EXPECT_FALSE(HasDriveColon(u"c:x", P));
  EXPECT_TRUE(HasDriveColon(u"c:x", W));
  EXPECT_FALSE(HasSeparator(u"a\\b", P));
  EXPECT_TRUE(HasSeparator(u"a\\b", W));
  EXPECT_TRUE(IsAbsolute(u"/a", P));
  EXPECT_FALSE(IsAbsolute(u"c:\\a", P));
  EXPECT_TRUE(IsAbsolute(u"c:\\a", W));
}

}  // namespace

namespace {

// One row: a stored name and the exact fault text UnsafeNameFault should return for it.
struct UnsafeNameCase {
  std::u16string name;
  std::string fault;  // "" for a safe name
};

// The stored names an extracting program could follow outside its target
// folder, whatever platform the archive was made on.
TEST(ZipPathRules, UnsafeNameFault) {
  // The fault texts are compared whole, so any rewording in UnsafeNameFault must be made here as
  // well.
  const std::string parent = "a \"..\" step", backslash = "a \"\\\"", colon = "a \":\" (a drive or stream)",
                    rooted = "a leading \"/\"";
  // A step of dots with trailing dots or spaces counts as "..", as Windows reads it (".../x", "..
  // /x", ". ./x"), while "..a/b..", "a/./b", ".hidden", "report." and a non-ASCII name pass. Any
  // backslash, any colon (a drive or a stream) and a leading "/" are refused.
  const UnsafeNameCase cases[] = {
      {u"Orvella_240517.gbk", ""},
      {u"Archive/Orvella_240517.gbk", ""},
      {u"a/b/", ""},
      {u"report.", ""},
      {u".hidden", ""},
      {u"a/./b", ""},
      {u"..a/b..", ""},
      {u"\u00E5ngest.gbk", ""},
      {u"..", parent},
      {u"../x.gbk", parent},
      {u"a/../../x.gbk", parent},
      {u"a/..", parent},
      {u"a/../", parent},
      {u".../x", parent},   // Windows drops the trailing dots
      {u".. /x", parent},   // and trailing spaces of a step
      {u". ./x", parent},
      {u"..\\..\\..\\Users\\Public\\Desktop/x.gbk", backslash},
      {u"a\\b", backslash},
      {u"c:notes.gbk", colon},
      {u"C:/Windows/x.gbk", colon},
      {u"x.gbk:stream", colon},
      {u"/etc/x.gbk", rooted},
      {u"/", rooted},
  };
  // Every row is compared against the exact expected text, an empty string meaning the name is
  // accepted.
  for (const UnsafeNameCase& c : cases) EXPECT_EQ(UnsafeNameFault(c.name), c.fault) << show(c.name);
}

}  // namespace

}  // namespace orvella
