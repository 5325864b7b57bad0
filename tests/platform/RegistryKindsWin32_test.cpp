// The registry store's value kinds beside the system's headers: included
// after <windows.h>, whose macros name the same numbers, the store's header
// still compiles, and each kind is the number the system gives its type.
#include <windows.h>

#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace orvella {

namespace {

struct KindCase {
  const char* name;
  TRegistryValueKind kind;
  DWORD systemType;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class RegistryKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(RegistryKinds, AreTheSystemsTypeNumbers) {
  EXPECT_EQ(static_cast<DWORD>(GetParam().kind), GetParam().systemType);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegistryKinds,
                         ::testing::Values(KindCase{"None", TRegistryValueKind::None, REG_NONE},
                                           KindCase{"String", TRegistryValueKind::String, REG_SZ},
                                           KindCase{"ExpandString", TRegistryValueKind::ExpandString, REG_EXPAND_SZ},
                                           KindCase{"Binary", TRegistryValueKind::Binary, REG_BINARY},
                                           KindCase{"DWord", TRegistryValueKind::DWord, REG_DWORD},
                                           KindCase{"MultiString", TRegistryValueKind::MultiString, REG_MULTI_SZ}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella
