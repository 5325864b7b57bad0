#include "platform/Registry.h"
#include "platform/RegistryKeyPath.h"

#include "platform/RegistryText.h"

#include "platform/Text.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {

namespace {

const char kRootName[] = "HKEY_CURRENT_USER";

using StoredKey = TRegistryTextKey;

struct Store {
  std::vector<StoredKey> Keys;
};

bool startsWithName(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::string fullKeyName(const std::string& relativeToRoot) {
  return relativeToRoot.empty() ? std::string(kRootName) : std::string(kRootName) + "\\" + relativeToRoot;
}

StoredKey* findKey(Store& store, const std::string& fullName) {
  for (auto& key : store.Keys)
    if (SameText(key.Path, fullName)) return &key;
  return nullptr;
}

bool keyExists(const Store& store, const std::string& fullName) {
  if (SameText(fullName, kRootName)) return true;
  for (const auto& key : store.Keys)
    if (SameText(key.Path, fullName) || startsWithName(key.Path, fullName + "\\")) return true;
  return false;
}

const TRegValue* findValue(const StoredKey& key, const std::string& name) {
  for (const auto& [valueName, value] : key.Values)
    if (SameText(valueName, name)) return &value;
  return nullptr;
}

// ---- the file ------------------------------------------------------------

std::string systemText(int error) { return std::strerror(error); }

// Reads the whole store; a missing file is an empty store.
Store loadStore(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throw ERegistryException("Cannot read the registry store '" + file + "': " + systemText(errno));
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      throw ERegistryException("Cannot read the registry store '" + file + "': " + systemText(error));
    }
    if (n == 0) break;
    content.append(buffer, size_t(n));
  }
  ::close(fd);
  TRegistryText parsed = ParseRegistryText(content);
  if (!parsed.Ok())
    throw ERegistryException("The registry store '" + file + "' is malformed at line " +
                             std::to_string(parsed.ErrorLine) + ": " + parsed.Error);
  return Store{std::move(parsed.Keys)};
}

std::string directoryOf(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

bool makeDirectories(const std::string& dir) {
  if (dir.empty() || dir == "/" || dir == ".") return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!makeDirectories(directoryOf(dir))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Replaces the store file by `content`: a temporary file beside it, flushed
// to disk, renamed over it, and the folder flushed. False when any step
// fails; the old file is then untouched.
bool replaceFile(const std::string& file, const std::string& content) {
  std::string dir = directoryOf(file);
  std::string temp = file + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// The file that `file` names once every symbolic link on the way is followed
// (the last component only; the folders are resolved by the system). The
// target need not exist. False for a loop or an unreadable link.
bool followLinks(const std::string& file, std::string& target) {
  target = file;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) return false;
    link.resize(static_cast<size_t>(n));
    target = link[0] == '/' ? link : directoryOf(target) + "/" + link;
  }
  return false;
}

enum class ChangeResult { Written, Unchanged, Refused };

// Rereads the store under the lock, lets `change` edit it (returning whether
// it changed anything) and writes it back. Refused when the lock or the write
// fails; raises when the store does not parse.
ChangeResult changeStore(const std::string& file, const std::function<bool(Store&)>& change) {
  // A store that is a symbolic link stays one: the file it names is replaced,
  // and locked, so every name of the store shares one lock.
  std::string target;
  if (!followLinks(file, target)) return ChangeResult::Refused;
  if (!makeDirectories(directoryOf(target))) return ChangeResult::Refused;
  std::string lockName = target + ".lock";
  int lockFd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return ChangeResult::Refused;
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(lockFd);
      return ChangeResult::Refused;
    }
  }
  ChangeResult result = ChangeResult::Unchanged;
  try {
    Store store = loadStore(target);
    if (change(store)) result = replaceFile(target, FormatRegistryText(store.Keys)) ? ChangeResult::Written : ChangeResult::Refused;
  } catch (...) {
    ::close(lockFd);
    throw;
  }
  ::close(lockFd);  // releases the lock
  return result;
}

bool nameIsStorable(const std::string& name) { return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

}  // namespace

std::string RegistryStorePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/orvella/registry.reg";
}

TRegistry::TRegistry() : FStorePath(RegistryStorePath()) {}
TRegistry::TRegistry(std::string storePath) : FStorePath(std::move(storePath)) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  std::string target = ResolveKeyPath(FCurrentKey, path);
  std::string full = fullKeyName(target);
  FCurrentKey.reset();
  if (keyExists(loadStore(FStorePath), full)) {
    FCurrentKey = target;
    return true;
  }
  if (!canCreate || !nameIsStorable(target) || target.find(']') != std::string::npos) return false;
  ChangeResult result = changeStore(FStorePath, [&](Store& store) {
    if (keyExists(store, full)) return false;
    store.Keys.push_back({full, {}});
    return true;
  });
  if (result == ChangeResult::Refused) return false;
  FCurrentKey = target;
  return true;
}

bool TRegistry::KeyExists(const std::string& path) {
  return keyExists(loadStore(FStorePath), fullKeyName(ResolveKeyPath(FCurrentKey, path)));
}

std::optional<TRegValue> TRegistry::ReadValue(const std::string& name) {
  if (!FCurrentKey) return std::nullopt;
  Store store = loadStore(FStorePath);
  const StoredKey* key = findKey(store, fullKeyName(*FCurrentKey));
  if (!key) return std::nullopt;
  const TRegValue* value = findValue(*key, name);
  if (!value) return std::nullopt;
  return *value;
}

void TRegistry::WriteValue(const std::string& name, const TRegValue& value) {
  const std::string failed = "Failed to set data for '" + name + "'";
  if (!FCurrentKey || !nameIsStorable(name)) throw ERegistryException(failed);
  const std::string full = fullKeyName(*FCurrentKey);
  ChangeResult result = changeStore(FStorePath, [&](Store& store) {
    StoredKey* key = findKey(store, full);
    if (!key) {
      // The key was created as a parent of another, or removed by another
      // program since it was opened: it exists from now on.
      store.Keys.push_back({full, {}});
      key = &store.Keys.back();
    }
    for (auto& [existingName, existing] : key->Values)
      if (SameText(existingName, name)) {
        existing = value;
        return true;
      }
    key->Values.emplace_back(name, value);
    return true;
  });
  if (result == ChangeResult::Refused) throw ERegistryException(failed);
}

}  // namespace orvella
