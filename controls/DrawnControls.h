// The controls the window draws itself, drawn once for every toolkit on a
// TCanvas: the flat row of tabs with its hot tab, the page pane beneath it,
// a panel's raised edge, the lamp, a large button with its picture, a text
// field's border, a picture. The toolkits call these from their paint
// events; what is drawn depends only on the arguments, so that both
// toolkits draw the same pixels where their fonts agree.
//
// Threading: main thread only.
#pragma once

#include "controls/Canvas.h"
#include "controls/Controls.h"

#include <string>
#include <vector>

namespace orvella {

// ---- tabbed pages ----------------------------------------------------------

// The row of tabs, at 96 DPI: how high it is and the room beside a caption.
inline constexpr int kTabRowHeight = 20;
inline constexpr int kTabPadding = 8;

struct TTabRowLook {
  TColorValue Active = kWhite;
  TColorValue Inactive = 0xC0C0C0;
  TColorValue Text = kBlack;
  TColorValue HotText = kBlue;
  TColorValue Strip = kWhite;  // beside the tabs
};

// Where each tab lies in the row, in the metrics' pixels: as wide as its
// caption with padding on both sides, side by side from the left.
std::vector<TRect> TabRects(const TTextMetrics& metrics, const std::vector<std::string>& captions);
// The tab at `point`, or -1 for none.
int TabAt(const std::vector<TRect>& tabs, TPoint point);
// The row of tabs, `width` wide: the current one two pixels higher than the
// others and open into the page below; the caption under the mouse (`hot`)
// in the hot colour.
void DrawTabRow(TCanvas& canvas, int width, const std::vector<std::string>& captions, int current, int hot,
                const TTabRowLook& look);
// The pane under the row of tabs of pages `size` large: the page colour in
// a black frame, open under the current tab.
void DrawPagePane(TCanvas& canvas, TPoint size, TColorValue color, const TRect& currentTab);
// Where the pages lie inside tabbed pages `size` large (at 96 DPI).
TRect PageArea(TPoint size);

// ---- panels, lamp, pictures ------------------------------------------------

// A panel's thin raised edge along the inside of `area`.
void DrawPanelEdge(TCanvas& canvas, const TRect& area);
// The lamp: a circle of `color` as large as fits `area`, centred in it.
void DrawLamp(TCanvas& canvas, const TRect& area, TColorValue color);
// `picture` at its own size centred in `area`.
void DrawCentredPicture(TCanvas& canvas, const TRect& area, TPictureId picture, bool greyed);

// ---- buttons and fields ----------------------------------------------------

struct TButtonState {
  bool Pressed = false;
  bool Disabled = false;
  bool Focused = false;
  bool Hot = false;  // under the mouse
};

// A large button filling `area`: its face (darker while pressed), a silver
// edge (navy with the focus), the picture and the caption centred together,
// the caption navy, white under the mouse, grey when disabled.
void DrawLargeButton(TCanvas& canvas, const TRect& area, const std::string& caption, TColorValue face,
                     TPictureId picture, const TButtonState& state);
// A text field's thin grey border along the inside of `area`.
void DrawFieldBorder(TCanvas& canvas, const TRect& area);
// The strip above a field's text (its top margin, `height` canvas pixels),
// in the field's colour.
void DrawFieldTopMargin(TCanvas& canvas, const TRect& area, int height, TColorValue color);

}  // namespace orvella
