// The text helpers: trimming at the ends.
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace orvella {

// Any byte at either end that is a blank or a control character, \x01 included, is stripped. Inner
// blanks stay, and bytes of UTF-8 letters count as neither, so they stay too.
TEST(TrimText, RemovesBlanksAndControlCharactersAtTheEndsOnly) {
  EXPECT_EQ(TrimText(" \t\r\n ftp.example.se \x01"), "ftp.example.se");
  EXPECT_EQ(TrimText("C:\\Program Files\\Orvella"), "C:\\Program Files\\Orvella");
  EXPECT_EQ(TrimText("  inne  i  "), "inne  i");
  EXPECT_EQ(TrimText("åäö"), "åäö") << "bytes of UTF-8 letters are no control characters";
  EXPECT_EQ(TrimText(" \t "), "");
}

}  // namespace orvella
