#include "controls/ScreenCursor.h"

#include <QApplication>

namespace orvella {

// At most one override cursor on Qt's stack.
void ShowToolkitCursor(int cursor) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (cursor == kHourglassCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool ScreenShowsHourglass() {
  return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

}  // namespace orvella
