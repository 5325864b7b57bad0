// The per-user registry: a store of keys holding typed values, addressed by
// paths under HKEY_CURRENT_USER, with the operations the window needs (open a
// key, creating it when missing; read and write values of the key opened last;
// close it).
//
// On Windows the keys are the system's own (RegCreateKeyExW and the other
// wide-character calls); texts travel as UTF-8 here and UTF-16 there. On
// Linux the store is one text file, by default $XDG_CONFIG_HOME/orvella/registry.reg
// (~/.config when XDG_CONFIG_HOME is unset), in the registry editor's export
// syntax, UTF-8:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Orvella\Företag 1\Uppgradering\Start]
//   "1"="True"
//   "Count"=dword:0000002a
//   "Raw"=hex:01,02
//   "Path"=hex(2):25,54,4d,50,25,00
//
// Texts are stored as the program's own single-byte (UTF-8) bytes; hex(N)
// data are the value's bytes as the program reads and writes them. A file
// whose header is "Windows Registry Editor Version 5.00" holds hex(2) and
// hex(7) data in UTF-16LE; those are read as such and converted.
//
// A key named in two sections of the file is one key with the values of both
// (RegistryText.h has the syntax). Every change rereads the file, applies
// itself and replaces the file atomically (temporary file, fsync, rename,
// mode 0600) under an advisory lock, so that another program writing the same
// store at the same time loses nothing. A store path that is a symbolic link
// stays one: the file it points to is what is replaced. Reads take no lock: the rename makes every read see a whole file.
// A file that does not parse raises ERegistryException naming the file and
// the line; it is then never written.
//
// Threading: a TRegistry object belongs to one thread; several objects (in
// this or other processes) may use the same store at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

// A value's type, numbered as the registry numbers its types (a value of
// another number keeps it). The names are the project's own, so that the
// system's headers, which name the same numbers as macros, may come before
// or after this one.
enum class TRegistryValueKind : std::uint32_t {
  None = 0,
  String = 1,        // text with its terminating zero
  ExpandString = 2,  // text naming %variables%, with its terminating zero
  Binary = 3,
  DWord = 4,         // four bytes, least significant first
  MultiString = 7,   // texts, each with its zero, and a closing zero
};

struct TRegValue {
  TRegistryValueKind Type = TRegistryValueKind::None;
  std::string Data;  // the raw bytes; strings include their terminating zero
};

class TRegistry {
 public:
  // Uses the per-user store at RegistryStorePath().
  TRegistry();
  // Uses the store file at `storePath` (tests, tools). On Windows
  // `storePath` is a key below HKEY_CURRENT_USER that stands in for it.
  explicit TRegistry(std::string storePath);
  ~TRegistry();

  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens `path` and makes it the current key. A path that begins with "\"
  // counts from HKEY_CURRENT_USER, any other from the current key (from the
  // root when none is open); a trailing "\" is ignored, key names compare
  // without regard to ASCII case. With `canCreate` a missing key is created
  // (and written to the store at once). Returns false when the key is missing
  // and not to be created, or when it could not be created; the current key
  // is then closed, so that later reads find nothing and writes fail.
  // Raises ERegistryException when the store cannot be read or does not parse.
  bool OpenKey(const std::string& path, bool canCreate);

  // Forgets the current key.
  void CloseKey();

  bool HasCurrentKey() const { return FCurrentKey.has_value(); }
  // The current key's path without the root and without leading or trailing
  // "\" (empty for the root itself). REQUIRES: HasCurrentKey().
  const std::string& CurrentPath() const { return *FCurrentKey; }

  // Whether `path` (absolute, or relative as for OpenKey) exists.
  bool KeyExists(const std::string& path);
  bool ValueExists(const std::string& name);

  // The text of a string value (String, or ExpandString without expansion)
  // up to its first zero byte. A missing value, a value that holds no data,
  // and any read without a current key give "". Raises ERegistryException
  // "Invalid data type for '<name>'" for a value of another type.
  std::string ReadString(const std::string& name);

  // A DWord value. Raises "Invalid data type for '<name>'" for another
  // type and ERegistryException when the value does not exist.
  std::int32_t ReadInteger(const std::string& name);

  // The value with its type, or nothing when it does not exist.
  std::optional<TRegValue> ReadValue(const std::string& name);

  // Store a value in the current key: WriteString as String with its
  // terminating zero (the text up to its first zero byte), WriteExpandString
  // as ExpandString, WriteInteger as DWord, WriteValue as given.
  // Raise ERegistryException "Failed to set data for '<name>'" when there is
  // no current key or the store refuses the write; the store is then
  // unchanged.
  void WriteString(const std::string& name, const std::string& text);
  void WriteExpandString(const std::string& name, const std::string& text);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteValue(const std::string& name, const TRegValue& value);

  // The store file this object works on.
  const std::string& StorePath() const { return FStorePath; }

 private:
  std::string FStorePath;
  std::optional<std::string> FCurrentKey;
};

// $XDG_CONFIG_HOME/orvella/registry.reg, with ~/.config when XDG_CONFIG_HOME
// is unset, empty or not absolute. On Windows "": HKEY_CURRENT_USER itself.
std::string RegistryStorePath();

}  // namespace orvella
