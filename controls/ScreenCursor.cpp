/*
 * Keeps the cursor setting and counts its changes, so that a TMessageCursor puts back the setting
 * it found only when nothing set a cursor while it lived.
 */
#include "controls/ScreenCursor.h"

namespace orvella {

namespace {

int currentCursor = kDefaultCursor;
unsigned generation = 0;  // counts the changes made through SetScreenCursor

}  // namespace

void SetScreenCursor(int cursor) {
  ++generation;
  currentCursor = cursor;
  ShowToolkitCursor(cursor);
}

int ScreenCursor() { return currentCursor; }

TMessageCursor::TMessageCursor() : FFound(currentCursor), FGeneration(generation) {
  currentCursor = kDefaultCursor;
  ShowToolkitCursor(kDefaultCursor);
}

TMessageCursor::~TMessageCursor() {
  // A cursor set while the message was open wins, and the default cursor shows.
  if (generation != FGeneration) {
    SetScreenCursor(kDefaultCursor);
    return;
  }
  currentCursor = FFound;
  ShowToolkitCursor(FFound);
}

}  // namespace orvella
