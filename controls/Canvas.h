// A surface that the controls the window draws itself paint on, the same
// for every toolkit: DrawnControls.cpp draws the tab row, the page pane, the
// panels' edges, the lamp, the large buttons, the field border and the
// pictures on it once, and each toolkit only puts these few strokes on its
// screen (CanvasQt.cpp over a QPainter, CanvasWin32.cpp over a window's DC).
//
// Coordinates are the canvas's own pixels, at 0, 0 in its top left corner;
// rectangles are TRect (right() and bottom() the last pixel inside). Lengths
// of the layout, given for 96 DPI, become the canvas's pixels by scaled():
// the Win32 canvas draws at the monitor's DPI, the Qt one lets Qt scale.
//
// Threading: main thread only, while the control paints.
#pragma once

#include "controls/Controls.h"

#include <string>

namespace orvella {

// How the controls measure their texts: in the control's font, in the
// canvas's pixels.
class TTextMetrics {
 public:
  virtual ~TTextMetrics() = default;
  virtual int textWidth(const std::string& text) const = 0;
  virtual int lineHeight() const = 0;
  // A length of the layout (pixels at 96 DPI) in this surface's pixels.
  virtual int scaled(int pixels) const = 0;
};

// Where a text stands across its area; it is always centred from top to
// bottom, on one line.
enum class TTextAlign { Left, Center };

class TCanvas : public TTextMetrics {
 public:
  virtual void fill(const TRect& area, TColorValue color) = 0;
  // A line one pixel wide from `from` to `to`, both ends drawn.
  virtual void line(TPoint from, TPoint to, TColorValue color) = 0;
  // A frame one pixel wide along the inside of `area`.
  virtual void rectangle(const TRect& area, TColorValue color) = 0;
  // A filled ellipse inside `area`, smoothed at its edge, with no outline.
  virtual void ellipse(const TRect& area, TColorValue color) = 0;
  // One line of text in the control's font, clipped to `area`.
  virtual void text(const TRect& area, const std::string& text, TColorValue color, TTextAlign align) = 0;
  // `picture` scaled into `area`; greyed and faint for a disabled control.
  virtual void picture(TPictureId picture, const TRect& area, bool greyed) = 0;
};

}  // namespace orvella
