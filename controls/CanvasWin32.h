// The canvas on Win32: GDI (and GDI+ for the smooth lamp and the pictures)
// on a device context while a window paints, in the control's font, at the
// DPI its form is laid out for. Only controls/*Win32.cpp include it.
//
// Threading: main thread only.
#pragma once

#include "controls/Canvas.h"

#include <windows.h>

namespace orvella {

// Measures in `font` at `dpi`.
class TWin32TextMetrics : public TTextMetrics {
 public:
  TWin32TextMetrics(HFONT font, int dpi) : FFont(font), FDpi(dpi) {}
  int textWidth(const std::string& text) const override;
  int lineHeight() const override;
  int scaled(int pixels) const override { return MulDiv(pixels, FDpi, 96); }

 protected:
  HFONT FFont;
  int FDpi;
};

class TWin32Canvas : public TCanvas {
 public:
  // Paints on `dc` in `font` at `dpi`.
  TWin32Canvas(HDC dc, HFONT font, int dpi);
  ~TWin32Canvas() override;
  TWin32Canvas(const TWin32Canvas&) = delete;
  TWin32Canvas& operator=(const TWin32Canvas&) = delete;
  int textWidth(const std::string& text) const override;
  int lineHeight() const override;
  int scaled(int pixels) const override { return MulDiv(pixels, FDpi, 96); }
  void fill(const TRect& area, TColorValue color) override;
  void line(TPoint from, TPoint to, TColorValue color) override;
  void rectangle(const TRect& area, TColorValue color) override;
  void ellipse(const TRect& area, TColorValue color) override;
  void text(const TRect& area, const std::string& text, TColorValue color, TTextAlign align) override;
  void picture(TPictureId picture, const TRect& area, bool greyed) override;

 private:
  HDC FDc;
  int FDpi;
  HGDIOBJ FOldFont;
};

// `picture` as an icon for a window at `dpi`; null when it cannot be made.
HICON PictureIcon(TPictureId picture, int dpi);
// Starts and stops GDI+, which the canvas draws the lamp and pictures with.
void StartWin32Canvas();
void StopWin32Canvas();

}  // namespace orvella
