// The canvas on Qt: a QPainter on a widget while it paints, in the widget's
// font. Qt scales the whole window for the display, so the layout's lengths
// are the canvas's pixels. Only controls/*Qt.cpp include it.
//
// Threading: main thread only.
#pragma once

#include "controls/Canvas.h"

#include <QFontMetrics>

class QPainter;
class QWidget;

namespace orvella {

// Measures in `widget`'s font.
class TQtTextMetrics : public TTextMetrics {
 public:
  explicit TQtTextMetrics(const QWidget& widget);
  int textWidth(const std::string& text) const override;
  int lineHeight() const override;
  int scaled(int pixels) const override { return pixels; }

 private:
  QFontMetrics FMetrics;
};

class TQtCanvas : public TCanvas {
 public:
  // Paints on `painter`, which paints on `widget`.
  TQtCanvas(QPainter& painter, const QWidget& widget);
  int textWidth(const std::string& text) const override { return FMetrics.textWidth(text); }
  int lineHeight() const override { return FMetrics.lineHeight(); }
  int scaled(int pixels) const override { return pixels; }
  void fill(const TRect& area, TColorValue color) override;
  void line(TPoint from, TPoint to, TColorValue color) override;
  void rectangle(const TRect& area, TColorValue color) override;
  void ellipse(const TRect& area, TColorValue color) override;
  void text(const TRect& area, const std::string& text, TColorValue color, TTextAlign align) override;
  void picture(TPictureId picture, const TRect& area, bool greyed) override;

 private:
  QPainter& FPainter;
  TQtTextMetrics FMetrics;
};

}  // namespace orvella
