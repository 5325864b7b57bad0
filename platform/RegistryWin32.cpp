#include "platform/Registry.h"
#include "platform/RegistryKeyPath.h"

#include <windows.h>

#include "platform/CodePages.h"
#include "platform/Exceptions.h"

namespace orvella {

namespace {

std::wstring wide(const std::string& text) {
  const std::u16string utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

// The key's name below HKEY_CURRENT_USER: the object's own root (empty for
// HKEY_CURRENT_USER itself), then the key's path below it.
std::wstring systemKeyName(const std::string& root, const std::string& key) {
  if (root.empty()) return wide(key);
  if (key.empty()) return wide(root);
  return wide(root + "\\" + key);
}

bool isText(TRegistryValueKind type) {
  return type == TRegistryValueKind::String || type == TRegistryValueKind::ExpandString ||
         type == TRegistryValueKind::MultiString;
}

// Closes the key when the scope ends, on every path out.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (FKey) RegCloseKey(FKey);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY* Address() { return &FKey; }
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

bool openSystemKey(const std::wstring& name, REGSAM access, bool create, KeyHandle& key) {
  if (create)
    return RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key.Address(), nullptr) == ERROR_SUCCESS;
  return RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, key.Address()) == ERROR_SUCCESS;
}

}  // namespace

// Without a store of its own, an object works on HKEY_CURRENT_USER itself.
std::string RegistryStorePath() { return ""; }

TRegistry::TRegistry() : FStorePath(RegistryStorePath()) {}
TRegistry::TRegistry(std::string storePath) : FStorePath(NormaliseKeyPath(storePath)) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  const std::string target = ResolveKeyPath(FCurrentKey, path);
  FCurrentKey.reset();
  KeyHandle key;
  if (!openSystemKey(systemKeyName(FStorePath, target), KEY_ALL_ACCESS, canCreate, key)) return false;
  FCurrentKey = target;
  return true;
}

bool TRegistry::KeyExists(const std::string& path) {
  KeyHandle key;
  return openSystemKey(systemKeyName(FStorePath, ResolveKeyPath(FCurrentKey, path)), KEY_READ, false, key);
}

std::optional<TRegValue> TRegistry::ReadValue(const std::string& name) {
  if (!FCurrentKey) return std::nullopt;
  KeyHandle key;
  if (!openSystemKey(systemKeyName(FStorePath, *FCurrentKey), KEY_QUERY_VALUE, false, key)) return std::nullopt;
  const std::wstring valueName = wide(name);
  // The value may grow between asking for its size and reading it.
  for (;;) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    std::string data(size, '\0');
    const LONG result = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &size);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    TRegValue value;
    value.Type = static_cast<TRegistryValueKind>(type);
    if (!isText(value.Type)) {
      value.Data = std::move(data);
      return value;
    }
    // Texts are UTF-16 in the system; the program reads them as its own
    // single-byte text with the terminating zero kept.
    std::u16string utf16(data.size() / 2, u'\0');
    for (size_t i = 0; i < utf16.size(); ++i)
      utf16[i] = char16_t(std::uint8_t(data[2 * i]) | (std::uint8_t(data[2 * i + 1]) << 8));
    value.Data = Utf16ToUtf8(utf16);
    return value;
  }
}

void TRegistry::WriteValue(const std::string& name, const TRegValue& value) {
  const std::string failed = "Failed to set data for '" + name + "'";
  if (!FCurrentKey) throw ERegistryException(failed);
  // A key removed by another program since it was opened exists again from
  // now on, as it does with the file store.
  KeyHandle key;
  if (!openSystemKey(systemKeyName(FStorePath, *FCurrentKey), KEY_SET_VALUE, true, key))
    throw ERegistryException(failed);
  std::string bytes = value.Data;
  if (isText(value.Type)) {
    const std::u16string utf16 = Utf8ToUtf16(value.Data);
    bytes.clear();
    for (char16_t c : utf16) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
  }
  if (RegSetValueExW(key.Get(), wide(name).c_str(), 0, static_cast<DWORD>(value.Type),
                     reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())) != ERROR_SUCCESS)
    throw ERegistryException(failed);
}

}  // namespace orvella
