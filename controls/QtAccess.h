// For tests of the Qt implementation only: the Qt widgets behind the
// controls, to drive them with Qt's test events and to look at what they
// draw. The window's code never includes this header.
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

#include <QFont>
#include <QString>

class QWidget;

namespace orvella {

// The widget that stands for `control` (for a form: its window).
QWidget* QtWidget(const TControl* control);
// The row of tabs of `pages`.
QWidget* QtTabRow(const TTabbedPages* pages);
// The control a widget stands for; null for a widget that stands for none.
TControl* ControlOf(const QWidget* widget);

// The window's font at a character height in pixels: the classic dialog font
// when the system has it, else Liberation Sans, narrowed a little so that
// texts take about the width they take in the dialog font.
QFont DialogFont(int pixelSize, bool bold = false);

inline QString QtText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace orvella
