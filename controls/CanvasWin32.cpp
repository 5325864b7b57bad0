/*
 * Puts the shared canvas's strokes on a Win32 device context: fills, lines, frames and text go
 * through GDI, while ellipses and pictures go through GDI+ for smoothed edges, bicubic scaling and
 * the greying colour matrix. StartWin32Canvas must run before any GDI+ drawing and StopWin32Canvas
 * after the last. A canvas selects its font into the DC at construction and puts the previous one
 * back at destruction, so it must end while the DC is still valid. Pictures are decoded once per
 * picture and scale percentage and cached. The separate text metrics measure on a screen DC with
 * the same font fallback the canvas uses.
 */
#include "controls/CanvasWin32.h"

#include "controls/Pictures.h"
#include "controls/Win32Support.h"

#include <algorithm>
#include <map>
#include <utility>

#include <objidl.h>
#include <shlwapi.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace orvella {

namespace {

// The token from GdiplusStartup; zero means GDI+ is not started.
ULONG_PTR gdiplusToken = 0;

// RECT's right and bottom lie just outside, so they are Left + Width and Top + Height.
RECT winRect(const TRect& r) { return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height}; }

// Alpha 255 is fully opaque; the byte order matches the GDI colour, red in the lowest byte.
Gdiplus::Color plusColor(TColorValue color) {
  return Gdiplus::Color(255, BYTE(color & 0xFF), BYTE((color >> 8) & 0xFF), BYTE((color >> 16) & 0xFF));
}

// A picture's rendering for a window drawn `percent` percent as large.
Gdiplus::Bitmap* pictureBitmap(TPictureId picture, int percent) {
  // Keyed by picture and percent, so each DPI gets its own decoded bitmap; entries are kept for
  // the rest of the process, and a failed decode leaves a null entry that is tried again.
  static std::map<std::pair<TPictureId, int>, Gdiplus::Bitmap*> bitmaps;
  Gdiplus::Bitmap*& bitmap = bitmaps[{picture, percent}];
  if (!bitmap) {
    const TPictureData data = PictureData(picture, percent);
    IStream* stream = SHCreateMemStream(data.Png, UINT(data.PngSize));
    if (!stream) return nullptr;
    bitmap = Gdiplus::Bitmap::FromStream(stream);
    stream->Release();
  }
  return bitmap;
}

// The size of `text` in the font selected into `dc`.
SIZE extentOf(HDC dc, const std::string& text) {
  const std::wstring wide = WideText(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
  return size;
}

int lineHeightIn(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  return int(metrics.tmHeight);
}

// Runs `measure` on a screen DC with `font` selected.
template <class F>
int withFont(HFONT font, F measure) {
  HDC dc = GetDC(nullptr);
  // A null font falls back to DEFAULT_GUI_FONT, as in the canvas's constructor, so measuring and
  // painting use the same font.
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  const int result = measure(dc);
  // The previous object is selected back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return result;
}

}  // namespace

int TWin32TextMetrics::textWidth(const std::string& text) const {
  return withFont(FFont, [&](HDC dc) { return int(extentOf(dc, text).cx); });
}

int TWin32TextMetrics::lineHeight() const { return withFont(FFont, lineHeightIn); }

TWin32Canvas::TWin32Canvas(HDC dc, HFONT font, int dpi)
    : FDc(dc), FDpi(dpi), FOldFont(SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT))) {
  // Text is drawn without filling its background, over whatever was painted below.
  SetBkMode(FDc, TRANSPARENT);
}

// Puts back the font that was selected before the constructor ran.
TWin32Canvas::~TWin32Canvas() { SelectObject(FDc, FOldFont); }

int TWin32Canvas::textWidth(const std::string& text) const { return int(extentOf(FDc, text).cx); }

int TWin32Canvas::lineHeight() const { return lineHeightIn(FDc); }

void TWin32Canvas::fill(const TRect& area, TColorValue color) {
  const RECT r = winRect(area);
  // The colour goes straight to GDI; the brush lives only for this call.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(FDc, &r, brush);
  DeleteObject(brush);
}

// GDI leaves a line's last pixel out: it is set on its own.
void TWin32Canvas::line(TPoint from, TPoint to, TColorValue color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(FDc, pen);
  MoveToEx(FDc, from.X, from.Y, nullptr);
  LineTo(FDc, to.X, to.Y);
  SetPixelV(FDc, to.X, to.Y, color);
  SelectObject(FDc, old);
  DeleteObject(pen);
}

void TWin32Canvas::rectangle(const TRect& area, TColorValue color) {
  const RECT r = winRect(area);
  HBRUSH brush = CreateSolidBrush(color);
  // FrameRect draws one pixel wide along the inside of the RECT, as rectangle() promises.
  FrameRect(FDc, &r, brush);
  DeleteObject(brush);
}

void TWin32Canvas::ellipse(const TRect& area, TColorValue color) {
  Gdiplus::Graphics graphics(FDc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::SolidBrush brush(plusColor(color));
  graphics.FillEllipse(&brush, Gdiplus::REAL(area.Left), Gdiplus::REAL(area.Top), Gdiplus::REAL(area.Width),
                       Gdiplus::REAL(area.Height));
}

void TWin32Canvas::text(const TRect& area, const std::string& text, TColorValue color, TTextAlign align) {
  RECT r = winRect(area);
  const std::wstring wide = WideText(text);
  SetTextColor(FDc, color);
  const UINT across = align == TTextAlign::Center ? DT_CENTER : DT_LEFT;
  // DT_VCENTER takes effect only with DT_SINGLELINE; DT_NOPREFIX shows an ampersand as it is
  // instead of underlining the next letter.
  DrawTextW(FDc, wide.c_str(), int(wide.size()), &r, across | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The rendering made for the DPI where there is one (100, 150, 200 %), else
// the nearest smaller one scaled smoothly.
void TWin32Canvas::picture(TPictureId picture, const TRect& area, bool greyed) {
  // The percentage uses integer division: 144 DPI gives 150, 120 DPI gives 125.
  Gdiplus::Bitmap* bitmap = pictureBitmap(picture, FDpi * 100 / 96);
  if (!bitmap) return;
  Gdiplus::Graphics graphics(FDc);
  const int width = int(bitmap->GetWidth()), height = int(bitmap->GetHeight());
  // A bitmap as wide as `area` is drawn one to one with the default modes; any other width is
  // scaled bicubically with half-pixel offsets.
  if (width != area.Width) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  }
  if (!greyed) {
    graphics.DrawImage(bitmap, area.Left, area.Top, area.Width, area.Height);
    return;
  }
  // A disabled control's picture: grey by the eye's weights of red, green
  // and blue, at half its opacity (as on every toolkit).
  Gdiplus::ColorMatrix matrix = {{{0.3f, 0.3f, 0.3f, 0, 0},
                                  {0.59f, 0.59f, 0.59f, 0, 0},
                                  {0.11f, 0.11f, 0.11f, 0, 0},
                                  {0, 0, 0, 0.5f, 0},
                                  {0, 0, 0, 0, 1}}};
  // GDI+ multiplies the row (R, G, B, A, 1) by the matrix, so each output channel is 0.3 R + 0.59
  // G + 0.11 B and alpha is halved, as in the Qt canvas.
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  graphics.DrawImage(bitmap, Gdiplus::Rect(area.Left, area.Top, area.Width, area.Height), 0, 0, width, height,
                     Gdiplus::UnitPixel, &attributes);
}

// Each call makes a new icon from the cached bitmap, for the caller to own; no bitmap or a failed
// conversion gives nullptr.
HICON PictureIcon(TPictureId picture, int dpi) {
  Gdiplus::Bitmap* bitmap = pictureBitmap(picture, dpi * 100 / 96);
  HICON icon = nullptr;
  if (bitmap && bitmap->GetHICON(&icon) == Gdiplus::Ok) return icon;
  return nullptr;
}

// Must run before the first ellipse, picture or PictureIcon call.
void StartWin32Canvas() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
}

void StopWin32Canvas() {
  // A zero token means GDI+ was never started, and the reset makes a second call do nothing.
  if (gdiplusToken) Gdiplus::GdiplusShutdown(gdiplusToken);
  gdiplusToken = 0;
}

}  // namespace orvella
