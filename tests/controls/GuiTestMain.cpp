// The main of the widget tests on a toolkit other than Qt: the toolkit's
// application, then every test.
#include "controls/GuiApplication.h"

#include <gtest/gtest.h>

using namespace orvella;

int main(int argc, char** argv) {
  TGuiApplication application(argc, argv, "no display\n");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
