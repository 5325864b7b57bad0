// What only the Win32 implementation of the controls has to get right on
// its own: the edit control's caret and scrolling behind a text field. What
// both toolkits share is in Controls_test.cpp.
#include "controls/Controls.h"
#include "controls/Win32Access.h"

#include <gtest/gtest.h>

#include <string>

TEST(Win32TextField, ALongTextShowsFromItsStartWithTheCaretBeforeIt) {
  TForm window;
  window.resize(200, 40);
  auto* field = new TTextField(&window);
  field->setGeometry(0, 0, 186, 18);
  field->setReadOnly(true);
  window.show();

  field->setText("/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj");
  EXPECT_EQ(SendMessageW(Win32Window(field), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  DWORD start = 0, end = 0;
  SendMessageW(Win32Window(field), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u) << "the caret stands before the first character";
  field->setCentered(true);
  EXPECT_EQ(field->text(), "/home/orvella/.local/share/Orvella/Backup/databaser/2024/maj") << "kept when made again";
  EXPECT_TRUE(field->isReadOnly());
}

