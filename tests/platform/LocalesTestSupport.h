// Locales for the date format's tests on Linux. A machine commonly has only
// the locales its users chose, so the tests make the few they name with the
// C library's localedef (from Debian's "locales" definitions) into the build
// folder and point the C library at them through LOCPATH. Made once: the
// first test program makes them under a lock, later ones find them there.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvella {

namespace localestest {

// The locales the tests name, each in UTF-8.
inline const char* const kTestLocales[] = {"sv_SE", "de_DE", "en_US", "en_GB", "fr_FR", "ja_JP"};

// Makes the test locales when missing and sets LOCPATH to their folder.
// Returns "" when they are there, else why not.
inline std::string UseTestLocales() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(ORV_BINARY_DIR) / "test-locales";
  std::error_code error;
  fs::create_directories(folder, error);
  const int lock = ::open((folder / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return "cannot lock " + folder.string();
  std::string failure;
  for (const char* name : kTestLocales) {
    // Named as the C library names the character set on disk ("utf8"), so
    // that "de_DE", "de_DE.UTF-8" and "de_DE.utf8" all find it.
    const fs::path made = folder / (std::string(name) + ".utf8");
    if (fs::exists(made / "LC_TIME")) continue;
    // Made beside its final name, then renamed: a locale is whole or absent.
    const fs::path partial = folder / (std::string(name) + ".partial");
    fs::remove_all(partial, error);
    const std::string command = "localedef -i " + std::string(name) + " -f UTF-8 '" + partial.string() +
                                "' >/dev/null 2>&1";
    std::system(command.c_str());
    if (!fs::exists(partial / "LC_TIME")) {
      failure += std::string(failure.empty() ? "" : "; ") + "localedef made no " + name +
                 " (Debian's \"locales\" package holds its definition)";
      continue;
    }
    fs::remove_all(made, error);
    fs::rename(partial, made, error);
  }
  ::close(lock);
  ::setenv("LOCPATH", folder.c_str(), 1);
  return failure;
}

}  // namespace localestest

}  // namespace orvella
