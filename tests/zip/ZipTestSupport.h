// Helpers shared by the archiver's tests: scratch folders, files with a given
// time, the independent readers (unzip, Python's zipfile, 7z, bsdtar) and a small
// parser of the records we write, for byte-level checks.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "tests/support/TestFiles.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace ziptest {

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::writeFile;

// Sets the last-write time to a local date and time.
inline void setLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute, int second) {
  ASSERT_TRUE(testfiles::setLocalWriteTime(path, year, month, day, hour, minute, second));
}

// Deterministic bytes: text-like (compressible) or noise (incompressible).
inline std::string textBytes(size_t size) {
  std::string s;
  s.reserve(size);
  for (size_t i = 0; s.size() < size; ++i) s += "rad " + std::to_string(i * 7919 % 100003) + " kund Orvella\n";
  s.resize(size);
  return s;
}

inline std::string noiseBytes(size_t size, uint32_t seed = 12345) {
  std::string s(size, '\0');
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// The CRC-32 by zlib, independent of ours.
inline uint32_t zlibCrc(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

#ifndef _WIN32
struct CommandResult {
  int status;
  std::string output;
};

inline CommandResult run(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Every independent reader accepts the archive.
inline void expectReadersAccept(const fs::path& archive) {
  const CommandResult unzip = run("unzip -tqq " + quoted(archive));
  // unzip warns (status 1) about an archive without entries.
  const bool emptyWarning = unzip.status == 256 && unzip.output.find("zipfile is empty") != std::string::npos;
  EXPECT_TRUE(unzip.status == 0 || emptyWarning) << "unzip -t: " << unzip.output;
  const CommandResult python = run("/usr/bin/python3 -m zipfile -t " + quoted(archive));
  EXPECT_EQ(python.status, 0) << "python zipfile -t: " << python.output;
  const CommandResult sevenZip = run("7z t " + quoted(archive));
  EXPECT_EQ(sevenZip.status, 0) << "7z t: " << sevenZip.output;
  // Through a pipe bsdtar reads the archive as a stream, by its local
  // headers alone, and checks every entry's data against them.
  const CommandResult bsdtar = run("cat " + quoted(archive) + " | bsdtar -xOf - >/dev/null");
  EXPECT_EQ(bsdtar.status, 0) << "bsdtar -x: " << bsdtar.output;
}

#else
// A program under Wine cannot run the Linux readers and see their result.
// Each archive is handed over to a folder instead, and a check on the Linux
// side (zip_interop_readers) runs unzip, Python's zipfile, 7z and bsdtar on every
// archive there once the archiver's tests are done.
inline void expectReadersAccept(const fs::path& archive) {
  static int handedOver = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(++handedOver);
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path folder = fs::path(ORV_BINARY_DIR) / "zip-interop";
  fs::create_directories(folder);
  std::error_code error;
  fs::copy_file(archive, folder / (name + ".zip"), fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "cannot hand " << archive << " over: " << error.message();
}
#endif

#ifndef _WIN32
// The archive's entries as Python's zipfile reads them: name -> content
// (directories as "name/" with empty content).
inline std::map<std::string, std::string> extracted(const fs::path& archive, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const std::string script =
      "import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i, info in enumerate(z.infolist()):\n"
      "    target = os.path.join(sys.argv[2], str(i))\n"
      "    open(target + '.name', 'wb').write(info.filename.encode('utf-8'))\n"
      "    open(target + '.data', 'wb').write(z.read(info))\n";
  writeFile(scratch / "x.py", script);
  const CommandResult r = run("/usr/bin/python3 " + quoted(scratch / "x.py") + " " + quoted(archive) + " " +
                              quoted(scratch));
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> entries;
  for (int i = 0; fs::exists(scratch / (std::to_string(i) + ".name")); ++i) {
    entries[readFile(scratch / (std::to_string(i) + ".name"))] = readFile(scratch / (std::to_string(i) + ".data"));
  }
  return entries;
}

#endif

// Name -> size and CRC of the content: compact enough to print on a failure.
inline std::map<std::string, std::string> digest(const std::map<std::string, std::string>& entries) {
  std::map<std::string, std::string> out;
  for (const auto& [name, content] : entries) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu bytes, crc %08x", content.size(), zlibCrc(content));
    out[name] = text;
  }
  return out;
}

inline uint16_t u16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline uint32_t u32(const std::string& s, size_t at) { return u16(s, at) | (uint32_t(u16(s, at + 2)) << 16); }

// One entry as the central directory and the local header describe it.
struct ParsedEntry {
  std::string central;  // the 46 bytes
  std::string local;    // the 30 bytes
  std::string name;     // central name bytes
  std::string localName;
  std::string data;     // the entry's stored bytes
  uint16_t flags() const { return u16(central, 8); }
  uint16_t method() const { return u16(central, 10); }
  uint32_t crc() const { return u32(central, 16); }
  uint32_t compressedSize() const { return u32(central, 20); }
  uint32_t uncompressedSize() const { return u32(central, 24); }
  uint32_t externalAttributes() const { return u32(central, 38); }
  uint32_t offset() const { return u32(central, 42); }
  // The full values, from the Zip64 extra field where a field holds all ones.
  uint64_t fullUncompressedSize = 0, fullCompressedSize = 0, fullOffset = 0;
};

// The full sizes and offset of a central header followed by its extra field.
inline void readZip64Fields(ParsedEntry& e, const std::string& extra) {
  e.fullUncompressedSize = e.uncompressedSize();
  e.fullCompressedSize = e.compressedSize();
  e.fullOffset = e.offset();
  for (size_t at = 0; at + 4 <= extra.size(); at += 4 + u16(extra, at + 2)) {
    if (u16(extra, at) != 1) continue;
    size_t field = at + 4;
    auto next = [&] {
      const uint64_t value = u32(extra, field) | (uint64_t(u32(extra, field + 4)) << 32);
      field += 8;
      return value;
    };
    if (e.uncompressedSize() == 0xFFFFFFFFu) e.fullUncompressedSize = next();
    if (e.compressedSize() == 0xFFFFFFFFu) e.fullCompressedSize = next();
    if (e.offset() == 0xFFFFFFFFu) e.fullOffset = next();
  }
}

struct ParsedArchive {
  std::vector<ParsedEntry> entries;
  uint32_t directoryOffset = 0;
  uint32_t directorySize = 0;
  // True when the entries fill the file from offset 0 up to the central
  // directory with no byte between or after them that nothing refers to.
  bool contiguous = false;
};

inline ParsedArchive parse(const std::string& bytes) {
  ParsedArchive archive;
  EXPECT_GE(bytes.size(), 22u);
  if (bytes.size() < 22) return archive;
  const size_t end = bytes.size() - 22;
  EXPECT_EQ(u32(bytes, end), 0x06054B50u);
  const uint16_t count = u16(bytes, end + 10);
  archive.directorySize = u32(bytes, end + 12);
  archive.directoryOffset = u32(bytes, end + 16);
  EXPECT_EQ(u16(bytes, end + 8), count);
  EXPECT_EQ(u16(bytes, end + 20), 0);
  size_t at = archive.directoryOffset;
  uint64_t expectedOffset = 0;
  archive.contiguous = true;
  for (int i = 0; i < count; ++i) {
    ParsedEntry e;
    e.central = bytes.substr(at, 46);
    EXPECT_EQ(u32(e.central, 0), 0x02014B50u);
    e.name = bytes.substr(at + 46, u16(e.central, 28));
    readZip64Fields(e, bytes.substr(at + 46 + e.name.size(), u16(e.central, 30)));
    at += 46 + e.name.size() + u16(e.central, 30) + u16(e.central, 32);
    const size_t offset = static_cast<size_t>(e.fullOffset);
    e.local = bytes.substr(offset, 30);
    EXPECT_EQ(u32(e.local, 0), 0x04034B50u);
    e.localName = bytes.substr(offset + 30, u16(e.local, 26));
    e.data = bytes.substr(offset + 30 + u16(e.local, 26) + u16(e.local, 28), static_cast<size_t>(e.fullCompressedSize));
    if (e.fullOffset != expectedOffset) archive.contiguous = false;
    expectedOffset = e.fullOffset + 30 + e.localName.size() + u16(e.local, 28) + e.fullCompressedSize;
    archive.entries.push_back(std::move(e));
  }
  if (expectedOffset != archive.directoryOffset) archive.contiguous = false;
  EXPECT_EQ(at, archive.directoryOffset + archive.directorySize);
  EXPECT_EQ(at, end) << "bytes between the central directory and the end record";
  return archive;
}

#ifdef _WIN32
// The archive's entries read by the test's own parser and zlib's inflate:
// name -> content, names decoded as a reader does (UTF-8 when flagged,
// otherwise the OEM code page). The Linux build reads them with Python.
inline std::map<std::string, std::string> extracted(const fs::path& archive, const fs::path&) {
  std::map<std::string, std::string> entries;
  for (const ParsedEntry& e : parse(readFile(archive)).entries) {
    const std::string name = (e.flags() & 0x800) ? e.name : Utf16ToUtf8(OemToUtf16(e.name));
    std::string content(static_cast<size_t>(e.fullUncompressedSize), '\0');
    if (e.method() == 0) {
      content = e.data;
    } else if (!content.empty()) {
      z_stream stream{};
      inflateInit2(&stream, -15);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
      stream.avail_in = static_cast<uInt>(e.data.size());
      stream.next_out = reinterpret_cast<Bytef*>(content.data());
      stream.avail_out = static_cast<uInt>(content.size());
      EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << name;
      inflateEnd(&stream);
    }
    EXPECT_EQ(zlibCrc(content), e.crc()) << name;
    entries[name] = content;
  }
  return entries;
}
#endif

// The local header agrees with the central one in every shared field.
inline void expectHeadersAgree(const ParsedEntry& e) {
  EXPECT_EQ(e.central.substr(6, 24), e.local.substr(4, 24)) << "local and central header differ";
  EXPECT_EQ(u16(e.central, 4), u16(e.central, 6)) << "version made by differs from version needed";
  EXPECT_EQ(e.name, e.localName);
}

// A prompt that records the questions and gives scripted answers (Abort
// and No when the script runs out).
class ScriptedPrompt : public TZipFailurePrompt {
 public:
  std::deque<TZipFailureAnswer> answers;
  std::vector<std::string> texts;
  std::vector<bool> retryAllowed;
  std::function<void()> onAsk;
  TZipFailureAnswer AskOnFailure(const std::string& text, bool retry) override {
    texts.push_back(text);
    retryAllowed.push_back(retry);
    if (onAsk) onAsk();
    if (answers.empty()) return TZipFailureAnswer::Abort;
    const TZipFailureAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The overwrite question: answered from its own script (No when it runs out).
  std::deque<TZipOverwriteAnswer> overwriteAnswers;
  std::vector<std::string> overwriteTexts;
  TZipOverwriteAnswer AskOverwrite(const std::string& text) override {
    overwriteTexts.push_back(text);
    if (overwriteAnswers.empty()) return TZipOverwriteAnswer::No;
    const TZipOverwriteAnswer answer = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    return answer;
  }
};

// A scratch folder per test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // A fresh folder each time: one left behind by an earlier run (Wine
    // reuses process ids) is never in the way.
    root = testfiles::TemporaryFolder::makeTemporaryFolder("orv-zip-" + name);
    base = root / "backup";
    fs::create_directories(base / "Archive");
  }
  void TearDown() override { testfiles::removeAll(root); }

  // Runs the program's sequence: FileName, Open(create), BaseDir, AddMatching, Close.
  void zipAsTheProgramDoes(TZipArchiver& zip, const fs::path& archive, const std::string& mask) {
    zip.SetName("zKomprimering");
    zip.SetCompressionLevel(clFastest);
    zip.SetCompressionMode(1);
    zip.SetFileName(archive.string());
    zip.Open(fmCreate);
    zip.SetBaseDir(base.string());
    zip.AddMatching(mask, 10431, "");
    zip.Close();
  }

  fs::path root, base;
};

}  // namespace ziptest

}  // namespace orvella
