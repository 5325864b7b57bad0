/*
 * Puts the shared canvas's strokes on a QPainter. Each stroke converts the colour and the
 * rectangle to Qt's types and sets the pen or brush it needs just before drawing, so no stroke
 * depends on what the previous one left behind. Pictures are decoded from their PNG data once per
 * picture and kept in function-local caches for the rest of the process; the greyed image is
 * derived from the cached pixmap. Text metrics come from the widget's font, and the painter gets
 * the same font, so measured and drawn text agree.
 */
#include "controls/CanvasQt.h"

#include "controls/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <map>

namespace orvella {

namespace {

// The lowest byte is red, the next green, the third blue, and any higher byte is ignored:
// 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
QColor qtColor(TColorValue value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// QRect's right() is Left + Width - 1, the same last pixel inside as TRect.
QRect qtRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); }

const QPixmap& pixmapOf(TPictureId picture) {
  static std::map<TPictureId, QPixmap> pixmaps;
  // operator[] inserts a null pixmap on first use, so a null entry means not yet decoded; a PNG
  // that fails to load stays null and is tried again on the next call.
  QPixmap& pixmap = pixmaps[picture];
  if (pixmap.isNull()) {
    const TPictureData data = PictureData(picture);
    pixmap.loadFromData(data.Png, uint(data.PngSize), "PNG");
  }
  return pixmap;
}

// A disabled control's picture: grey by the eye's weights of red, green
// and blue, at half its opacity (as on every toolkit).
const QImage& greyedImage(TPictureId picture) {
  static std::map<TPictureId, QImage> images;
  QImage& image = images[picture];
  // A non-null image has already been greyed and is reused as it is.
  if (!image.isNull()) return image;
  image = pixmapOf(picture).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      // Pure red (255, 0, 0) becomes grey 76; pure white stays 255.
      const int grey = int(0.3 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p));
      // Alpha is halved by integer division: 255 becomes 127.
      row[x] = qRgba(grey, grey, grey, qAlpha(p) / 2);
    }
  }
  return image;
}

}  // namespace

TQtTextMetrics::TQtTextMetrics(const QWidget& widget) : FMetrics(widget.font()) {}

int TQtTextMetrics::textWidth(const std::string& text) const {
  return FMetrics.horizontalAdvance(QString::fromStdString(text));
}

int TQtTextMetrics::lineHeight() const { return FMetrics.height(); }

TQtCanvas::TQtCanvas(QPainter& painter, const QWidget& widget) : FPainter(painter), FMetrics(widget) {
  FPainter.setFont(widget.font());
}

void TQtCanvas::fill(const TRect& area, TColorValue color) { FPainter.fillRect(qtRect(area), qtColor(color)); }

void TQtCanvas::line(TPoint from, TPoint to, TColorValue color) {
  FPainter.setPen(qtColor(color));
  FPainter.drawLine(from.X, from.Y, to.X, to.Y);
}

void TQtCanvas::rectangle(const TRect& area, TColorValue color) {
  FPainter.setPen(qtColor(color));
  FPainter.setBrush(Qt::NoBrush);
  // A one-pixel pen makes drawRect cover one pixel more in width and height, so the rectangle
  // shrinks by one to keep the frame inside `area`.
  FPainter.drawRect(qtRect(area).adjusted(0, 0, -1, -1));
}

void TQtCanvas::ellipse(const TRect& area, TColorValue color) {
  // save and restore keep antialiasing, the empty pen and the brush from reaching later strokes.
  FPainter.save();
  FPainter.setRenderHint(QPainter::Antialiasing);
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(qtColor(color));
  FPainter.drawEllipse(QRectF(area.Left, area.Top, area.Width, area.Height));
  FPainter.restore();
}

void TQtCanvas::text(const TRect& area, const std::string& text, TColorValue color, TTextAlign align) {
  FPainter.setPen(qtColor(color));
  const Qt::Alignment across = align == TTextAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  FPainter.drawText(qtRect(area), int(across | Qt::AlignVCenter | Qt::TextSingleLine), QString::fromStdString(text));
}

// Smooth transformation applies when the picture's size differs from `area`, for the greyed image
// and the pixmap alike.
void TQtCanvas::picture(TPictureId picture, const TRect& area, bool greyed) {
  FPainter.save();
  FPainter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (greyed)
    FPainter.drawImage(qtRect(area), greyedImage(picture));
  else
    FPainter.drawPixmap(qtRect(area), pixmapOf(picture));
  FPainter.restore();
}

}  // namespace orvella
