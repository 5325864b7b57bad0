// The fixture of the file layer's tests on disk: a fresh folder per test.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace filestest {

namespace fs = std::filesystem;
using testfiles::readFile;

class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<testfiles::TemporaryFolder>("orv-files");
    dir = folder->path();
    fs::create_directories(dir / "sub");
  }
  void TearDown() override { folder.reset(); }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::unique_ptr<testfiles::TemporaryFolder> folder;
  fs::path dir;
  FileSystem& files = SystemFileSystem();
};

}  // namespace filestest

}  // namespace orvella
