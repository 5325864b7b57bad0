// The controls on Qt Widgets.
#include "controls/Controls.h"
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
#include <QTabBar>
#include <QTextDocument>

struct TControlImpl {
  QWidget* Widget = nullptr;
  ~TControlImpl() { delete Widget; }
};

namespace {

const char kDialogFamily[] = "MS Sans Serif";
const char kFallbackFamily[] = "Liberation Sans";
const char kOwnerProperty[] = "orvControl";

// Liberation Sans runs about 5% wider than the dialog font at the same
// height; narrowing it keeps the window's texts inside their controls.
const int kFallbackStretch = 95;

const int kTabHeight = 20;
const int kTabPadding = 8;

QColor qtColor(TColorValue value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString qtText(const std::string& text) { return QString::fromStdString(text); }
std::string ownText(const QString& text) { return text.toStdString(); }

QWidget* parentWidget(const TControl* parent) { return parent ? QtWidget(parent) : nullptr; }

std::unique_ptr<TControlImpl> implOf(QWidget* widget, TControl* owner) {
  widget->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<void*>(owner)));
  auto impl = std::make_unique<TControlImpl>();
  impl->Widget = widget;
  return impl;
}

void setBackground(QWidget* widget, QPalette::ColorRole role, TColorValue color) {
  QPalette palette = widget->palette();
  palette.setColor(role, qtColor(color));
  widget->setPalette(palette);
}

// ---- the widgets behind the controls ------------------------------------

class QtForm : public QWidget {
 public:
  explicit QtForm(TForm* owner) : FOwner(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (FOwner->OnShow) FOwner->OnShow();
  }
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (FOwner->OnClose) FOwner->OnClose();
  }

 private:
  TForm* FOwner;
};

class QtPushButton : public QPushButton {
 public:
  QtPushButton(TPushButton* owner, const QString& caption, QWidget* parent)
      : QPushButton(caption, parent), FOwner(owner) {
    connect(this, &QPushButton::clicked, this, [this] {
      if (FOwner->OnClick) FOwner->OnClick();
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (FOwner->OnMouseDown) {
      const TMouseButton button = event->button() == Qt::RightButton    ? TMouseButton::Right
                                  : event->button() == Qt::MiddleButton ? TMouseButton::Middle
                                                                        : TMouseButton::Left;
      FOwner->OnMouseDown(button);
    }
    QPushButton::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // A focused button is clicked by Return and Enter as well as by space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }

 private:
  TPushButton* FOwner;
};

// The row of tabs, drawn flat.
class QtFlatTabBar : public QTabBar {
 public:
  explicit QtFlatTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
    setMouseTracking(true);
    setUsesScrollButtons(false);
  }
  void setColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText) {
    FActive = qtColor(active);
    FInactive = qtColor(inactive);
    FText = qtColor(text);
    FHotText = qtColor(hotText);
    update();
  }

 protected:
  QSize tabSizeHint(int index) const override {
    return QSize(fontMetrics().horizontalAdvance(tabText(index)) + 2 * kTabPadding, kTabHeight);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    // Neighbouring tabs share one border line; the current tab is drawn
    // last, two pixels higher than the others, and opens into the page
    // below (the page's frame draws the line under the others).
    auto drawTab = [&](int i) {
      QRect r = tabRect(i);
      const bool current = i == currentIndex();
      if (i > 0) r.adjust(-1, 0, 0, 0);
      if (!current) r.adjust(0, 2, 0, 0);
      painter.fillRect(r, current ? FActive : FInactive);
      painter.setPen(Qt::black);
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.drawLine(r.topRight(), r.bottomRight());
      painter.setPen(i == FHotIndex ? FHotText : FText);
      painter.drawText(r.adjusted(1, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
    };
    for (int i = 0; i < count(); ++i)
      if (i != currentIndex()) drawTab(i);
    if (currentIndex() >= 0) drawTab(currentIndex());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    setHot(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    setHot(-1);
    QTabBar::leaveEvent(event);
  }

 private:
  void setHot(int index) {
    if (index == FHotIndex) return;
    FHotIndex = index;
    update();
  }
  QColor FActive = Qt::white, FInactive = Qt::lightGray, FText = Qt::black, FHotText = Qt::blue;
  int FHotIndex = -1;
};

class QtTabbedPages : public QWidget {
 public:
  QtTabbedPages(TTabbedPages* owner, QWidget* parent) : QWidget(parent), Tabs(new QtFlatTabBar(this)), FOwner(owner) {
    Tabs->move(0, 0);
    connect(Tabs, &QTabBar::currentChanged, this, [this](int index) {
      showCurrentPage();
      // QTabBar reports only real changes; the first page added is not one.
      if (!Adding && FOwner->OnChange) FOwner->OnChange(index);
    });
    // Ctrl+Tab and Ctrl+Shift+Tab anywhere in the window change the page, as
    // in a tabbed dialog: seen before the control with the focus gets them.
    qApp->installEventFilter(this);
  }
  QRect displayRect() const {
    // Inside the frame, with the margin that the pages' layout was drawn for.
    const int top = kTabHeight + 2;
    return QRect(4, top, qMax(0, width() - 8), qMax(0, height() - top - 2));
  }
  void showCurrentPage() {
    const int current = Tabs->currentIndex();
    for (int i = 0; i < FOwner->count(); ++i) QtWidget(FOwner->page(i))->setVisible(i == current);
    update();
  }

  // Whether Ctrl+Tab given to `widget` changes these pages: those that hold
  // it, else the first of its window's.
  bool ownsPageKeysOf(QWidget* widget) const {
    if (widget->window() != window()) return false;
    for (QWidget* above = widget; above; above = above->parentWidget())
      if (auto* pages = dynamic_cast<QtTabbedPages*>(above)) return pages == this;
    const auto all = window()->findChildren<QtTabbedPages*>();
    return !all.isEmpty() && all.first() == this;
  }

  QtFlatTabBar* Tabs;
  bool Adding = false;
  TColorValue TabBackground = kWhite;

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (int i = 0; i < FOwner->count(); ++i) QtWidget(FOwner->page(i))->setGeometry(displayRect());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!tab || !(key->modifiers() & Qt::ControlModifier) || !widget || !ownsPageKeysOf(widget)) return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    const int count = FOwner->count();
    if (count == 0) return false;
    FOwner->setCurrentIndex((FOwner->currentIndex() + (back ? count - 1 : 1)) % count);
    return true;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kTabHeight), qtColor(TabBackground));
    QRect pane(0, kTabHeight, width(), height() - kTabHeight);
    painter.fillRect(pane, qtColor(FOwner->color()));
    painter.setPen(Qt::black);
    painter.drawRect(pane.adjusted(0, 0, -1, -1));
    // The current tab opens into the page: no line under it.
    const QRect tab = Tabs->tabRect(Tabs->currentIndex());
    if (tab.isValid()) {
      painter.setPen(qtColor(FOwner->color()));
      const int left = tab.left() + (Tabs->currentIndex() == 0 ? 1 : 0);
      painter.drawLine(left, kTabHeight, tab.right() - 1, kTabHeight);
    }
  }

 private:
  TTabbedPages* FOwner;
};

class QtTextField : public QLineEdit {
 public:
  QtTextField(TTextField* owner, QWidget* parent) : QLineEdit(parent), FOwner(owner) {
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
  }
  bool Bordered = false;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QLineEdit::mouseDoubleClickEvent(event);
    if (FOwner->OnDblClick) FOwner->OnDblClick();
  }
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!Bordered) return;
    QPainter painter(this);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  TTextField* FOwner;
};

class QtCircle : public QWidget {
 public:
  QtCircle(TCircleShape* owner, QWidget* parent) : QWidget(parent), FOwner(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qtColor(FOwner->color()));
    const int diameter = qMin(width(), height());
    painter.drawEllipse(QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
  }

 private:
  TCircleShape* FOwner;
};

class QtPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void showEvent(QShowEvent* event) override {
    raise();
    QFrame::showEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setPen(Qt::white);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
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

QTabBar* QtTabRow(const TTabbedPages* pages) { return widgetAs<QtTabbedPages>(pages)->Tabs; }

TControl* ControlOf(const QWidget* widget) {
  return widget ? static_cast<TControl*>(widget->property(kOwnerProperty).value<void*>()) : nullptr;
}

QFont DialogFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({kDialogFamily, kFallbackFamily});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  if (QFontInfo(font).family() != kDialogFamily) font.setStretch(kFallbackStretch);
  return font;
}

// ---- TControl -------------------------------------------------------------

TControl::TControl(TControl* parent) : FParent(parent) {
  if (parent) parent->FChildren.push_back(this);
}

TControl::~TControl() {
  while (!FChildren.empty()) delete FChildren.back();
  FImpl.reset();
  if (FParent) std::erase(FParent->FChildren, this);
}

void TControl::adopt(std::unique_ptr<TControlImpl> impl) { FImpl = std::move(impl); }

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
  FFontHeight = pixelHeight;
  FImpl->Widget->setFont(DialogFont(pixelHeight, bold));
  if (auto* pages = dynamic_cast<QtTabbedPages*>(FImpl->Widget)) pages->Tabs->setFont(DialogFont(pixelHeight, bold));
}

int TControl::textWidth(const std::string& text) const {
  return FImpl->Widget->fontMetrics().horizontalAdvance(qtText(text));
}

int TControl::lineHeight() const { return FImpl->Widget->fontMetrics().height(); }

void TControl::setTextColor(TColorValue color) {
  QPalette palette = FImpl->Widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, qtColor(color));
  FImpl->Widget->setPalette(palette);
}

void TControl::setFocusRule(TFocusRule rule) {
  const Qt::FocusPolicy policy = rule == TFocusRule::TabAndClick ? Qt::StrongFocus
                                 : rule == TFocusRule::ClickOnly ? Qt::ClickFocus
                                                                 : Qt::NoFocus;
  FImpl->Widget->setFocusPolicy(policy);
}

void TControl::setFocus() { FImpl->Widget->setFocus(); }

bool TControl::hasFocus() const { return FImpl->Widget->hasFocus(); }

TControl* TControl::childAt(TPoint point) const {
  QWidget* widget = FImpl->Widget->childAt(point.X, point.Y);
  while (widget && widget->parentWidget() != FImpl->Widget) widget = widget->parentWidget();
  return ControlOf(widget);
}

TPoint TControl::mapToScreen(TPoint point) const {
  const QPoint global = FImpl->Widget->mapToGlobal(QPoint(point.X, point.Y));
  return {global.x(), global.y()};
}

// ---- TForm ----------------------------------------------------------------

TForm::TForm() : TControl(nullptr) {
  auto* form = new QtForm(this);
  form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  form->setAutoFillBackground(true);
  adopt(implOf(form, this));
}

TForm::~TForm() = default;

void TForm::setClientSize(int width, int height) { QtWidget(this)->setFixedSize(width, height); }

void TForm::setTitle(const std::string& title) { QtWidget(this)->setWindowTitle(qtText(title)); }

std::string TForm::title() const { return ownText(QtWidget(this)->windowTitle()); }

void TForm::setIcon(TPictureId picture) { QtWidget(this)->setWindowIcon(QIcon(pixmapOf(picture))); }

void TForm::setColor(TColorValue color) { setBackground(QtWidget(this), QPalette::Window, color); }

void TForm::setTabOrder(const std::vector<TControl*>& order) {
  auto focusWidget = [](TControl* control) -> QWidget* {
    if (auto* pages = dynamic_cast<TTabbedPages*>(control)) return QtTabRow(pages);
    return QtWidget(control);
  };
  for (size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(focusWidget(order[i]), focusWidget(order[i + 1]));
}

void TForm::close() { QtWidget(this)->close(); }

void TForm::activate() { QtWidget(this)->activateWindow(); }

// ---- TPushButton ----------------------------------------------------------

TPushButton::TPushButton(TControl* parent, const std::string& caption) : TControl(parent) {
  adopt(implOf(new QtPushButton(this, qtText(caption), parentWidget(parent)), this));
}

std::string TPushButton::text() const { return ownText(widgetAs<QPushButton>(this)->text()); }

void TPushButton::setLargeStyle(TColorValue face, TPictureId picture) {
  auto* button = widgetAs<QPushButton>(this);
  // Qt draws the second, greyed picture of a disabled button itself.
  button->setIcon(QIcon(pixmapOf(picture)));
  button->setIconSize(QSize(16, 16));
  button->setStyleSheet(QString("QPushButton { background-color: %1; color: navy; border: 1px solid silver;"
                                " padding: 0px 2px; }"
                                "QPushButton:hover { color: white; }"
                                "QPushButton:pressed { background-color: %2; }"
                                "QPushButton:focus { border: 1px solid navy; }"
                                "QPushButton:disabled { color: gray; }")
                            .arg(qtColor(face).name(), qtColor(face).darker(112).name()));
}

void TPushButton::click() { widgetAs<QPushButton>(this)->click(); }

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
  label->resize(label->sizeHint());
}

TPicture::TPicture(TControl* parent, TPictureId picture) : TControl(parent) {
  auto* label = new QLabel(parentWidget(parent));
  label->setPixmap(pixmapOf(picture));
  label->setAlignment(Qt::AlignCenter);
  adopt(implOf(label, this));
}

// ---- TPanel, TPage --------------------------------------------------------

TPanel::TPanel(TControl* parent) : TControl(parent) {
  auto* panel = new QtPanel(parentWidget(parent));
  panel->setAutoFillBackground(true);
  adopt(implOf(panel, this));
  setColor(FColor);
}

void TPanel::setColor(TColorValue color) {
  FColor = color;
  setBackground(QtWidget(this), QPalette::Window, color);
}

TPage::TPage(TControl* parent) : TControl(parent) {
  auto* page = new QWidget(parentWidget(parent));
  page->setAutoFillBackground(true);
  adopt(implOf(page, this));
}

// ---- TTabbedPages ---------------------------------------------------------

TTabbedPages::TTabbedPages(TControl* parent) : TControl(parent) {
  auto* pages = new QtTabbedPages(this, parentWidget(parent));
  pages->Tabs->setFocusPolicy(Qt::TabFocus);
  adopt(implOf(pages, this));
}

TPage* TTabbedPages::addPage(const std::string& caption) {
  auto* pages = widgetAs<QtTabbedPages>(this);
  auto* page = new TPage(this);
  setBackground(QtWidget(page), QPalette::Window, FColor);
  QtWidget(page)->setGeometry(pages->displayRect());
  FPages.push_back(page);
  pages->Adding = true;
  pages->Tabs->addTab(qtText(caption));
  pages->Adding = false;
  pages->Tabs->resize(pages->Tabs->sizeHint());
  pages->showCurrentPage();
  return page;
}

int TTabbedPages::currentIndex() const { return widgetAs<QtTabbedPages>(this)->Tabs->currentIndex(); }

void TTabbedPages::setCurrentIndex(int index) { widgetAs<QtTabbedPages>(this)->Tabs->setCurrentIndex(index); }

void TTabbedPages::setTabColors(TColorValue active, TColorValue inactive, TColorValue text, TColorValue hotText) {
  widgetAs<QtTabbedPages>(this)->Tabs->setColors(active, inactive, text, hotText);
}

void TTabbedPages::setColor(TColorValue color) {
  FColor = color;
  for (TPage* page : FPages) setBackground(QtWidget(page), QPalette::Window, color);
  QtWidget(this)->update();
}

void TTabbedPages::setTabBackground(TColorValue color) {
  widgetAs<QtTabbedPages>(this)->TabBackground = color;
  QtWidget(this)->update();
}

TRect TTabbedPages::displayRect() const {
  const QRect r = widgetAs<QtTabbedPages>(this)->displayRect();
  return {r.x(), r.y(), r.width(), r.height()};
}

TRect TTabbedPages::tabRect(int index) const {
  const QRect r = widgetAs<QtTabbedPages>(this)->Tabs->tabRect(index);
  return {r.x(), r.y(), r.width(), r.height()};
}

std::string TTabbedPages::tabText(int index) const {
  return ownText(widgetAs<QtTabbedPages>(this)->Tabs->tabText(index));
}

void TTabbedPages::setTabRowFocusRule(TFocusRule rule) {
  QtTabRow(this)->setFocusPolicy(rule == TFocusRule::TabAndClick ? Qt::TabFocus
                                 : rule == TFocusRule::ClickOnly ? Qt::ClickFocus
                                                                 : Qt::NoFocus);
}

void TTabbedPages::focusTabRow() { QtTabRow(this)->setFocus(); }

// ---- TTextField -----------------------------------------------------------

TTextField::TTextField(TControl* parent) : TControl(parent) {
  adopt(implOf(new QtTextField(this, parentWidget(parent)), this));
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
  widgetAs<QLineEdit>(this)->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TTextField::setMargins(int left, int top, int right) {
  widgetAs<QLineEdit>(this)->setTextMargins(left, top, right, 0);
}

// ---- TMultiLineText -------------------------------------------------------

TMultiLineText::TMultiLineText(TControl* parent) : TControl(parent) {
  auto* text = new QPlainTextEdit(parentWidget(parent));
  text->setTabChangesFocus(true);
  adopt(implOf(text, this));
}

void TMultiLineText::setText(const std::string& text) { widgetAs<QPlainTextEdit>(this)->setPlainText(qtText(text)); }

std::string TMultiLineText::text() const { return ownText(widgetAs<QPlainTextEdit>(this)->toPlainText()); }

int TMultiLineText::lineCount() const { return widgetAs<QPlainTextEdit>(this)->document()->blockCount(); }

bool TMultiLineText::isReadOnly() const { return widgetAs<QPlainTextEdit>(this)->isReadOnly(); }

// ---- TCircleShape ---------------------------------------------------------

TCircleShape::TCircleShape(TControl* parent) : TControl(parent) {
  adopt(implOf(new QtCircle(this, parentWidget(parent)), this));
}

void TCircleShape::setColor(TColorValue color) {
  FColor = color;
  QtWidget(this)->update();
}
