// The controls on Qt Widgets: the widgets behind them and their events.
// What the window draws itself is drawn by DrawnControls.cpp on a TQtCanvas.
#include "controls/Controls.h"
#include "controls/CanvasQt.h"
#include "controls/ControlRules.h"
#include "controls/DrawnControls.h"
#include "controls/QtAccess.h"
#include "controls/Pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace orvella {

// Holds the widget behind one control and deletes it with the impl. ~TControl deletes its child
// controls, and with them their widgets, before it resets its own impl, so the child widgets are
// already gone when the parent's widget goes. The tab row of tabbed pages has no control of its
// own, so Qt deletes it with its parent widget.
struct TControlImpl {
  QWidget* Widget = nullptr;
  ~TControlImpl() { delete Widget; }
};

// Defined here because TControlImpl is a complete type only in this file.
void TControlImplDeleter::operator()(TControlImpl* impl) const { delete impl; }

namespace {

const char kDialogFamily[] = "MS Sans Serif";
const char kFallbackFamily[] = "Liberation Sans";
// The name of the widget property that points back to the owning TControl. implOf sets it and
// ControlOf reads it.
const char kOwnerProperty[] = "orvControl";

// Liberation Sans runs about 5% wider than the dialog font at the same
// height; narrowing it keeps the window's texts inside their controls.
const int kFallbackStretch = 95;

// Red is in the low byte. For example, kNavy 0x800000 gives red 0, green 0 and blue 128.
QColor qtColor(TColorValue value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// std::string holds UTF-8, which is what QString::fromStdString reads and toStdString writes.
QString qtText(const std::string& text) { return QString::fromStdString(text); }
std::string ownText(const QString& text) { return text.toStdString(); }

// A null parent control gives a null parent widget, so the widget becomes a top-level window.
QWidget* parentWidget(const TControl* parent) { return parent ? QtWidget(parent) : nullptr; }

// Tags the widget with its owner before wrapping it, so that ControlOf can later walk back from
// any widget found by Qt to its control.
std::unique_ptr<TControlImpl> implOf(QWidget* widget, TControl* owner) {
  widget->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<void*>(owner)));
  auto impl = std::make_unique<TControlImpl>();
  impl->Widget = widget;
  return impl;
}

// Changes one role of a copy of the widget's palette and sets the copy back. A Window colour only
// shows on widgets whose background Qt fills (autoFillBackground).
void setBackground(QWidget* widget, QPalette::ColorRole role, TColorValue color) {
  QPalette palette = widget->palette();
  palette.setColor(role, qtColor(color));
  widget->setPalette(palette);
}

// ---- the widgets behind the controls ------------------------------------

class QtForm : public QWidget {
 public:
  // The form's widget. It forwards Qt's show and close events to the TForm that owns it.
  explicit QtForm(TForm* owner) : FOwner(owner) {}

 protected:
  // Runs on every show, not only the first, and after Qt has handled the event.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (FOwner->OnShow) FOwner->OnShow();
  }
  // OnClose runs after the base handler, which accepts the close. It serves both the close button
  // and TForm::close.
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (FOwner->OnClose) FOwner->OnClose();
  }

 private:
  TForm* FOwner;
};

// Qt's clicked signal comes on release, by mouse or by keyboard, and never while the button is
// disabled. TPushButton::click calls OnClick directly and does not go through here.
class QtPushButton : public QPushButton {
 public:
  QtPushButton(TPushButton* owner, const QString& caption, QWidget* parent)
      : QPushButton(caption, parent), FOwner(owner) {
    connect(this, &QPushButton::clicked, this, [this] {
      if (FOwner->OnClick) FOwner->OnClick();
    });
  }
  // A large button, drawn by DrawLargeButton.
  bool Large = false;
  // Face and Picture are set by setLargeStyle and matter only while Large is true.
  TColorValue Face = kWhite;
  TPictureId Picture = TPictureId::Download;

 protected:
  // Any mouse button other than right or middle is reported as Left.
  void mousePressEvent(QMouseEvent* event) override {
    const TMouseButton button = event->button() == Qt::RightButton    ? TMouseButton::Right
                                : event->button() == Qt::MiddleButton ? TMouseButton::Middle
                                                                      : TMouseButton::Left;
    // OnMouseDown comes before the base handler, which only starts the press; the click that may
    // follow comes on release.
    PressButton(*FOwner, button);
    QPushButton::mousePressEvent(event);
  }
  // Return and Enter click on the press itself. Enter on the numeric keypad carries
  // KeypadModifier, so that modifier does not count as a modifier. Space and every other key go to
  // QPushButton.
  void keyPressEvent(QKeyEvent* event) override {
    const TButtonKey key = event->key() == Qt::Key_Return  ? TButtonKey::Return
                           : event->key() == Qt::Key_Enter ? TButtonKey::Enter
                           : event->key() == Qt::Key_Space ? TButtonKey::Space
                                                           : TButtonKey::Other;
    // Space clicks on its release, as Qt's own buttons do.
    if (key != TButtonKey::Space && KeyClicksButton(key, event->modifiers() != Qt::NoModifier &&
                                                             event->modifiers() != Qt::KeypadModifier)) {
      // QAbstractButton::click emits clicked, so OnClick runs. The return keeps the base class
      // from handling the key as well.
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    if (!Large) {
      QPushButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    // The state is read fresh on each paint: pressed, disabled, focused and under the mouse.
    const TButtonState state{isDown(), !isEnabled(), hasFocus(), underMouse()};
    DrawLargeButton(canvas, {0, 0, width(), height()}, text().toStdString(), Face, Picture, state);
  }
  // Repaints on enter and on leave, so the caption of a large button lights up and goes back.
  void enterEvent(QEnterEvent* event) override {
    QPushButton::enterEvent(event);
    update();
  }
  void leaveEvent(QEvent* event) override {
    QPushButton::leaveEvent(event);
    update();
  }

 private:
  TPushButton* FOwner;
};

// The row of tabs of tabbed pages: the mouse and the arrow keys go to the
// pages, which draw it.
class QtTabRowWidget : public QWidget {
 public:
  // Mouse tracking makes move events come without a button held, which keeps the hot tab current.
  // The row takes the focus by Tab only until setTabRowFocusRule changes that.
  QtTabRowWidget(TTabbedPages* owner, QWidget* parent) : QWidget(parent), FOwner(owner) {
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
  }
  // The row's colours, filled in by setTabColors and setTabBackground and read by DrawTabRow.
  TTabRowLook Look;
  int tabAt(QPoint at) const {
    // Measures in the row's own font the same tab rectangles that TabRects gives DrawTabRow and
    // tabRect, so hits match what is drawn.
    return TabAt(TabRects(TQtTextMetrics(*this), FOwner->tabTexts()), {at.x(), at.y()});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    DrawTabRow(canvas, width(), FOwner->tabTexts(), FOwner->currentIndex(), FOwner->hotTab(), Look);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Only the left button selects a tab. setCurrentIndex ignores indices outside the pages and
    // the page already selected.
    if (event->button() == Qt::LeftButton) FOwner->setCurrentIndex(tabAt(event->position().toPoint()));
  }
  // setHotTab redraws only when the hot tab actually changes, so moving within one tab costs
  // nothing.
  void mouseMoveEvent(QMouseEvent* event) override { FOwner->setHotTab(tabAt(event->position().toPoint())); }
  // Leaving the row clears the hot tab (-1), so no caption stays lit.
  void leaveEvent(QEvent*) override { FOwner->setHotTab(-1); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
      FOwner->stepTab(event->key() == Qt::Key_Left ? -1 : 1);
    else
      QWidget::keyPressEvent(event);
  }

 private:
  TTabbedPages* FOwner;
};

class QtTabbedPages : public QWidget {
 public:
  QtTabbedPages(TTabbedPages* owner, QWidget* parent)
      : QWidget(parent), Tabs(new QtTabRowWidget(owner, this)), FOwner(owner) {
    Tabs->move(0, 0);
    // Ctrl+Tab and Ctrl+Shift+Tab anywhere in the window change the page, as
    // in a tabbed dialog: seen before the control with the focus gets them.
    qApp->installEventFilter(this);
  }
  // The page area comes from PageArea for the current size. It is used for every page's geometry
  // and for the public displayRect.
  QRect displayRect() const {
    const TRect r = PageArea({width(), height()});
    return QRect(r.Left, r.Top, r.Width, r.Height);
  }
  // Whether Ctrl+Tab given to `widget` changes these pages: those that hold
  // it, else the first of its window's.
  bool ownsPageKeysOf(QWidget* widget) const {
    // Key presses from other top-level windows never switch these pages.
    if (widget->window() != window()) return false;
    // The nearest enclosing tabbed pages decide, so with pages inside pages the inner ones handle
    // Ctrl+Tab.
    for (QWidget* above = widget; above; above = above->parentWidget())
      if (auto* pages = dynamic_cast<QtTabbedPages*>(above)) return pages == this;
    // Outside any pages, only the first tabbed pages of the window respond, so one key press never
    // switches several.
    const auto all = window()->findChildren<QtTabbedPages*>();
    return !all.isEmpty() && all.first() == this;
  }

  QtTabRowWidget* Tabs;

 protected:
  // The row spans the whole width: the strip beside the tabs is its own.
  void resizeEvent(QResizeEvent*) override {
    // Pages that exist at a resize are laid out here. A page added later gets its geometry in
    // PageAdded.
    Tabs->resize(width(), kTabRowHeight);
    for (int i = 0; i < FOwner->count(); ++i) QtWidget(FOwner->page(i))->setGeometry(displayRect());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports Shift+Tab as Key_Backtab, so both keys count here.
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!tab || !(key->modifiers() & Qt::ControlModifier) || !widget || !ownsPageKeysOf(widget)) return false;
    // With no pages the key is passed on untouched.
    if (FOwner->count() == 0) return false;
    // With three pages on page 2, forward gives (2+1)%3 = 0 and back gives (2+2)%3 = 1. Returning
    // true keeps the focused widget from moving the focus or typing.
    FOwner->selectNextPage(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
    return true;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    // When no page exists, currentIndex is -1 and tabRect answers an empty rectangle.
    const TRect tab = FOwner->tabRect(FOwner->currentIndex());
    DrawPagePane(canvas, {width(), height()}, FOwner->color(), tab);
  }

 private:
  TTabbedPages* FOwner;
};

class QtTextField : public QLineEdit {
 public:
  QtTextField(TTextField* owner, QWidget* parent) : QLineEdit(parent), FOwner(owner) {
    // The native frame is off. The optional border is drawn by paintEvent instead.
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
  }
  bool Bordered = false;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The base handler runs first, selecting the word, and then OnDblClick. A read-only field
    // still gets mouse events, so the event comes there too.
    QLineEdit::mouseDoubleClickEvent(event);
    if (FOwner->OnDblClick) FOwner->OnDblClick();
  }
  void paintEvent(QPaintEvent* event) override {
    // The border is drawn over what QLineEdit has already painted.
    QLineEdit::paintEvent(event);
    if (!Bordered) return;
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    DrawFieldBorder(canvas, {0, 0, width(), height()});
  }

 private:
  TTextField* FOwner;
};

class QtCircle : public QWidget {
 public:
  QtCircle(TCircleShape* owner, QWidget* parent) : QWidget(parent), FOwner(owner) {}

 protected:
  // Draws the lamp in the owner's colour at paint time. setColor only asks for a repaint.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    DrawLamp(canvas, {0, 0, width(), height()}, FOwner->color());
  }

 private:
  TCircleShape* FOwner;
};

class QtPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void showEvent(QShowEvent* event) override {
    // Raises itself on every show, covering the sibling widgets beneath it before it appears.
    raise();
    QFrame::showEvent(event);
  }
  // Qt fills the background (autoFillBackground) before this runs, so only the edge is drawn here.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    DrawPanelEdge(canvas, {0, 0, width(), height()});
  }
};

class QtPicture : public QWidget {
 public:
  QtPicture(TPictureId picture, QWidget* parent) : QWidget(parent), FPicture(picture) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TQtCanvas canvas(painter, *this);
    // Pictures are always drawn ungreyed.
    DrawCentredPicture(canvas, {0, 0, width(), height()}, FPicture, false);
  }

 private:
  TPictureId FPicture;
};

class QtCheckBox : public QCheckBox {
 public:
  QtCheckBox(TCheckBox* owner, const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // clicked, not toggled: the program's setChecked is no click.
    connect(this, &QCheckBox::clicked, this, [owner] {
      if (owner->OnClick) owner->OnClick();
    });
  }
};

QPixmap pixmapOf(TPictureId picture) {
  const TPictureData data = PictureData(picture);
  QPixmap pixmap;
  // If the data does not load, the pixmap stays null, and the icon made from it is empty.
  pixmap.loadFromData(data.Png, uint(data.PngSize), "PNG");
  return pixmap;
}

template <class T>
T* widgetAs(const TControl* control) {
  return static_cast<T*>(QtWidget(control));
}

}  // namespace

// ---- access ---------------------------------------------------------------

QWidget* QtWidget(const TControl* control) { return control ? control->impl().Widget : nullptr; }

// The row is the widget that takes the keyboard focus for tabbed pages. It is used for tab order,
// focus rules and focusTabRow.
QWidget* QtTabRow(const TTabbedPages* pages) { return widgetAs<QtTabbedPages>(pages)->Tabs; }

// Widgets not made through implOf, such as the tab row or Qt's inner widgets, carry no property.
// The empty QVariant then yields a null pointer.
TControl* ControlOf(const QWidget* widget) {
  return widget ? static_cast<TControl*>(widget->property(kOwnerProperty).value<void*>()) : nullptr;
}

QFont DialogFont(int pixelSize, bool bold) {
  QFont font;
  // Qt uses the first family of the list that it can match.
  font.setFamilies({kDialogFamily, kFallbackFamily});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  // QFontInfo names the family actually matched. Only the fallback is narrowed, so a text 100
  // pixels wide in Liberation Sans comes out about 95 wide.
  if (QFontInfo(font).family() != kDialogFamily) font.setStretch(kFallbackStretch);
  return font;
}

// ---- TControl -------------------------------------------------------------

void TControl::setGeometry(int left, int top, int width, int height) {
  FImpl->Widget->setGeometry(left, top, width, height);
}

TRect TControl::geometry() const {
  const QRect r = FImpl->Widget->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void TControl::move(int left, int top) { FImpl->Widget->move(left, top); }

TPoint TControl::pos() const { return {FImpl->Widget->x(), FImpl->Widget->y()}; }

void TControl::setVisible(bool visible) { FImpl->Widget->setVisible(visible); }

bool TControl::isVisible() const { return FImpl->Widget->isVisible(); }

bool TControl::isVisibleTo(const TControl* ancestor) const {
  return FImpl->Widget->isVisibleTo(QtWidget(ancestor));
}

void TControl::setEnabled(bool enabled) { FImpl->Widget->setEnabled(enabled); }

bool TControl::isEnabled() const { return FImpl->Widget->isEnabled(); }

void TControl::setHint(const std::string& hint) { FImpl->Widget->setToolTip(qtText(hint)); }

std::string TControl::hint() const { return ownText(FImpl->Widget->toolTip()); }

void TControl::setFont(int pixelHeight, bool bold) {
  // The height is kept for fontPixelHeight.
  FFontHeight = pixelHeight;
  FImpl->Widget->setFont(DialogFont(pixelHeight, bold));
  // The tab row measures and draws its tabs in its own font, so it is given the same one.
  if (auto* pages = dynamic_cast<QtTabbedPages*>(FImpl->Widget)) pages->Tabs->setFont(DialogFont(pixelHeight, bold));
}

int TControl::textWidth(const std::string& text) const {
  // Measured in the widget's current font, so the result follows the last setFont.
  return FImpl->Widget->fontMetrics().horizontalAdvance(qtText(text));
}

int TControl::lineHeight() const { return FImpl->Widget->fontMetrics().height(); }

void TControl::setTextColor(TColorValue color) {
  QPalette palette = FImpl->Widget->palette();
  // The three roles cover labels and check boxes (WindowText), text fields (Text) and buttons
  // (ButtonText).
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, qtColor(color));
  FImpl->Widget->setPalette(palette);
}

namespace {

// TabAndClick maps to `byTab`, ClickOnly to ClickFocus and Never to NoFocus. Controls pass
// StrongFocus as `byTab`. The tab row passes TabFocus, so even TabAndClick lets it take the focus
// by Tab only.
Qt::FocusPolicy policyOf(TFocusRule rule, Qt::FocusPolicy byTab) {
  return TakesFocusByTab(rule) ? byTab : TakesFocusByClick(rule) ? Qt::ClickFocus : Qt::NoFocus;
}

}  // namespace

void ApplyFocusRule(TControl& control, TFocusRule rule) {
  QtWidget(&control)->setFocusPolicy(policyOf(rule, Qt::StrongFocus));
}

void TControl::setFocus() { FImpl->Widget->setFocus(); }

bool TControl::hasFocus() const { return FImpl->Widget->hasFocus(); }

TControl* TControl::childAt(TPoint point) const {
  // Qt answers with the deepest widget at the point, so the loop climbs to the direct child.
  QWidget* widget = FImpl->Widget->childAt(point.X, point.Y);
  while (widget && widget->parentWidget() != FImpl->Widget) widget = widget->parentWidget();
  // A direct child that no control owns, such as the tab row, gives null.
  return ControlOf(widget);
}

TPoint TControl::mapToScreen(TPoint point) const {
  const QPoint global = FImpl->Widget->mapToGlobal(QPoint(point.X, point.Y));
  return {global.x(), global.y()};
}

// ---- TForm ----------------------------------------------------------------

TForm::TForm() : TControl(nullptr) {
  auto* form = new QtForm(this);
  // The window has a title bar and a close button, with no minimise or maximise button.
  form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The window fills its own background, so setColor shows.
  form->setAutoFillBackground(true);
  adopt(implOf(form, this));
}

TForm::~TForm() = default;

// A fixed size also keeps the user from resizing the window.
void TForm::setClientSize(int width, int height) { QtWidget(this)->setFixedSize(width, height); }

void TForm::setTitle(const std::string& title) { QtWidget(this)->setWindowTitle(qtText(title)); }

std::string TForm::title() const { return ownText(QtWidget(this)->windowTitle()); }

void TForm::setIcon(TPictureId picture) { QtWidget(this)->setWindowIcon(QIcon(pixmapOf(picture))); }

void TForm::setColor(TColorValue color) { setBackground(QtWidget(this), QPalette::Window, color); }

void TForm::setTabOrder(const std::vector<TControl*>& order) {
  auto focusWidget = [](TControl* control) -> QWidget* {
    // Tabbed pages join the chain through their tab row, because that is the widget that takes the
    // focus.
    if (auto* pages = dynamic_cast<TTabbedPages*>(control)) return QtTabRow(pages);
    return QtWidget(control);
  };
  // Links each control to the next: {a, b, c} gives a→b and b→c. A list of fewer than two does
  // nothing.
  for (size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(focusWidget(order[i]), focusWidget(order[i + 1]));
}

void TForm::close() { QtWidget(this)->close(); }

void TForm::activate() { QtWidget(this)->activateWindow(); }

// ---- TPushButton ----------------------------------------------------------

TPushButton::TPushButton(TControl* parent, const std::string& caption) : TControl(parent) {
  // The base constructor has already listed the control under its parent. The widget gets the
  // parent's widget as its Qt parent.
  adopt(implOf(new QtPushButton(this, qtText(caption), parentWidget(parent)), this));
}

std::string TPushButton::text() const { return ownText(widgetAs<QPushButton>(this)->text()); }

void TPushButton::setLargeStyle(TColorValue face, TPictureId picture) {
  auto* button = widgetAs<QtPushButton>(this);
  button->Large = true;
  button->Face = face;
  button->Picture = picture;
  // Hover handling lets underMouse and the hot caption follow the mouse.
  button->setAttribute(Qt::WA_Hover);
  button->update();
}

// ---- TCheckBox ------------------------------------------------------------

TCheckBox::TCheckBox(TControl* parent, const std::string& caption) : TControl(parent) {
  adopt(implOf(new QtCheckBox(this, qtText(caption), parentWidget(parent)), this));
}

std::string TCheckBox::text() const { return ownText(widgetAs<QCheckBox>(this)->text()); }

void TCheckBox::setChecked(bool checked) { widgetAs<QCheckBox>(this)->setChecked(checked); }

bool TCheckBox::isChecked() const { return widgetAs<QCheckBox>(this)->isChecked(); }

// ---- TLabel, TPicture -----------------------------------------------------

TLabel::TLabel(TControl* parent, const std::string& caption) : TControl(parent) {
  adopt(implOf(new QLabel(qtText(caption), parentWidget(parent)), this));
}

std::string TLabel::text() const { return ownText(widgetAs<QLabel>(this)->text()); }

void TLabel::fitToText() {
  auto* label = widgetAs<QLabel>(this);
  // The size hint comes from the current text and font, so this is called after setFont.
  label->resize(label->sizeHint());
}

TPicture::TPicture(TControl* parent, TPictureId picture) : TControl(parent) {
  adopt(implOf(new QtPicture(picture, parentWidget(parent)), this));
}

// ---- TPanel, TPage --------------------------------------------------------

TPanel::TPanel(TControl* parent) : TControl(parent) {
  auto* panel = new QtPanel(parentWidget(parent));
  panel->setAutoFillBackground(true);
  adopt(implOf(panel, this));
  // Applies the default colour. It must come after adopt, because setBackground reaches the widget
  // through the impl.
  setColor(FColor);
}

void TPanel::setColor(TColorValue color) {
  FColor = color;
  setBackground(QtWidget(this), QPalette::Window, color);
}

TPage::TPage(TControl* parent) : TControl(parent) {
  auto* page = new QWidget(parentWidget(parent));
  // The page's colour and geometry come from PageAdded, not from here.
  page->setAutoFillBackground(true);
  adopt(implOf(page, this));
}

// ---- TTabbedPages ---------------------------------------------------------

TTabbedPages::TTabbedPages(TControl* parent) : TControl(parent) {
  adopt(implOf(new QtTabbedPages(this, parentWidget(parent)), this));
}

void PageAdded(TTabbedPages& pages, TPage& page) {
  // Runs inside addPage, so a page takes the pages' current colour. Later changes reach it through
  // TTabbedPages::setColor.
  setBackground(QtWidget(&page), QPalette::Window, pages.color());
  QtWidget(&page)->setGeometry(widgetAs<QtTabbedPages>(&pages)->displayRect());
}

void PagesChanged(TTabbedPages& pages) {
  // Both are redrawn: the pane, whose drawing depends on the current tab, and the row, which shows
  // the selection and the hot tab.
  QtWidget(&pages)->update();
  QtTabRow(&pages)->update();
}

void TTabbedPages::setTabColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText) {
  // The look lives on the row widget, which is where DrawTabRow reads it.
  TTabRowLook& look = widgetAs<QtTabbedPages>(this)->Tabs->Look;
  look.Active = active;
  look.Inactive = inactive;
  look.Text = text;
  look.HotText = hotText;
  QtTabRow(this)->update();
}

void TTabbedPages::setColor(TColorValue color) {
  FColor = color;
  // Recolours every existing page and the pane around them. Pages added later take the colour in
  // PageAdded.
  for (TPage* page : FPages) setBackground(QtWidget(page), QPalette::Window, color);
  QtWidget(this)->update();
}

void TTabbedPages::setTabBackground(TColorValue color) {
  widgetAs<QtTabbedPages>(this)->Tabs->Look.Strip = color;
  QtTabRow(this)->update();
}

TRect TTabbedPages::displayRect() const {
  const QRect r = widgetAs<QtTabbedPages>(this)->displayRect();
  return {r.x(), r.y(), r.width(), r.height()};
}

TRect TTabbedPages::tabRect(int index) const {
  // Any index outside the pages, -1 included, gives an empty rectangle.
  if (index < 0 || index >= count()) return {};
  // Uses the same measurement as the row's tabAt and DrawTabRow.
  return TabRects(TQtTextMetrics(*QtTabRow(this)), tabTexts()).at(size_t(index));
}

// TabFocus is the policy for Tab: no rule lets a click alone focus the row.
void TTabbedPages::setTabRowFocusRule(TFocusRule rule) { QtTabRow(this)->setFocusPolicy(policyOf(rule, Qt::TabFocus)); }

void TTabbedPages::focusTabRow() { QtTabRow(this)->setFocus(); }

// ---- TTextField -----------------------------------------------------------

TTextField::TTextField(TControl* parent) : TControl(parent) {
  adopt(implOf(new QtTextField(this, parentWidget(parent)), this));
  // Applies the default white once the widget exists. The Base role is the background of the
  // editing area.
  setColor(FColor);
}

void TTextField::setText(const std::string& text) {
  // The cursor goes before the first character, so that the field shows
  // the beginning (QLineEdit would show the end).
  auto* field = widgetAs<QLineEdit>(this);
  field->setText(qtText(text));
  field->setCursorPosition(0);
}

std::string TTextField::text() const { return ownText(widgetAs<QLineEdit>(this)->text()); }

void TTextField::setReadOnly(bool readOnly) { widgetAs<QLineEdit>(this)->setReadOnly(readOnly); }

bool TTextField::isReadOnly() const { return widgetAs<QLineEdit>(this)->isReadOnly(); }

void TTextField::setColor(TColorValue color) {
  FColor = color;
  setBackground(QtWidget(this), QPalette::Base, color);
}

void TTextField::setBordered(bool bordered) {
  widgetAs<QtTextField>(this)->Bordered = bordered;
  QtWidget(this)->update();
}

void TTextField::setCentered(bool centered) {
  // Left alignment keeps the text centred vertically.
  widgetAs<QLineEdit>(this)->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TTextField::setMargins(int left, int top, int right) {
  // The bottom margin is always zero.
  widgetAs<QLineEdit>(this)->setTextMargins(left, top, right, 0);
}

// ---- TMultiLineText -------------------------------------------------------

TMultiLineText::TMultiLineText(TControl* parent) : TControl(parent) {
  auto* text = new QPlainTextEdit(parentWidget(parent));
  // Tab moves the focus instead of typing a tab character.
  text->setTabChangesFocus(true);
  adopt(implOf(text, this));
}

void TMultiLineText::setText(const std::string& text) { widgetAs<QPlainTextEdit>(this)->setPlainText(qtText(text)); }

std::string TMultiLineText::text() const { return ownText(widgetAs<QPlainTextEdit>(this)->toPlainText()); }

// A QTextDocument always has at least one block, so an empty text counts as one line.
int TMultiLineText::lineCount() const { return widgetAs<QPlainTextEdit>(this)->document()->blockCount(); }

bool TMultiLineText::isReadOnly() const { return widgetAs<QPlainTextEdit>(this)->isReadOnly(); }

// ---- TCircleShape ---------------------------------------------------------

TCircleShape::TCircleShape(TControl* parent) : TControl(parent) {
  adopt(implOf(new QtCircle(this, parentWidget(parent)), this));
}

void TCircleShape::setColor(TColorValue color) {
  FColor = color;
  // Only a repaint is needed: QtCircle reads the colour while painting.
  QtWidget(this)->update();
}

}  // namespace orvella
