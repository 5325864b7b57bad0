// The controls the window draws itself, as DrawnControls.cpp draws them for
// every toolkit: recorded on a canvas that keeps its strokes, without a
// window.
#include "controls/DrawnControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella {

namespace {

// Every character 6 pixels wide, lines 14 high, at `scale` times 96 DPI.
class TRecordingCanvas : public TCanvas {
 public:
  // FScale multiplies every metric the canvas reports. The drawing calls only record a stroke and
  // never draw anything.
  explicit TRecordingCanvas(int scale = 1) : FScale(scale) {}
  // One recorded drawing call. Kind names the call. Text is set only for text strokes and Greyed
  // only for pictures; other strokes keep the defaults.
  struct TStroke {
    std::string Kind;
    TRect Area;
    TColorValue Color = 0;
    std::string Text;
    bool Greyed = false;
  };
  // Kept in call order, so tests can check what was drawn first and last.
  std::vector<TStroke> Strokes;

  int textWidth(const std::string& text) const override { return 6 * int(text.size()) * FScale; }
  int lineHeight() const override { return 14 * FScale; }
  int scaled(int pixels) const override { return pixels * FScale; }
  void fill(const TRect& area, TColorValue color) override { Strokes.push_back({"fill", area, color}); }
  // The two end points are kept as an inclusive rectangle. A line from (2,5) to (9,5) becomes Left
  // 2, Top 5, Width 8, Height 1.
  void line(TPoint from, TPoint to, TColorValue color) override {
    Strokes.push_back({"line", {from.X, from.Y, to.X - from.X + 1, to.Y - from.Y + 1}, color});
  }
  void rectangle(const TRect& area, TColorValue color) override { Strokes.push_back({"rectangle", area, color}); }
  void ellipse(const TRect& area, TColorValue color) override { Strokes.push_back({"ellipse", area, color}); }
  // The alignment is dropped, so no test here can check it.
  void text(const TRect& area, const std::string& text, TColorValue color, TTextAlign) override {
    Strokes.push_back({"text", area, color, text});
  }
  void picture(TPictureId, const TRect& area, bool greyed) override {
    Strokes.push_back({"picture", area, 0, "", greyed});
  }
  // Returns the first stroke of that kind in drawing order, or nullptr. An empty text matches a
  // stroke of any text.
  const TStroke* find(const std::string& kind, const std::string& text = "") const {
    for (const TStroke& s : Strokes)
      if (s.Kind == kind && (text.empty() || s.Text == text)) return &s;
    return nullptr;
  }

 private:
  int FScale;
};

// "Program" and "Databas" both have 7 characters, so their tabs are equally wide: 42 pixels of
// text each at scale 1.
const std::vector<std::string> kCaptions = {"Program", "Databas", "Inställning"};

}  // namespace

TEST(TabRow, TabsLieSideBySideAsWideAsTheirCaptionsWithPaddingAtEveryScale) {
  // Each scale is its own trace, so a failure reports which scale broke.
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const TRecordingCanvas metrics(scale);
    const std::vector<TRect> tabs = TabRects(metrics, kCaptions);
    ASSERT_EQ(tabs.size(), 3u);
    // Each tab starts where the previous one ends, with no gap between them.
    int left = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
      EXPECT_EQ(tabs[i].Left, left);
      // At scale 1, "Program" gives 42 + 2 * kTabPadding.
      EXPECT_EQ(tabs[i].Width, metrics.textWidth(kCaptions[i]) + 2 * kTabPadding * scale);
      EXPECT_EQ(tabs[i].Height, kTabRowHeight * scale);
      left += tabs[i].Width;
    }
    EXPECT_EQ(TabAt(tabs, {tabs[1].Left, 5}), 1);
    // right() still hits the tab, so a tab's right edge counts as inside it.
    EXPECT_EQ(TabAt(tabs, {tabs[1].right(), 5}), 1);
    EXPECT_EQ(TabAt(tabs, {tabs[2].right() + 1, 5}), -1) << "beside the tabs";
    // A y equal to the row height is already outside, so the row covers y from 0 to its height
    // minus one.
    EXPECT_EQ(TabAt(tabs, {1, kTabRowHeight * scale}), -1) << "below the row";
  }
}

TEST(TabRow, TheCurrentTabIsDrawnLastAndHigherTheHotCaptionInItsColour) {
  TRecordingCanvas canvas;
  // By the assertions below: the fifth value fills the strip, the third colours ordinary captions
  // and the fourth the hot caption.
  TTabRowLook look{kWhite, 0xC0C0C0, kNavy, kBlue, 0xEEEEEE};
  // A row 362 wide with tab 1 ("Databas") current and tab 2 ("Inställning") hot.
  DrawTabRow(canvas, 362, kCaptions, 1, 2, look);
  ASSERT_FALSE(canvas.Strokes.empty());
  EXPECT_EQ(canvas.Strokes.front().Kind, "fill");
  EXPECT_EQ(canvas.Strokes.front().Color, 0xEEEEEEu) << "the strip first";
  EXPECT_EQ(canvas.Strokes.back().Text, "Databas") << "the current tab last";
  // The caption strokes in drawing order. The current tab is drawn last, so texts[2] is its
  // caption.
  std::vector<const TRecordingCanvas::TStroke*> texts;
  for (const auto& s : canvas.Strokes)
    if (s.Kind == "text") texts.push_back(&s);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->Area.Top, 2) << "a tab not current stands two pixels lower";
  EXPECT_EQ(texts[2]->Area.Top, 0);
  EXPECT_EQ(canvas.find("text", "Inställning")->Color, kBlue) << "the hot caption";
  EXPECT_EQ(canvas.find("text", "Program")->Color, kNavy);
}

TEST(PagePane, OpensUnderTheCurrentTab) {
  TRecordingCanvas canvas;
  const TRect tab{60, 0, 58, kTabRowHeight};
  // A pane of 362 by 99 in the page colour, under a current tab at x 60 that is 58 wide.
  DrawPagePane(canvas, {362, 99}, 0xF0EFEC, tab);
  // The last stroke erases the frame's top edge under the tab, so the tab and the page read as
  // one.
  const TRecordingCanvas::TStroke& gap = canvas.Strokes.back();
  EXPECT_EQ(gap.Kind, "line");
  EXPECT_EQ(gap.Color, 0xF0EFECu) << "in the page colour, over the frame";
  EXPECT_EQ(gap.Area.Top, kTabRowHeight);
  EXPECT_EQ(gap.Area.Left, tab.Left);
  // The page is inset 4 pixels on the left and right, 22 at the top and 2 at the bottom: 362 - 8 =
  // 354 and 99 - 22 - 2 = 75.
  EXPECT_EQ(PageArea({362, 99}), (TRect{4, 22, 354, 75}));
}

// A large button's look by its state: face, edge, caption, picture.
struct ButtonCase {
  const char* Name;
  TButtonState State;
  TColorValue Face, Edge, Caption;
  bool Greyed;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.Name; }

class LargeButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(LargeButton, LooksAsItsStateSays) {
  const ButtonCase& c = GetParam();
  TRecordingCanvas canvas;
  // The caption "Starta" has six characters, so it is 36 pixels wide on this canvas.
  DrawLargeButton(canvas, {0, 0, 96, 21}, "Starta", 0xC8F0FF, TPictureId::Start, c.State);
  // find takes the first stroke of each kind, so these checks are on the first fill and the first
  // rectangle.
  EXPECT_EQ(canvas.find("fill")->Color, c.Face);
  EXPECT_EQ(canvas.find("rectangle")->Color, c.Edge);
  EXPECT_EQ(canvas.find("text", "Starta")->Color, c.Caption);
  EXPECT_EQ(canvas.find("picture")->Greyed, c.Greyed);
  // The picture and the caption stand together in the middle.
  const TRect picture = canvas.find("picture")->Area, caption = canvas.find("text", "Starta")->Area;
  EXPECT_EQ(picture.Width, 16);
  EXPECT_EQ(caption.Left, picture.Left + 16 + 4);
  // The content is 16 + 4 + 36 = 56 pixels. (96 - 56) / 2 = 20, so the picture starts at 20 and
  // the caption at 40.
  EXPECT_EQ(picture.Left, (96 - (16 + 4 + 36)) / 2);
}

// Only Pressed changes the face and edge colours, and only Disabled greys the picture. The last
// argument names each instance by its Name.
INSTANTIATE_TEST_SUITE_P(
    States, LargeButton,
    ::testing::Values(ButtonCase{"AtRest", {}, 0xC8F0FF, 0xC0C0C0, kNavy, false},
                      ButtonCase{"UnderTheMouse", {false, false, false, true}, 0xC8F0FF, 0xC0C0C0, kWhite, false},
                      ButtonCase{"Pressed", {true, false, true, true}, 0xB2D6E3, kNavy, kWhite, false},
                      ButtonCase{"Disabled", {false, true, false, false}, 0xC8F0FF, 0xC0C0C0, kGray, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Lamp, IsTheLargestCircleCentredInItsArea) {
  TRecordingCanvas canvas;
  DrawLamp(canvas, {0, 0, 18, 16}, 0x00FF00);
  // The diameter is the smaller side, 16. It is centred across the 18-pixel width with (18 - 16) /
  // 2 = 1.
  EXPECT_EQ(canvas.find("ellipse")->Area, (TRect{1, 0, 16, 16}));
}

}  // namespace orvella
