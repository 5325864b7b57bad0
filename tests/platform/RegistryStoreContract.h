// What every registry store keeps, the file store on Linux and the system's
// registry on Windows alike: keys made on open, found without regard to ASCII
// case and relative to the current key, values of every type read back as
// written, text read only from text types, no write without a key, and a key
// that another program removed made again by the next write.
//
// A store's test file instantiates the suite with a store type of its own:
//
//   struct Store {
//     Store();                    // a private, empty store for one test
//     ~Store();                   // removes it
//     std::string Path() const;   // what TRegistry is made with
//     void RemoveEveryKey();      // as another program would, beside the test's objects
//     // Values that this store, and not every store, reads back as written.
//     static std::vector<TRegistryRoundTrip> OwnRoundTrips();
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, RegistryContract, Store);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "tests/platform/RegistryTypedReads.h"

namespace orvella {

struct TRegistryRoundTrip {
  const char* label;
  TRegValue value;
};

// The values every store reads back unchanged, as many types as there are.
inline std::vector<TRegistryRoundTrip> RoundTripsOfEveryStore() {
  return {
      {"Text", {TRegistryValueKind::String, std::string("ftp.example.se \0", 16)}},
      {"TextWithEscapes", {TRegistryValueKind::String, std::string("C:\\Program Files\\\"Orvella\"\0", 27)}},
      {"SwedishText", {TRegistryValueKind::String, std::string("Sökväg åäö\0", 16)}},
      {"EmptyText", {TRegistryValueKind::String, std::string("\0", 1)}},
      {"TextWithNewLine", {TRegistryValueKind::String, std::string("a\nb\0", 4)}},
      {"ExpandText", {TRegistryValueKind::ExpandString, std::string("%HOME%\0", 7)}},
      {"MultiText", {TRegistryValueKind::MultiString, std::string("a\0b\0\0", 5)}},
      {"Dword", {TRegistryValueKind::DWord, std::string("\x2a\0\0\x80", 4)}},
      {"Binary", {TRegistryValueKind::Binary, std::string("\x01\xff\0", 3)}},
      {"EmptyBinary", {TRegistryValueKind::Binary, ""}},
      {"OtherType", {TRegistryValueKind(11), std::string(8, '\x07')}},
  };
}

inline std::string RegistryErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return "(no error)";
}

template <class Store>
class RegistryContract : public ::testing::Test {
 protected:
  Store store;
};

TYPED_TEST_SUITE_P(RegistryContract);

TYPED_TEST_P(RegistryContract, OpeningWithCreateMakesTheKeyAndWritesNoValue) {
  TRegistry reg(this->store.Path());
  EXPECT_FALSE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", false));
  EXPECT_FALSE(reg.HasCurrentKey());

  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Orvella\\Företag 1\\Uppgradering\\Start");
  EXPECT_EQ(reg.ReadString("1"), "");
  EXPECT_FALSE(reg.ValueExists("1"));

  // Parents exist with their children; names compare without ASCII case; a
  // path without a leading "\" is relative to the current key.
  TRegistry other(this->store.Path());
  EXPECT_TRUE(other.KeyExists("\\software\\ORVELLA\\Företag 1"));
  ASSERT_TRUE(other.OpenKey("\\Software\\Orvella\\", false));
  ASSERT_TRUE(other.OpenKey("Företag 1\\Uppgradering\\start", false)) << "relative to the current key";
  other.WriteString("1", "False");
  EXPECT_EQ(reg.ReadString("1"), "False");
}

TYPED_TEST_P(RegistryContract, EveryTypeIsReadBackAsWritten) {
  std::vector<TRegistryRoundTrip> cases = RoundTripsOfEveryStore();
  for (const TRegistryRoundTrip& own : TypeParam::OwnRoundTrips()) cases.push_back(own);
  for (const TRegistryRoundTrip& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string key = std::string("\\Software\\Test\\") + c.label;
    {
      TRegistry reg(this->store.Path());
      ASSERT_TRUE(reg.OpenKey(key + "\\", true));
      reg.WriteValue("v", c.value);
    }
    // Another object, as another program would read it; value names compare
    // without ASCII case.
    TRegistry reg(this->store.Path());
    ASSERT_TRUE(reg.OpenKey(key, false));
    std::optional<TRegValue> back = reg.ReadValue("V");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Type, c.value.Type);
    EXPECT_EQ(back->Data, c.value.Data);
  }
}

TYPED_TEST_P(RegistryContract, ReadStringAcceptsOnlyTextTypes) {
  TRegistry reg(this->store.Path());
  ExpectTypedReadsOfEveryStore(reg);
}

TYPED_TEST_P(RegistryContract, WritingWithoutAnOpenKeyFailsToSetData) {
  TRegistry reg(this->store.Path());
  EXPECT_EQ(RegistryErrorOf([&] { reg.WriteString("1", "x"); }), "Failed to set data for '1'");
}

TYPED_TEST_P(RegistryContract, AKeyRemovedSinceItWasOpenedIsWrittenAgain) {
  TRegistry reg(this->store.Path());
  ASSERT_TRUE(reg.OpenKey("\\Gone", true));
  this->store.RemoveEveryKey();
  EXPECT_EQ(reg.ReadString("1"), "");
  reg.WriteString("1", "back");
  EXPECT_EQ(reg.ReadString("1"), "back");
  TRegistry other(this->store.Path());
  ASSERT_TRUE(other.OpenKey("\\Gone", false));
  EXPECT_EQ(other.ReadString("1"), "back");
}

REGISTER_TYPED_TEST_SUITE_P(RegistryContract, OpeningWithCreateMakesTheKeyAndWritesNoValue,
                            EveryTypeIsReadBackAsWritten, ReadStringAcceptsOnlyTextTypes,
                            WritingWithoutAnOpenKeyFailsToSetData, AKeyRemovedSinceItWasOpenedIsWrittenAgain);

}  // namespace orvella
