// The typed reads of a registry object, the same on every store: only text
// types read as text, a DWORD as an integer, and nothing without a key.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Exceptions.h"
#include "platform/Registry.h"

namespace orvella {

// REQUIRES: `reg` can create the key "\K" of its store.
inline void ExpectTypedReadsOfEveryStore(TRegistry& reg) {
  auto messageOf = [](auto action) -> std::string {
    try {
      action();
    } catch (const ERegistryException& e) {
      return e.Message();
    }
    return "(no error)";
  };
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("1", 7);
  reg.WriteString("text", "abc");
  reg.WriteExpandString("expand", "%PATH%");
  reg.WriteValue("cut", {TRegistryValueKind::String, std::string("before\0after\0", 13)});
  reg.WriteValue("nothing", {TRegistryValueKind::Binary, ""});
  reg.WriteValue("bytes", {TRegistryValueKind::Binary, "xy"});

  EXPECT_EQ(messageOf([&] { reg.ReadString("1"); }), "Invalid data type for '1'");
  EXPECT_EQ(messageOf([&] { reg.ReadString("bytes"); }), "Invalid data type for 'bytes'");
  EXPECT_EQ(reg.ReadString("text"), "abc");
  EXPECT_EQ(reg.ReadString("expand"), "%PATH%") << "returned without expansion";
  EXPECT_EQ(reg.ReadString("cut"), "before");
  EXPECT_EQ(reg.ReadString("nothing"), "") << "a value without data reads as empty, whatever its type";
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_EQ(reg.ReadInteger("1"), 7);
  EXPECT_EQ(messageOf([&] { reg.ReadInteger("text"); }), "Invalid data type for 'text'");

  reg.CloseKey();
  EXPECT_EQ(reg.ReadString("text"), "") << "no current key: nothing to read";
}

}  // namespace orvella
