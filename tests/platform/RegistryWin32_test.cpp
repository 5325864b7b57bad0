// The registry on Windows: the system's own keys under HKEY_CURRENT_USER, in
// a private subtree per test: what every store keeps (the shared suite), and
// keys and values as the system's own calls see them.
#include "platform/Registry.h"
#include "tests/platform/RegistryStoreContract.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvella {

namespace {

// Converts UTF-8 to the UTF-16 that the system's W calls take; copying each char16_t into a
// wchar_t keeps every unit, since wchar_t is 16 bits on Windows.
std::wstring wide(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

// A subtree under HKEY_CURRENT_USER named with a random number of up to nine digits, so runs
// rarely share keys; it has no leading backslash because the system's calls take paths relative to
// the root without one.
std::string randomTreeName() {
  return "Software\\OrvellaTests\\run" + std::to_string(std::random_device{}() % 1000000000);
}

// The system's registry under a private subtree, for the suite every store
// passes.
class SystemStore {
 public:
  // Deletes the whole subtree, keys and values; the result is ignored, so a subtree that was never
  // made is no failure.
  ~SystemStore() { RegDeleteTreeW(HKEY_CURRENT_USER, wide(FRoot).c_str()); }
  std::string Path() const { return FRoot; }
  // The same deletion while the test's TRegistry objects still exist, which is how the shared
  // suite makes a key vanish from under an open object.
  void RemoveEveryKey() { RegDeleteTreeW(HKEY_CURRENT_USER, wide(FRoot).c_str()); }
  // This store adds nothing to the round trips every store passes.
  static std::vector<TRegistryRoundTrip> OwnRoundTrips() { return {}; }

 private:
  // Drawn for each object, so each test of the shared suite works in its own subtree.
  std::string FRoot = randomTreeName();
};

class SystemRegistry : public ::testing::Test {
 protected:
  // A fresh subtree for each test, deleted whole in TearDown.
  void SetUp() override { root = randomTreeName(); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, wide(root).c_str()); }

  // The value as the system holds it, read without our layer.
  bool systemValue(const std::string& key, const std::string& name, DWORD& type, std::string& data) {
    // Opened for reading only; a key that cannot be opened makes the call return false before type
    // or data are touched.
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(root + "\\" + key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
      return false;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size in bytes; the second, into a
    // buffer of that size, fills the bytes and the system's type code.
    RegQueryValueExW(handle, wide(name).c_str(), nullptr, &type, nullptr, &size);
    // The size counts every byte the system holds, terminators included, so data can be compared
    // byte for byte with systemData.
    data.assign(size, '\0');
    const LONG result =
        RegQueryValueExW(handle, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    // Closed before returning, whatever the second query gave.
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
  }

  std::string root;
};

}  // namespace

// Runs every test of the shared contract with SystemStore as the store.
INSTANTIATE_TYPED_TEST_SUITE_P(SystemStore, RegistryContract, SystemStore);

namespace {

TEST_F(SystemRegistry, AKeyMadeOnOpenIsTheSystemsUnderItsUnicodeName) {
  TRegistry reg(root);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", true));

  // "ö" is U+00F6.
  HKEY handle = nullptr;
  // The parent key must exist as the system's own under the UTF-16 form of its name, which also
  // shows the parents were made with the child.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wide(root + "\\Software\\Orvella\\F\xC3\xB6retag 1").c_str(), 0,
                          KEY_READ, &handle),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

struct TypedCase {
  const char* label;
  TRegValue value;
  std::string systemData;  // the bytes the system holds
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.label; }

// Gives each typed row the fixture's private subtree and systemValue.
class SystemRegistryTypedValues : public SystemRegistry, public ::testing::WithParamInterface<TypedCase> {};

// How each type stands in the system; that each reads back as written is the
// shared suite's.
TEST_P(SystemRegistryTypedValues, AreStoredAsTheSystemsOwn) {
  const TypedCase& c = GetParam();
  TRegistry reg(root);
  ASSERT_TRUE(reg.OpenKey("\\Test\\", true));
  reg.WriteValue("v", c.value);
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(systemValue("Test", "v", type, data));
  // The kind's number is compared straight with the system's type code, so the two numberings must
  // agree.
  EXPECT_EQ(type, static_cast<DWORD>(c.value.Type));
  // Texts double in size: "Text" writes eight bytes, terminator included, and the system holds
  // sixteen; MultiText's five bytes, two items and a final zero, become ten.
  EXPECT_EQ(data, c.systemData);
}

// Texts become UTF-16LE in the system.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SystemRegistryTypedValues,
    ::testing::Values(
        TypedCase{"Text", {TRegistryValueKind::String, std::string("ftp.se \0", 8)}, std::string("f\0t\0p\0.\0s\0e\0 \0\0\0", 16)},
        TypedCase{"SwedishText", {TRegistryValueKind::String, std::string("\xC3\xA5\xC3\xB6\0", 5)},
                  std::string("\xE5\0\xF6\0\0\0", 6)},
        TypedCase{"EmptyText", {TRegistryValueKind::String, std::string("\0", 1)}, std::string("\0\0", 2)},
        TypedCase{"ExpandText", {TRegistryValueKind::ExpandString, std::string("%T%\0", 4)}, std::string("%\0T\0%\0\0\0", 8)},
        TypedCase{"MultiText", {TRegistryValueKind::MultiString, std::string("a\0b\0\0", 5)}, std::string("a\0\0\0b\0\0\0\0\0", 10)},
        TypedCase{"Dword", {TRegistryValueKind::DWord, std::string("\x2a\0\0\x80", 4)}, std::string("\x2a\0\0\x80", 4)},
        TypedCase{"Binary", {TRegistryValueKind::Binary, std::string("\x01\xff\0", 3)}, std::string("\x01\xff\0", 3)},
        TypedCase{"EmptyBinary", {TRegistryValueKind::Binary, ""}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SystemRegistry, ReadsWhatAnotherProgramWrote) {
  HKEY handle = nullptr;
  // Made with the system's own calls, as another program would, under the UTF-16 form of the name.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(root + "\\Software\\Orvella\\F\xC3\xB6retag 1").c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const wchar_t location[] = L"server:C:\\Databas\\\u00D6rvella.fdb";
  // sizeof counts the bytes of the whole wide array with its terminating zero unit, so the value
  // ends in a zero as REG_SZ data usually does.
  RegSetValueExW(handle, L"SokvagDatabas", 0, REG_SZ, reinterpret_cast<const BYTE*>(location), sizeof location);
  RegCloseKey(handle);

  TRegistry reg(root);
  // The key already exists, so opening with create finds it rather than making another.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\", true));
  // Read back as UTF-8 without the terminator the system holds.
  EXPECT_EQ(reg.ReadString("SokvagDatabas"), "server:C:\\Databas\\\xC3\x96rvella.fdb");
}

TEST(SystemRegistryRoot, WithoutAStoreTheObjectWorksOnTheUsersOwnKeys) {
  const std::string key = "\\Software\\OrvellaTests\\root" + std::to_string(std::random_device{}() % 1000000000);
  {
    // Made with no store path, so keys are taken straight under HKEY_CURRENT_USER; the inner scope
    // ends this object before the system looks for the key.
    TRegistry reg;
    EXPECT_EQ(reg.StorePath(), "");
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("1", "x");
  }
  HKEY handle = nullptr;
  // substr(1) drops the leading backslash, which the system's path under the root does not take.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wide(key.substr(1)).c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
  RegCloseKey(handle);
  // No fixture owns this key, so the test deletes it itself.
  RegDeleteTreeW(HKEY_CURRENT_USER, wide(key.substr(1)).c_str());
}

}  // namespace

}  // namespace orvella
