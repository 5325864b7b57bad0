#include "controls/Controls.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const char kDialogFamily[] = "MS Sans Serif";
const char kFallbackFamily[] = "Liberation Sans";

// Liberation Sans runs about 5% wider than the dialog font at the same
// height; narrowing it keeps the window's texts inside their controls.
const int kFallbackStretch = 95;

const int kTabHeight = 20;
const int kTabPadding = 8;

}  // namespace

QColor ColorFromValue(TColorValue value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColorValue ValueFromColor(const QColor& color) {
  return TColorValue(color.red()) | (TColorValue(color.green()) << 8) | (TColorValue(color.blue()) << 16);
}

QFont DialogFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({kDialogFamily, kFallbackFamily});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  if (QFontInfo(font).family() != kDialogFamily) font.setStretch(kFallbackStretch);
  return font;
}

// ---- TPushButton -----------------------------------------------------------

TPushButton::TPushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void TPushButton::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button());
  QPushButton::mousePressEvent(event);
}

void TPushButton::keyPressEvent(QKeyEvent* event) {
  // A focused button is clicked by Return and Enter as well as by space.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// ---- TFlatTabBar -----------------------------------------------------------

TFlatTabBar::TFlatTabBar(QWidget* parent) : QTabBar(parent) {
  setDrawBase(false);
  setExpanding(false);
  setMouseTracking(true);
  setUsesScrollButtons(false);
}

void TFlatTabBar::setColors(TColorValue active, TColorValue inactive, const QColor& text, const QColor& hotText) {
  FActive = ColorFromValue(active);
  FInactive = ColorFromValue(inactive);
  FText = text;
  FHotText = hotText;
  update();
}

QSize TFlatTabBar::tabSizeHint(int index) const {
  return QSize(fontMetrics().horizontalAdvance(tabText(index)) + 2 * kTabPadding, kTabHeight);
}

void TFlatTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  // Neighbouring tabs share one border line; the current tab is drawn last,
  // two pixels higher than the others, and opens into the page below (the
  // page's frame draws the line under the others).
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

void TFlatTabBar::mouseMoveEvent(QMouseEvent* event) {
  int hot = tabAt(event->position().toPoint());
  if (hot != FHotIndex) {
    FHotIndex = hot;
    update();
  }
  QTabBar::mouseMoveEvent(event);
}

void TFlatTabBar::leaveEvent(QEvent* event) {
  if (FHotIndex != -1) {
    FHotIndex = -1;
    update();
  }
  QTabBar::leaveEvent(event);
}

// ---- TTabbedPages ----------------------------------------------------------

TTabbedPages::TTabbedPages(QWidget* parent) : QWidget(parent), FTabs(new TFlatTabBar(this)) {
  FTabs->move(0, 0);
  connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
    showCurrentPage();
    // QTabBar reports only real changes; the first page added is not one.
    if (!FAdding) emit pageChanged(index);
  });
}

QWidget* TTabbedPages::addPage(const QString& caption) {
  auto* page = new QWidget(this);
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, ColorFromValue(FColor));
  page->setPalette(palette);
  page->setGeometry(displayRect());
  FPages.push_back(page);
  FAdding = true;
  FTabs->addTab(caption);
  FAdding = false;
  FTabs->resize(FTabs->sizeHint());
  showCurrentPage();
  return page;
}

int TTabbedPages::currentIndex() const { return FTabs->currentIndex(); }

void TTabbedPages::setCurrentIndex(int index) { FTabs->setCurrentIndex(index); }

void TTabbedPages::setColor(TColorValue color) {
  FColor = color;
  for (QWidget* page : FPages) {
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ColorFromValue(color));
    page->setPalette(palette);
  }
  update();
}

void TTabbedPages::setTabBackground(TColorValue color) {
  FTabBackground = color;
  update();
}

QRect TTabbedPages::displayRect() const {
  // Inside the frame, with the margin that the pages' layout was drawn for.
  const int top = kTabHeight + 2;
  return QRect(4, top, qMax(0, width() - 8), qMax(0, height() - top - 2));
}

void TTabbedPages::resizeEvent(QResizeEvent*) {
  for (QWidget* page : FPages) page->setGeometry(displayRect());
}

void TTabbedPages::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), kTabHeight), ColorFromValue(FTabBackground));
  QRect pane(0, kTabHeight, width(), height() - kTabHeight);
  painter.fillRect(pane, ColorFromValue(FColor));
  painter.setPen(Qt::black);
  painter.drawRect(pane.adjusted(0, 0, -1, -1));
  // The current tab opens into the page: no line under it.
  const QRect tab = FTabs->tabRect(FTabs->currentIndex());
  if (tab.isValid()) {
    painter.setPen(ColorFromValue(FColor));
    const int left = tab.left() + (FTabs->currentIndex() == 0 ? 1 : 0);
    painter.drawLine(left, kTabHeight, tab.right() - 1, kTabHeight);
  }
}

void TTabbedPages::showCurrentPage() {
  const int current = FTabs->currentIndex();
  for (int i = 0; i < count(); ++i) FPages[size_t(i)]->setVisible(i == current);
  update();
}

// ---- TTextField ------------------------------------------------------------

TTextField::TTextField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(2, 0, 2, 0);
  setColor(FColor);
}

void TTextField::setText(const QString& text) {
  QLineEdit::setText(text);
  setCursorPosition(0);
}

void TTextField::setColor(TColorValue color) {
  FColor = color;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ColorFromValue(color));
  setPalette(palette);
}

void TTextField::setBordered(bool bordered) {
  FBordered = bordered;
  update();
}

void TTextField::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

void TTextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!FBordered) return;
  QPainter painter(this);
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TMultiLineText --------------------------------------------------------

TMultiLineText::TMultiLineText(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

// ---- TCircleShape ----------------------------------------------------------

TCircleShape::TCircleShape(QWidget* parent) : QWidget(parent) {}

void TCircleShape::setColor(TColorValue color) {
  FColor = color;
  update();
}

void TCircleShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColorFromValue(FColor));
  const int diameter = qMin(width(), height());
  painter.drawEllipse(QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
}

// ---- TPanel ----------------------------------------------------------------

TPanel::TPanel(QWidget* parent) : QFrame(parent) { setColor(FColor); }

void TPanel::setColor(TColorValue color) {
  FColor = color;
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ColorFromValue(color));
  setPalette(palette);
}

void TPanel::showEvent(QShowEvent* event) {
  raise();
  QFrame::showEvent(event);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  painter.setPen(Qt::white);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

// ---- TIntervalTimer --------------------------------------------------------

TIntervalTimer::TIntervalTimer(QObject* parent) : QObject(parent) {
  // Long intervals would otherwise be allowed to drift by 5%.
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TIntervalTimer::tick);
}

void TIntervalTimer::setInterval(int milliseconds) {
  const bool running = FTimer.isActive();
  FTimer.setInterval(milliseconds);
  if (running) FTimer.start();
}

void TIntervalTimer::setEnabled(bool enabled) {
  if (enabled && !FTimer.isActive()) FTimer.start();
  if (!enabled) FTimer.stop();
}
