/*
 * Paints self-drawn controls (a tab row and its page pane, panel edges, a lamp, centred pictures,
 * large buttons and field borders) onto a TCanvas using only each call's arguments. A tab row is
 * built in three steps: TabRects lays the tabs out, DrawTabRow paints them, and TabAt maps a point
 * back to a tab index. DrawPagePane then takes the current tab's rectangle and leaves the frame
 * open beneath it. Sizes are given at 96 DPI and pass through the canvas's scaled() before use.
 */
#include "controls/DrawnControls.h"

#include "controls/Pictures.h"

#include <algorithm>

namespace orvella {

namespace {

const TColorValue kBorderGray = 0xA0A0A0;
const TColorValue kSilver = 0xC0C0C0;
// The room between a large button's picture and its caption, at 96 DPI.
const int kPictureGap = 4;

// `color` darker by a factor of percent/100, as a pressed face is.
TColorValue darker(TColorValue color, int percent) {
  // Each 8-bit channel is multiplied by 100/percent, so percent 112 turns 0xFF into 25500/112 =
  // 227 (0xE3); the result is shifted back into place.
  auto channel = [&](int shift) { return TColorValue(((color >> shift) & 0xFF) * 100 / percent) << shift; };
  return channel(0) | channel(8) | channel(16);
}

}  // namespace

// ---- tabbed pages ----------------------------------------------------------

std::vector<TRect> TabRects(const TTextMetrics& metrics, const std::vector<std::string>& captions) {
  std::vector<TRect> tabs;
  int left = 0;
  for (const std::string& caption : captions) {
    const int width = metrics.textWidth(caption) + 2 * metrics.scaled(kTabPadding);
    tabs.push_back({left, 0, width, metrics.scaled(kTabRowHeight)});
    left += width;
  }
  return tabs;
}

// Tabs are tested in order with both edges inclusive, so the first match wins; an empty list or a
// miss gives -1.
int TabAt(const std::vector<TRect>& tabs, TPoint point) {
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TRect& r = tabs[i];
    if (point.X >= r.Left && point.X <= r.right() && point.Y >= r.Top && point.Y <= r.bottom()) return int(i);
  }
  return -1;
}

// Neighbouring tabs share one border line; the current tab is drawn last,
// two pixels higher than the others, and opens into the page below (the
// pane's frame draws the line under the others).
void DrawTabRow(TCanvas& canvas, int width, const std::vector<std::string>& captions, int current, int hot,
                const TTabRowLook& look) {
  // The canvas serves as the text metrics here, so hit-testing with TabRects on the same captions
  // finds the same rectangles.
  const std::vector<TRect> tabs = TabRects(canvas, captions);
  canvas.fill({0, 0, width, canvas.scaled(kTabRowHeight)}, look.Strip);
  auto drawTab = [&](int i) {
    TRect r = tabs[size_t(i)];
    const bool isCurrent = i == current;
    // Each tab after the first reaches one pixel left onto its neighbour's right border, so the
    // two share a single line.
    if (i > 0) {
      r.Left -= 1;
      r.Width += 1;
    }
    if (!isCurrent) {
      r.Top += 2;
      r.Height -= 2;
    }
    canvas.fill(r, isCurrent ? look.Active : look.Inactive);
    canvas.line({r.Left, r.Top}, {r.right(), r.Top}, kBlack);
    canvas.line({r.Left, r.Top}, {r.Left, r.bottom()}, kBlack);
    canvas.line({r.right(), r.Top}, {r.right(), r.bottom()}, kBlack);
    canvas.text({r.Left + 1, r.Top, r.Width - 1, r.Height}, captions[size_t(i)], i == hot ? look.HotText : look.Text,
                TTextAlign::Center);
  };
  // Inactive tabs are painted first so the taller current tab overlays their shared borders; an
  // out-of-range current leaves every tab inactive.
  for (int i = 0; i < int(captions.size()); ++i)
    if (i != current) drawTab(i);
  if (current >= 0 && current < int(captions.size())) drawTab(current);
}

void DrawPagePane(TCanvas& canvas, TPoint size, TColorValue color, const TRect& currentTab) {
  const int top = canvas.scaled(kTabRowHeight);
  const TRect pane{0, top, size.X, size.Y - top};
  canvas.fill(pane, color);
  canvas.rectangle(pane, kBlack);
  // The current tab opens into the page: no line under it.
  if (currentTab.Width > 0) {
    // A first tab at x = 0 keeps the frame's left line, and the right end stops one pixel short so
    // the tab's own right border survives.
    const int left = currentTab.Left + (currentTab.Left == 0 ? 1 : 0);
    canvas.line({left, top}, {currentTab.right() - 1, top}, color);
  }
}

// Inside the frame, with the margin that the pages' layout was drawn for.
TRect PageArea(TPoint size) {
  // The tab row height is used unscaled here, matching the 96-DPI layout the pages were drawn for,
  // and the width and height never go below zero.
  const int top = kTabRowHeight + 2;
  return {4, top, std::max(0, size.X - 8), std::max(0, size.Y - top - 2)};
}

// ---- panels, lamp, pictures ------------------------------------------------

void DrawPanelEdge(TCanvas& canvas, const TRect& r) {
  canvas.line({r.Left, r.Top}, {r.right(), r.Top}, kWhite);
  canvas.line({r.Left, r.Top}, {r.Left, r.bottom()}, kWhite);
  canvas.line({r.Left, r.bottom()}, {r.right(), r.bottom()}, kBorderGray);
  canvas.line({r.right(), r.Top}, {r.right(), r.bottom()}, kBorderGray);
}

void DrawLamp(TCanvas& canvas, const TRect& area, TColorValue color) {
  // The circle uses the shorter side, so a 40×20 area gets a 20-pixel lamp offset 10 pixels from
  // its left.
  const int diameter = std::min(area.Width, area.Height);
  canvas.ellipse({area.Left + (area.Width - diameter) / 2, area.Top + (area.Height - diameter) / 2, diameter, diameter},
                 color);
}

void DrawCentredPicture(TCanvas& canvas, const TRect& area, TPictureId picture, bool greyed) {
  const int side = canvas.scaled(PictureSide(picture));
  canvas.picture(picture, {area.Left + (area.Width - side) / 2, area.Top + (area.Height - side) / 2, side, side},
                 greyed);
}

// ---- buttons and fields ----------------------------------------------------

void DrawLargeButton(TCanvas& canvas, const TRect& r, const std::string& caption, TColorValue face,
                     TPictureId picture, const TButtonState& state) {
  canvas.fill(r, state.Pressed ? darker(face, 112) : face);
  canvas.rectangle(r, state.Focused ? kNavy : kSilver);
  const int gap = canvas.scaled(kPictureGap), side = canvas.scaled(PictureSide(picture));
  const int textWidth = canvas.textWidth(caption);
  // Picture, gap and caption are centred as one group: width 100, side 16, gap 4 and text 40 give
  // left = r.Left + 20.
  const int left = r.Left + (r.Width - (side + gap + textWidth)) / 2;
  canvas.picture(picture, {left, r.Top + (r.Height - side) / 2, side, side}, state.Disabled);
  // Disabled takes precedence over hot.
  const TColorValue color = state.Disabled ? kGray : state.Hot ? kWhite : kNavy;
  // The caption box runs from just after the gap to the button's right edge.
  canvas.text({left + side + gap, r.Top, r.right() - (left + side + gap) + 1, r.Height}, caption, color,
              TTextAlign::Left);
}

void DrawFieldBorder(TCanvas& canvas, const TRect& area) { canvas.rectangle(area, kBorderGray); }

void DrawFieldTopMargin(TCanvas& canvas, const TRect& area, int height, TColorValue color) {
  // The strip starts at the area's top and spans its whole width.
  canvas.fill({area.Left, area.Top, area.Width, height}, color);
}

}  // namespace orvella
