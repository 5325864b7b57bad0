#include "controls/ScreenCursor.h"

#include <QApplication>

namespace {

int currentCursor = kDefaultCursor;
unsigned generation = 0;  // counts the changes made through SetScreenCursor

// Shows `cursor` with at most one override cursor on Qt's stack.
void showCursor(int cursor) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (cursor == kHourglassCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
}

}  // namespace

void SetScreenCursor(int cursor) {
  ++generation;
  currentCursor = cursor;
  showCursor(cursor);
}

int ScreenCursor() { return currentCursor; }

TMessageCursor::TMessageCursor() : FFound(currentCursor), FGeneration(generation) {
  currentCursor = kDefaultCursor;
  showCursor(kDefaultCursor);
}

TMessageCursor::~TMessageCursor() {
  if (generation != FGeneration) {
    SetScreenCursor(kDefaultCursor);
    return;
  }
  currentCursor = FFound;
  showCursor(FFound);
}
