// The controls the maintenance window is built from: the window's only view
// of a GUI toolkit. Each control is a small class with the events the window
// relies on beyond a plain toolkit control: a push button that reports the
// mouse going down before its click, tabbed pages whose page-changed event
// follows exactly the real changes, text fields with a double-click event,
// the circle lamp and panels that cover what lies beneath them.
//
// The tree of controls and the rules of their events are shared
// (Controls.cpp); the controls the window draws itself are drawn once on a
// canvas (DrawnControls.cpp over Canvas.h). Each toolkit, chosen by the
// build, keeps its native windows and their messages, native text editing
// and the canvas's strokes: ControlsQt.cpp (Qt Widgets) and ControlsWin32.cpp
// (plain Win32 windows and GDI).
//
// Texts are UTF-8. Colours are 32-bit colour values: red in the low byte,
// green in the next, blue in the next (TColorValue). Geometry is in pixels
// of the parent's client area as laid out for 96 DPI: on a display of more
// DPI the toolkit scales the whole window (fonts and pictures included).
//
// Ownership: a control belongs to its parent control, which destroys it; a
// form (a top-level window) belongs to whoever created it.
//
// Threading: main thread only, like every window of the toolkits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvella {

using TColorValue = std::uint32_t;

inline constexpr TColorValue kBlack = 0x000000;
inline constexpr TColorValue kWhite = 0xFFFFFF;
inline constexpr TColorValue kNavy = 0x800000;  // dark blue
inline constexpr TColorValue kBlue = 0xFF0000;
inline constexpr TColorValue kGray = 0x808080;

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
  int right() const { return Left + Width - 1; }
  int bottom() const { return Top + Height - 1; }
  TPoint center() const { return {Left + (Width - 1) / 2, Top + (Height - 1) / 2}; }
  bool contains(const TRect& r) const {
    return r.Left >= Left && r.Top >= Top && r.right() <= right() && r.bottom() <= bottom();
  }
};

// The mouse buttons a mouse-down reports.
enum class TMouseButton { Left, Right, Middle };

// How a control takes the keyboard focus: by Tab and by click, by click
// only, or never.
enum class TFocusRule { TabAndClick, ClickOnly, Never };

// The pictures the window shows, shared by every toolkit as image resources
// (controls/resources).
enum class TPictureId { Owl, Download, Start, Backup, Send };

struct TControlImpl;  // the toolkit's side of a control
// Frees a TControlImpl; defined by the toolkit, which alone knows it whole.
struct TControlImplDeleter {
  void operator()(TControlImpl* impl) const;
};

class TControl {
 public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TControl* parent() const { return FParent; }

  void setGeometry(int left, int top, int width, int height);
  void setGeometry(const TRect& rect) { setGeometry(rect.Left, rect.Top, rect.Width, rect.Height); }
  TRect geometry() const;
  void move(int left, int top);
  void resize(int width, int height) { setGeometry(x(), y(), width, height); }
  TPoint pos() const;
  int x() const { return geometry().Left; }
  int y() const { return geometry().Top; }
  int width() const { return geometry().Width; }
  int height() const { return geometry().Height; }
  // The control's own area, at 0, 0.
  TRect rect() const { return {0, 0, width(), height()}; }

  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  void setVisible(bool visible);
  // Shown on the screen: this control and every one it lies on are shown.
  bool isVisible() const;
  // Would be shown when `ancestor` is.
  bool isVisibleTo(const TControl* ancestor) const;

  void setEnabled(bool enabled);
  bool isEnabled() const;

  // The control's hint (see HintMirror.h).
  void setHint(const std::string& hint);
  std::string hint() const;

  // The dialog font at a character height in pixels (see DialogFont).
  void setFont(int pixelHeight, bool bold = false);
  int fontPixelHeight() const { return FFontHeight; }
  // How wide `text` is in this control's font, and how high a line is.
  int textWidth(const std::string& text) const;
  int lineHeight() const;

  void setTextColor(TColorValue color);

  void setFocusRule(TFocusRule rule);
  TFocusRule focusRule() const { return FFocusRule; }
  void setFocus();
  bool hasFocus() const;

  // The direct child lying at `point` (this control's coordinates), the
  // top-most where they overlap; null for none.
  TControl* childAt(TPoint point) const;
  const std::vector<TControl*>& children() const { return FChildren; }

  // Where `point` of this control lies on the screen.
  TPoint mapToScreen(TPoint point) const;

  TControlImpl& impl() const { return *FImpl; }

 protected:
  // Adopts `impl`, made by the toolkit's constructor of the derived class.
  explicit TControl(TControl* parent);
  void adopt(std::unique_ptr<TControlImpl> impl);

 private:
  TControl* FParent;
  std::vector<TControl*> FChildren;  // owned
  std::unique_ptr<TControlImpl, TControlImplDeleter> FImpl;
  int FFontHeight = 0;
  TFocusRule FFocusRule = TFocusRule::TabAndClick;
};

// A top-level window of a fixed client size, with a close button only.
class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  void setClientSize(int width, int height);
  void setTitle(const std::string& title);
  std::string title() const;
  void setIcon(TPictureId picture);
  void setColor(TColorValue color);
  // The order in which Tab moves the focus, among controls that take it.
  void setTabOrder(const std::vector<TControl*>& order);
  void close();
  // Makes the form the active window.
  void activate();

  // Comes each time the form is shown.
  std::function<void()> OnShow;
  // Comes when the form is closed, by the user or by close().
  std::function<void()> OnClose;
};

// A push button: OnMouseDown comes as soon as any mouse button goes down on
// it, before OnClick (which comes on release, as does the click of the
// keyboard: space, Return or Enter). A disabled button gets neither.
class TPushButton : public TControl {
 public:
  TPushButton(TControl* parent, const std::string& caption);
  std::string text() const;
  // A large button: its face colour, blue-black caption that lights up
  // white under the mouse, and a picture before the caption.
  void setLargeStyle(TColorValue face, TPictureId picture);
  // Clicks as the user would (OnClick comes; no OnMouseDown).
  void click();

  std::function<void(TMouseButton)> OnMouseDown;
  std::function<void()> OnClick;
};

// A check box with its caption; OnClick comes on the user's clicks only, not
// when the program sets the tick.
class TCheckBox : public TControl {
 public:
  TCheckBox(TControl* parent, const std::string& caption);
  std::string text() const;
  void setChecked(bool checked);
  bool isChecked() const;

  std::function<void()> OnClick;
};

// A line of text, as wide and high as set.
class TLabel : public TControl {
 public:
  TLabel(TControl* parent, const std::string& caption);
  std::string text() const;
  // Makes the label as large as its text in its font.
  void fitToText();
};

// One of the window's pictures, centred in the control.
class TPicture : public TControl {
 public:
  TPicture(TControl* parent, TPictureId picture);
};

// A container with a background colour and a thin raised edge. When shown it
// comes to the front, covering the controls of its parent beneath it.
class TPanel : public TControl {
 public:
  explicit TPanel(TControl* parent);
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }

 private:
  TColorValue FColor = kWhite;
};

// A page of TTabbedPages: a plain area to put controls on.
class TPage : public TControl {
 public:
  explicit TPage(TControl* parent);
};

// Pages under one row of flat tabs: black borders, the active tab in one
// colour and the others in another, the captions in one colour and the one
// under the mouse in another, never a focus rectangle. OnChange follows
// every change of the selected page, by the user or by setCurrentIndex, and
// never a selection of the page already selected.
class TTabbedPages : public TControl {
 public:
  explicit TTabbedPages(TControl* parent);

  // A new page with a tab captioned `caption`. Adding pages raises no
  // OnChange.
  TPage* addPage(const std::string& caption);
  int count() const { return int(FPages.size()); }
  TPage* page(int index) const { return FPages.at(size_t(index)); }

  int currentIndex() const { return FCurrent; }
  void setCurrentIndex(int index);
  // The next page, or with `back` the previous one, round from the last to
  // the first (Ctrl+Tab and Ctrl+Shift+Tab).
  void selectNextPage(bool back);
  // The tab under the mouse (-1 for none), drawn in the hot colour.
  int hotTab() const { return FHot; }
  void setHotTab(int index);
  // Left and right arrow on the row of tabs: the page beside, if any.
  void stepTab(int step);
  const std::vector<std::string>& tabTexts() const { return FCaptions; }

  void setTabColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText);
  // The colour of the page area (the pages and the frame around them) and of
  // the strip beside the tabs.
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }
  void setTabBackground(TColorValue color);

  // Where the pages lie, and where tab `index` lies, in this control's
  // coordinates.
  TRect displayRect() const;
  TRect tabRect(int index) const;
  std::string tabText(int index) const;
  // The row of tabs takes the focus by Tab unless set otherwise.
  void setTabRowFocusRule(TFocusRule rule);
  void focusTabRow();

  std::function<void(int)> OnChange;

 private:
  std::vector<TPage*> FPages;
  std::vector<std::string> FCaptions;
  int FCurrent = -1;
  int FHot = -1;
  TColorValue FColor = kWhite;
};

// A single-line text field with a double-click event (also while read-only)
// and a settable background colour; optionally a thin border. A text set by
// the program is shown from its start, also when it is wider than the field.
class TTextField : public TControl {
 public:
  explicit TTextField(TControl* parent);
  void setText(const std::string& text);
  std::string text() const;
  void setReadOnly(bool readOnly);
  bool isReadOnly() const;
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }
  void setBordered(bool bordered);
  void setCentered(bool centered);
  // Blank pixels left, above, right of the text.
  void setMargins(int left, int top, int right);

  std::function<void()> OnDblClick;

 private:
  TColorValue FColor = kWhite;
};

// A multi-line text the user may type in; setText replaces all its lines.
// Tab moves the focus on instead of typing a tab.
class TMultiLineText : public TControl {
 public:
  explicit TMultiLineText(TControl* parent);
  void setText(const std::string& text);
  std::string text() const;
  int lineCount() const;
  bool isReadOnly() const;
};

// A filled circle, as large as fits the control and centred in it, without
// an outline; its colour may change at any time.
class TCircleShape : public TControl {
 public:
  explicit TCircleShape(TControl* parent);
  void setColor(TColorValue color);
  TColorValue color() const { return FColor; }

 private:
  TColorValue FColor = kWhite;
};

}  // namespace orvella
