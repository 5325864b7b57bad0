#include "platform/Registry.h"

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

namespace {

const char kRootName[] = "HKEY_CURRENT_USER";
const char kAnsiHeader[] = "REGEDIT4";
const char kUnicodeHeader[] = "Windows Registry Editor Version 5.00";

struct StoredKey {
  std::string Path;  // full name, e.g. "HKEY_CURRENT_USER\Software\Orvella"
  std::vector<std::pair<std::string, TRegValue>> Values;
};

struct Store {
  std::vector<StoredKey> Keys;
};

bool startsWithName(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Joins the parts of a path, dropping empty ones, so "\A\\B\" is "A\B".
std::string normalisePath(const std::string& path) {
  std::string result, part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!result.empty()) result += '\\';
    result += part;
    part.clear();
  };
  for (char c : path) {
    if (c == '\\') flush();
    else part += c;
  }
  flush();
  return result;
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

// ---- the text form -------------------------------------------------------

[[noreturn]] void malformed(const std::string& file, size_t line, const std::string& what) {
  throw ERegistryException("The registry store '" + file + "' is malformed at line " + std::to_string(line) + ": " +
                           what);
}

std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string utf16leToUtf8(const std::string& bytes, bool& ok) {
  ok = bytes.size() % 2 == 0;
  std::string out;
  for (size_t i = 0; ok && i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit = std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8);
    std::uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      std::uint32_t low = std::uint8_t(bytes[i + 2]) | (std::uint8_t(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Reads a quoted text starting at text[pos] == '"'; leaves pos after the
// closing quote. Only \\ and \" are escapes, as the export syntax has it.
bool readQuoted(const std::string& text, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (pos + 1 >= text.size() || (text[pos + 1] != '\\' && text[pos + 1] != '"')) return false;
      c = text[++pos];
    }
    out += c;
  }
  return false;
}

bool onlyBlanks(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t') return false;
  return true;
}

Store parseStore(const std::string& content, const std::string& file) {
  std::vector<std::string> lines;
  size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  Store store;
  bool unicodeHex = false;
  bool seenContent = false;
  StoredKey* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t lineNo = i + 1;
    std::string line = lines[i];
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    line = line.substr(first);

    if (!seenContent) {
      seenContent = true;
      if (line == kAnsiHeader || line == kUnicodeHeader) {
        unicodeHex = line == kUnicodeHeader;
        continue;
      }
    }

    if (line[0] == '[') {
      size_t close = line.rfind(']');
      if (close == std::string::npos || !onlyBlanks(line, close + 1)) malformed(file, lineNo, "a key line must end in ']'");
      std::string path = line.substr(1, close - 1);
      if (path.empty() || path[0] == '-') malformed(file, lineNo, "not a key name");
      store.Keys.push_back({path, {}});
      current = &store.Keys.back();
      continue;
    }

    if (line[0] != '"' && line[0] != '@') malformed(file, lineNo, "expected a key in [ ] or a value");
    if (!current) malformed(file, lineNo, "a value before the first key");

    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!readQuoted(line, pos, name)) {
      malformed(file, lineNo, "unterminated value name");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') malformed(file, lineNo, "expected '=' after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::string data = line.substr(pos);

    TRegValue value;
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      std::string text;
      if (!readQuoted(data, p, text) || !onlyBlanks(data, p)) malformed(file, lineNo, "bad string value");
      value.Type = REG_SZ;
      value.Data = text + '\0';
    } else if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.pop_back();
      if (digits.empty() || digits.size() > 8) malformed(file, lineNo, "bad dword value");
      std::uint32_t number = 0;
      for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) malformed(file, lineNo, "bad dword value");
        number = number * 16 + std::uint32_t(d);
      }
      value.Type = REG_DWORD;
      for (int b = 0; b < 4; ++b) value.Data += char((number >> (8 * b)) & 0xFF);
    } else if (data.rfind("hex", 0) == 0) {
      size_t p = 3;
      value.Type = REG_BINARY;
      if (p < data.size() && data[p] == '(') {
        size_t close = data.find(')', p);
        if (close == std::string::npos || close == p + 1 || close > p + 9) malformed(file, lineNo, "bad hex type");
        std::uint32_t type = 0;
        for (size_t k = p + 1; k < close; ++k) {
          int d = hexDigit(data[k]);
          if (d < 0) malformed(file, lineNo, "bad hex type");
          type = type * 16 + std::uint32_t(d);
        }
        value.Type = type;
        p = close + 1;
      }
      if (p >= data.size() || data[p] != ':') malformed(file, lineNo, "expected ':' after hex");
      std::string bytes = data.substr(p + 1);
      // A list ending in "\" goes on in the next line.
      size_t lastLine = i;
      auto trimRight = [](std::string& s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
      };
      trimRight(bytes);
      while (!bytes.empty() && bytes.back() == '\\') {
        bytes.pop_back();
        if (++lastLine >= lines.size()) malformed(file, lineNo, "hex data continued past the end");
        std::string next = lines[lastLine];
        trimRight(next);
        bytes += next;
      }
      std::string cell;
      auto addCell = [&](size_t at) {
        size_t b = cell.find_first_not_of(" \t");
        size_t e = cell.find_last_not_of(" \t");
        std::string digits = b == std::string::npos ? "" : cell.substr(b, e - b + 1);
        if (digits.size() != 2 || hexDigit(digits[0]) < 0 || hexDigit(digits[1]) < 0)
          malformed(file, at, "bad hex byte");
        value.Data += char(hexDigit(digits[0]) * 16 + hexDigit(digits[1]));
        cell.clear();
      };
      if (bytes.find_first_not_of(" \t") != std::string::npos) {
        for (char c : bytes) {
          if (c == ',') addCell(lineNo);
          else cell += c;
        }
        addCell(lineNo);
      }
      if (unicodeHex && (value.Type == REG_EXPAND_SZ || value.Type == REG_MULTI_SZ)) {
        bool ok = false;
        value.Data = utf16leToUtf8(value.Data, ok);
        if (!ok) malformed(file, lineNo, "odd number of bytes in a UTF-16 text");
      }
      i = lastLine;
    } else {
      malformed(file, lineNo, "unknown kind of value");
    }

    bool replaced = false;
    for (auto& [existingName, existing] : current->Values)
      if (SameText(existingName, name)) {
        existing = value;
        replaced = true;
      }
    if (!replaced) current->Values.emplace_back(name, value);
  }
  return store;
}

std::string hexList(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += digits[std::uint8_t(bytes[i]) >> 4];
    out += digits[std::uint8_t(bytes[i]) & 0xF];
  }
  return out;
}

std::string formatValue(const TRegValue& value) {
  const std::string& d = value.Data;
  if (value.Type == REG_SZ && !d.empty() && d.find('\0') == d.size() - 1 && d.find_first_of("\r\n") == std::string::npos)
    return quote(d.substr(0, d.size() - 1));
  if (value.Type == REG_DWORD && d.size() == 4) {
    std::uint32_t number = 0;
    for (int b = 3; b >= 0; --b) number = (number << 8) | std::uint8_t(d[b]);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", number);
    return text;
  }
  if (value.Type == REG_BINARY) return "hex:" + hexList(d);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", value.Type);
  return prefix + hexList(d);
}

std::string formatStore(const Store& store) {
  std::string out = std::string(kAnsiHeader) + "\n\n";
  for (const auto& key : store.Keys) {
    out += "[" + key.Path + "]\n";
    for (const auto& [name, value] : key.Values) out += (name.empty() ? "@" : quote(name)) + "=" + formatValue(value) + "\n";
    out += "\n";
  }
  return out;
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
  return parseStore(content, file);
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

enum class ChangeResult { Written, Unchanged, Refused };

// Rereads the store under the lock, lets `change` edit it (returning whether
// it changed anything) and writes it back. Refused when the lock or the write
// fails; raises when the store does not parse.
ChangeResult changeStore(const std::string& file, const std::function<bool(Store&)>& change) {
  if (!makeDirectories(directoryOf(file))) return ChangeResult::Refused;
  std::string lockName = file + ".lock";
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
    Store store = loadStore(file);
    if (change(store)) result = replaceFile(file, formatStore(store)) ? ChangeResult::Written : ChangeResult::Refused;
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

namespace {
std::string resolve(const std::optional<std::string>& current, const std::string& path) {
  bool absolute = !path.empty() && path[0] == '\\';
  std::string base = (absolute || !current) ? std::string() : *current;
  return normalisePath(base + "\\" + path);
}
}  // namespace

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  std::string target = resolve(FCurrentKey, path);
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

void TRegistry::CloseKey() { FCurrentKey.reset(); }

bool TRegistry::KeyExists(const std::string& path) {
  return keyExists(loadStore(FStorePath), fullKeyName(resolve(FCurrentKey, path)));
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

bool TRegistry::ValueExists(const std::string& name) { return ReadValue(name).has_value(); }

std::string TRegistry::ReadString(const std::string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value || value->Data.empty()) return "";
  if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return value->Data.substr(0, value->Data.find('\0'));
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value) throw ERegistryException("Invalid data type for '" + name + "'");
  if (value->Type != REG_DWORD || value->Data.size() != 4)
    throw ERegistryException("Invalid data type for '" + name + "'");
  std::uint32_t number = 0;
  for (int b = 3; b >= 0; --b) number = (number << 8) | std::uint8_t(value->Data[b]);
  return std::int32_t(number);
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

void TRegistry::WriteString(const std::string& name, const std::string& text) {
  WriteValue(name, {REG_SZ, text.substr(0, text.find('\0')) + '\0'});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& text) {
  WriteValue(name, {REG_EXPAND_SZ, text.substr(0, text.find('\0')) + '\0'});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  std::string bytes;
  for (int b = 0; b < 4; ++b) bytes += char((std::uint32_t(value) >> (8 * b)) & 0xFF);
  WriteValue(name, {REG_DWORD, bytes});
}
