#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/BackupReader.h"
#include "app/DateStamp.h"
#include "app/FtpServerField.h"
#include "app/Settings.h"
#include "app/UploadThread.h"
#include "app/WorkingValues.h"
#include "controls/HintMirror.h"
#include "controls/ScreenCursor.h"
#include "ftp/NetFTP.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <QIcon>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstdio>
#include <filesystem>

namespace {

const char kProgramProgress[] = "Uppgradering - pågår under några minuter ...";
const char kDatabaseProgress[] = "Kopiering - pågår under någon minut ...";
const char kTransmissionProgress[] = "Databasen sänds - pågår under några minuter ...";

const int kBackupReportInterval = 30000;

const char kProgramFile[] = "Orvella2.exe";
const char kProbeFile[] = "Orvella2.dsk";
const char kFtpUser[] = "286542-gbmvtq";
const char kFtpPassword[] = "vintra5839";
const int kFtpBufferSize = 327680;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// ---- pictures --------------------------------------------------------------

// The owl of the window's header, 32 x 32.
QPixmap owlPicture() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor feathers(0x8A, 0x5A, 0x2B), breast(0xD9, 0xB3, 0x80);
  QPainterPath ears;
  ears.moveTo(6, 9);
  ears.lineTo(8, 1);
  ears.lineTo(13, 7);
  ears.moveTo(26, 9);
  ears.lineTo(24, 1);
  ears.lineTo(19, 7);
  p.setBrush(feathers);
  p.drawPath(ears);
  p.drawEllipse(QRectF(5, 4, 22, 27));
  p.setBrush(breast);
  p.drawEllipse(QRectF(10, 16, 12, 14));
  for (int x : {7, 17}) {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 7, 8, 8));
    p.setBrush(QColor(0xE8, 0xA0, 0x20));
    p.drawEllipse(QRectF(x + 1.5, 8.5, 5, 5));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(x + 2.5, 9.5, 3, 3));
  }
  QPainterPath beak;
  beak.moveTo(14.5, 14);
  beak.lineTo(17.5, 14);
  beak.lineTo(16, 18);
  p.setBrush(QColor(0xE8, 0xA0, 0x20));
  p.drawPath(beak);
  return picture;
}

enum class Glyph { Download, Start, Backup, Send };

// A polygon from a list of points, closed.
QPainterPath polygonPath(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.moveTo(*points.begin());
  for (auto point = points.begin() + 1; point != points.end(); ++point) path.lineTo(*point);
  path.closeSubpath();
  return path;
}

// The pictures beside the captions of the large buttons, 16 x 16; Qt draws
// the second, greyed image of a disabled button from it.
QIcon buttonPicture(Glyph glyph) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x00, 0x00, 0x80), 1));
  const QColor green(0x3C, 0xA0, 0x48), orange(0xD7, 0x7A, 0x20);
  switch (glyph) {
    case Glyph::Download:  // an arrow down into a tray
      p.setBrush(green);
      p.drawPath(polygonPath({{6, 1}, {10, 1}, {10, 7}, {13, 7}, {8, 12}, {3, 7}, {6, 7}}));
      p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
      break;
    case Glyph::Send:  // an arrow up out of the tray
      p.setBrush(orange);
      p.drawPath(polygonPath({{6, 12}, {10, 12}, {10, 6}, {13, 6}, {8, 1}, {3, 6}, {6, 6}}));
      p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
      break;
    case Glyph::Start:  // a triangle pointing right
      p.setBrush(green);
      p.drawPath(polygonPath({{4, 2}, {13, 8}, {4, 14}}));
      break;
    case Glyph::Backup:  // a cylinder: the database
      p.setBrush(QColor(0x4F, 0x65, 0xB0));
      p.drawRect(QRectF(3, 4, 10, 9));
      p.drawEllipse(QRectF(3, 10, 10, 5));
      p.setBrush(QColor(0x9F, 0xB0, 0xE0));
      p.drawEllipse(QRectF(3, 1.5, 10, 5));
      break;
  }
  return QIcon(picture);
}

// ---- building the layout ---------------------------------------------------

QString colorName(TColorValue value) { return ColorFromValue(value).name(); }

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

// A label sizes itself to its text, as wide and as high as its font needs.
QLabel* makeLabel(QWidget* parent, const char* caption, int left, int top, const QFont& font) {
  auto* label = new QLabel(text(caption), parent);
  label->setFont(font);
  label->move(left, top);
  label->resize(label->sizeHint());
  return label;
}

TPushButton* makeLargeButton(QWidget* parent, const char* caption, Glyph glyph, const QRect& geometry) {
  auto* button = new TPushButton(text(caption), parent);
  button->setGeometry(geometry);
  button->setFont(DialogFont(12));
  button->setIcon(buttonPicture(glyph));
  button->setIconSize(QSize(16, 16));
  button->setStyleSheet(QString("QPushButton { background-color: %1; color: navy; border: 1px solid silver;"
                                " padding: 0px 2px; }"
                                "QPushButton:hover { color: white; }"
                                "QPushButton:pressed { background-color: %2; }"
                                "QPushButton:focus { border: 1px solid navy; }"
                                "QPushButton:disabled { color: gray; }")
                            .arg(colorName(kLargeButtonFace), ColorFromValue(kLargeButtonFace).darker(112).name()));
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

TPushButton* makeSmallButton(QWidget* parent, const char* caption, const QRect& geometry) {
  auto* button = new TPushButton(text(caption), parent);
  button->setGeometry(geometry);
  button->setFont(DialogFont(11));
  setTextColor(button, Qt::black);
  button->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  return button;
}

TPanel* makeProgressPanel(QWidget* parent, const QRect& geometry) {
  auto* panel = new TPanel(parent);
  panel->setGeometry(geometry);
  panel->setColor(kPageColor);
  return panel;
}

// Progress fields: centred, read-only, no tab stop, high enough for the font.
TTextField* makeProgressField(QWidget* panel, int left, int top, int width, int height, const char* initial) {
  auto* field = new TTextField(panel);
  field->setGeometry(left, top, width, height);
  field->setFont(DialogFont(12));
  setTextColor(field, QColor(Qt::darkBlue));
  field->setColor(kPageColor);
  field->setAlignment(Qt::AlignCenter);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::ClickFocus);
  field->setText(text(initial));
  return field;
}

// Settings fields: locked (read-only, page colour) until double-clicked.
TTextField* makeSettingsField(QWidget* page, int left, int top, const QString& initial) {
  auto* field = new TTextField(page);
  field->setGeometry(left, top, 186, 18);
  field->setFont(DialogFont(12));
  setTextColor(field, QColor(Qt::darkBlue));
  field->setColor(kPageColor);
  field->setBordered(true);
  // The text stands on the same line as the label beside the field.
  field->setTextMargins(2, 2, 2, 0);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::ClickFocus);
  field->setText(initial);
  return field;
}

}  // namespace

TfmUppgradering::TfmUppgradering(QWidget* parent) : QWidget(parent) {
  CreateControls();
  CreateEngines();
  BindEvents();
  RunHandler([this] { FormCreate(); });
}

TfmUppgradering::~TfmUppgradering() {
  StopWorkers();
  DestroyBackupService();
  DestroyArchiver();
  delete netFTP1;
}

void TfmUppgradering::StopWorkers() {
  // Both are asked first, so that their ends overlap.
  if (FUpload) FUpload->Terminate();
  if (FBackupReader) FBackupReader->Terminate();
  FUpload.reset();
  FBackupReader.reset();
}

void TfmUppgradering::CreateEngines() {
  netFTP1 = new TNetFTP;
  netFTP1->SetRecvBufferSize(kFtpBufferSize);
  netFTP1->SendBufferSize = kFtpBufferSize;
  CreateBackupService();
  CreateArchiver();
}

void TfmUppgradering::CreateControls() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString());
  setWindowIcon(QIcon(owlPicture()));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(DialogFont(11));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  // Header: the title and the owl.
  Label4 = new QLabel(text("Orvella2 - Uppgradering"), this);
  Label4->setFont(DialogFont(15, true));
  setTextColor(Label4, ColorFromValue(kTitleColor));
  Label4->setGeometry(99, 8, 173, qMax(16, Label4->sizeHint().height()));
  imUggla1 = new QLabel(this);
  imUggla1->setGeometry(272, -3, 43, 41);
  imUggla1->setPixmap(owlPicture());
  imUggla1->setAlignment(Qt::AlignCenter);
  imUggla1->setFocusPolicy(Qt::TabFocus);

  // The pages. The layout keeps "Databas" selected; the window opens on
  // "Program" when it is first shown.
  pcUppgradering = new TTabbedPages(this);
  pcUppgradering->setGeometry(0, 36, 362, 99);
  pcUppgradering->tabBar()->setFont(DialogFont(12));
  pcUppgradering->tabBar()->setColors(kActiveTabColor, kInactiveTabColor, QColor(Qt::darkBlue), QColor(Qt::blue));
  pcUppgradering->setTabBackground(kTabBackgroundColor);
  tsUppgradering = pcUppgradering->addPage(text("Program"));
  tsKopiering = pcUppgradering->addPage(text("Databas"));
  tsInstallning = pcUppgradering->addPage(text("Inställning"));
  pcUppgradering->setCurrentIndex(1);

  // "Program".
  btUppgradera = makeLargeButton(tsUppgradering, "Uppgradera", Glyph::Download, QRect(90, 18, 96, 21));
  btStarta = makeLargeButton(tsUppgradering, "Starta", Glyph::Start, QRect(190, 18, 96, 21));
  btStarta->setEnabled(false);
  cbStarta = new QCheckBox(text("Starta Orvella automatiskt efter uppgradering"), tsUppgradering);
  cbStarta->setGeometry(43, 50, 248, 21);
  cbStarta->setFont(DialogFont(12));
  setTextColor(cbStarta, Qt::black);
  cbStarta->setFocusPolicy(Qt::StrongFocus);
  cbStarta->setChecked(true);
  pnProgramTabla = makeProgressPanel(tsUppgradering, QRect(4, 46, 350, 28));
  edProgramText = makeProgressField(pnProgramTabla, 1, 4, 349, 20, kProgramProgress);

  // "Databas".
  btInternkopia = makeLargeButton(tsKopiering, "Säkerhetskopiera", Glyph::Backup, QRect(56, 18, 121, 21));
  btExternkopia = makeLargeButton(tsKopiering, "Sänd databas", Glyph::Send, QRect(180, 18, 121, 21));
  pnDatabasTabla = makeProgressPanel(tsKopiering, QRect(4, 46, 350, 28));
  edDatabasText = makeProgressField(pnDatabasTabla, 1, 4, 349, 20, kDatabaseProgress);
  pnKompTabla = makeProgressPanel(tsKopiering, QRect(4, 33, 350, 25));
  edKompText = makeProgressField(pnKompTabla, 1, 2, 349, 20, kTransmissionProgress);

  // "Inställning".
  const QFont settingsFont = DialogFont(12);
  Label1 = makeLabel(tsInstallning, "Server FTP", 9, 14, settingsFont);
  Label3 = makeLabel(tsInstallning, "Sökvag FTP", 9, 32, settingsFont);
  Label2 = makeLabel(tsInstallning, "Sökvag backup", 9, 50, settingsFont);
  for (QLabel* label : {Label1, Label3, Label2}) setTextColor(label, Qt::black);
  edServerFTP = makeSettingsField(tsInstallning, 89, 10, text(kMakerFtpHost) + " ");
  edSokvagFTP = makeSettingsField(tsInstallning, 89, 28, text("/foretag/kvalda"));
  edSokvagBackup = makeSettingsField(tsInstallning, 89, 46, QString());
  btSpara = makeSmallButton(tsInstallning, "Spara", QRect(285, 18, 64, 18));
  btTest = makeSmallButton(tsInstallning, "Testa", QRect(285, 42, 64, 18));

  // The status bar with its lamp, and the information box.
  pnStatus = new TPanel(this);
  pnStatus->setGeometry(0, 134, 363, 20);
  pnStatus->setColor(kPageColor);
  shStatus = new TCircleShape(pnStatus);
  shStatus->setGeometry(336, 1, 18, 16);
  shStatus->setColor(kLampNeutral);
  meInfoText = new TMultiLineText(this);
  meInfoText->setGeometry(-2, 152, 365, 50);
  meInfoText->setFont(DialogFont(11));
  setTextColor(meInfoText, QColor(Qt::darkBlue));

  tiVisaTabla = new TIntervalTimer(this);
  tiVisaTabla->setInterval(kBackupReportInterval);
  tiVisaTabla->setEnabled(false);

  // Hints; the window, the tab row, the "Inställning" page with its labels,
  // the status bar, the title and the picture have none.
  tsUppgradering->setToolTip(
      text("Vid uppgradering kopieras först aktuell programfil, Orvella.exe, till Orvella_ÅÅMMDD.exe. Därefter "
           "hämtas en ny version av Orvella.exe från kvaldas FTP-server.  "));
  btUppgradera->setToolTip(
      text("Hämtar och uppgraderar programfilen: Orvella.exe.  OBS! Stäng Orvella före uppgradering."));
  btStarta->setToolTip(text("Startar Orvella. Används endast om markering saknas på: Starta Orvella automatiskt efter "
                            "uppgradering."));
  cbStarta->setToolTip(
      text("Startar Orvella och stänger ner detta programmet, efter nerladdningen av ny programfil."));
  tsKopiering->setToolTip(text("Används vid säkerhetskopiering internt t ex på den egan datorn och vid extern "
                               "kopiering läggs även en kopia på kvaldas FTP-server."));
  btInternkopia->setToolTip(text("Tar en säkerhetskopia på databasen och lägger den på stället där sökvägen för "
                                 "backup anger."));
  btExternkopia->setToolTip(text("Komprimerar databasen från format Orvella*.gbk till Orvella*.zip  och sänder den "
                                 "till kvaldas FTP-server."));
  edServerFTP->setToolTip(text("Namn på kvaldas FTP-server. Exempel på namn är: ") + text(kMakerFtpHost) +
                          text("  Lås upp med dubbelklick."));
  edSokvagFTP->setToolTip(
      text("Sökvägen till kvaldas FTP-server. Exempel på sökväg är: /foretag/kvalda  Lås upp med dubbelklick."));
  edSokvagBackup->setToolTip(text("Sökvägen till backupfil. Exempel på sökväg är: C:\\Program Files\\Orvella\\Backup  "
                                  "Lås upp med dubbelklick."));
  btSpara->setToolTip(text("Sparar inställningar i Windows register"));
  btTest->setToolTip(text("Testar så att sökvägen är rätt till FTP-servern och att det går att ladda ner och skicka "
                          "filer utan problem."));
  meInfoText->setToolTip(text("Informationstext"));
  shStatus->setToolTip(text("Visar grönt om allt fungerer och rött om något går fel."));

  // Tab order: the page area, the controls of the page shown, the
  // information box, the picture. The status bar and everything on
  // "Inställning" take no focus by Tab.
  pcUppgradering->tabBar()->setFocusPolicy(Qt::TabFocus);
  pnStatus->setFocusPolicy(Qt::NoFocus);
  meInfoText->setFocusPolicy(Qt::StrongFocus);
  QWidget* order[] = {pcUppgradering->tabBar(), btUppgradera, btStarta, cbStarta, btInternkopia,
                      btExternkopia, meInfoText, imUggla1};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TfmUppgradering::BindEvents() {
  connect(pcUppgradering, &TTabbedPages::pageChanged, this, [this] { RunHandler([this] { pcUppgraderingChange(); }); });
  connect(btUppgradera, &TPushButton::mouseDown, this, [this] { RunHandler([this] { btUppgraderaMouseDown(); }); });
  connect(btInternkopia, &TPushButton::mouseDown, this, [this] { RunHandler([this] { btInternkopiaMouseDown(); }); });
  connect(btExternkopia, &TPushButton::mouseDown, this, [this] { RunHandler([this] { btExternkopiaMouseDown(); }); });
  connect(edServerFTP, &TTextField::doubleClicked, this, [this] { RunHandler([this] { edServerFTPDblClick(); }); });
  connect(edSokvagFTP, &TTextField::doubleClicked, this, [this] { RunHandler([this] { edSokvagFTPDblClick(); }); });
  connect(edSokvagBackup, &TTextField::doubleClicked, this,
          [this] { RunHandler([this] { edSokvagBackupDblClick(); }); });
  // clicked, not toggled: loading the settings sets the tick without a click.
  connect(cbStarta, &QCheckBox::clicked, this, [this] { RunHandler([this] { cbStartaClick(); }); });
  connect(btSpara, &QPushButton::clicked, this, [this] { RunHandler([this] { btSparaClick(); }); });
  connect(btUppgradera, &QPushButton::clicked, this, [this] { RunHandler([this] { btUppgraderaClick(); }); });
  connect(btStarta, &QPushButton::clicked, this, [this] { RunHandler([this] { btStartaClick(); }); });
  connect(btTest, &QPushButton::clicked, this, [this] { RunHandler([this] { btTestClick(); }); });
  connect(btInternkopia, &QPushButton::clicked, this, [this] { RunHandler([this] { btInternkopiaClick(); }); });
  connect(tiVisaTabla, &TIntervalTimer::tick, this, [this] { RunHandler([this] { tiVisaTablaTimer(); }); });
  connect(btExternkopia, &QPushButton::clicked, this, [this] { RunHandler([this] { btExternkopiaClick(); }); });
}

void TfmUppgradering::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window becomes the application's focused window once, when it is
  // first shown; coming back to it later does not count.
  if (!FActivated) {
    FActivated = true;
    RunHandler([this] { FormActivate(); });
  }
}

// ---- start-up --------------------------------------------------------------

void TfmUppgradering::FormCreate() {
  THintMirror* mirror = THintMirror::instance();
  connect(mirror, &THintMirror::hintChanged, this, [this] { RunHandler([this] { ShowHintText(); }); });
  mirror->setShowPopups(false);

  pnProgramTabla->hide();
  pnDatabasTabla->hide();
  pnKompTabla->hide();
  pnKompTabla->move(pnKompTabla->x(), pnDatabasTabla->y());

  TRegistry registry;
  registry.OpenKey(kStartKey, true);
  cbStarta->setChecked(registry.ReadString(kSettingValue) != "False");
  registry.OpenKey(kServerFtpKey, true);
  edServerFTP->setText(QString::fromStdString(registry.ReadString(kSettingValue)));
  registry.OpenKey(kSokvagFtpKey, true);
  edSokvagFTP->setText(QString::fromStdString(registry.ReadString(kSettingValue)));
  registry.OpenKey(kSokvagBackupKey, true);
  edSokvagBackup->setText(QString::fromStdString(registry.ReadString(kSettingValue)));
  registry.CloseKey();

  move(kWindowLeft, kWindowTop);
}

void TfmUppgradering::FormActivate() {
  pcUppgradering->setCurrentIndex(0);
  pcUppgradering->setColor(kPageColor);
}

// ---- the page change reset -------------------------------------------------

void TfmUppgradering::pcUppgraderingChange() {
  pnProgramTabla->hide();
  pnDatabasTabla->hide();
  pnKompTabla->hide();
  btUppgradera->setEnabled(true);
  edProgramText->setText(text(kProgramProgress));
  edDatabasText->setText(text(kDatabaseProgress));
  edKompText->setText(text(kTransmissionProgress));
  btStarta->setEnabled(false);
  SetStatusLamp(kLampNeutral);
  SetScreenCursor(kDefaultCursor);
}

// ---- hints, panels, fields, lamp -------------------------------------------

void TfmUppgradering::ShowHintText() { meInfoText->setText(THintMirror::instance()->hint()); }

void TfmUppgradering::btUppgraderaMouseDown() { pnProgramTabla->show(); }

void TfmUppgradering::btInternkopiaMouseDown() {
  pnDatabasTabla->show();
  pnKompTabla->hide();
}

void TfmUppgradering::btExternkopiaMouseDown() {
  pnDatabasTabla->hide();
  pnKompTabla->show();
}

void TfmUppgradering::UnlockField(TTextField* field) {
  field->setReadOnly(false);
  field->setColor(kUnlockedColor);
}

void TfmUppgradering::edServerFTPDblClick() { UnlockField(edServerFTP); }
void TfmUppgradering::edSokvagFTPDblClick() { UnlockField(edSokvagFTP); }
void TfmUppgradering::edSokvagBackupDblClick() { UnlockField(edSokvagBackup); }

void TfmUppgradering::SetStatusLamp(TColorValue color) { shStatus->setColor(color); }

std::string TfmUppgradering::DateStamp() const { return TodaysDateStamp(); }

// ---- settings --------------------------------------------------------------

void TfmUppgradering::cbStartaClick() {
  TRegistry registry;
  registry.OpenKey(kStartKey, true);
  registry.WriteString(kSettingValue, cbStarta->isChecked() ? "True" : "False");
  registry.CloseKey();
}

void TfmUppgradering::btSparaClick() {
  TRegistry registry;
  registry.OpenKey(kServerFtpKey, true);
  registry.WriteString(kSettingValue, TrimText(edServerFTP->text().toStdString()));
  registry.OpenKey(kSokvagFtpKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagFTP->text().toStdString()));
  registry.OpenKey(kSokvagBackupKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagBackup->text().toStdString()));
  registry.CloseKey();
}

// ---- upgrade and FTP test ----------------------------------------------------

void TfmUppgradering::btUppgraderaClick() {
  CurrentFtpFile = kProgramFile;
  edProgramText->setText(text(kProgramProgress));
  SetStatusLamp(kLampNeutral);
  FetchWithBusyCursor();
}

void TfmUppgradering::btTestClick() {
  ShowInformation(std::string("Test av kommunikation med FTP-servern.") + '\r' + "Tryck Ok och vänta några sekunder");
  CurrentFtpFile = kProbeFile;
  FetchWithBusyCursor();
}

// The cursor is the default one again however the fetch ends, also before
// the general error handler shows an error that it did not catch.
void TfmUppgradering::FetchWithBusyCursor() {
  SetScreenCursor(kHourglassCursor);
  try {
    FetchFromFtp();
  } catch (...) {
    SetScreenCursor(kDefaultCursor);
    throw;
  }
  SetScreenCursor(kDefaultCursor);
}

// Without a program file there is nothing to keep and the upgrade goes on.
// A copy that cannot be made raises before anything is downloaded: the copy
// is all that keeps the previous program once the download has replaced it.
void TfmUppgradering::MakeDatedCopy() {
  const std::string datedName = std::string(kProgramFile).substr(0, 8) + "_" + DateStamp() + ".exe";
  std::error_code error;
  if (!std::filesystem::exists(kProgramFile, error)) return;
  if (std::filesystem::remove(datedName, error); !error) {
    // Copying refuses to overwrite.
    if (std::filesystem::copy_file(kProgramFile, datedName, std::filesystem::copy_options::none, error)) return;
    std::error_code ignored;
    std::filesystem::remove(datedName, ignored);
  }
  throw EFCreateError("Cannot create file \"" + datedName + "\". " + MakeOSError(error.value()).Message());
}

void TfmUppgradering::FetchFromFtp() {
  if (CurrentFtpFile == kProgramFile) MakeDatedCopy();
  const TFtpServerAddress server = ParseFtpServer(edServerFTP->text().toStdString());
  netFTP1->Host = server.Host;
  netFTP1->Port = server.Port;
  netFTP1->User = kFtpUser;
  netFTP1->Password = kFtpPassword;
  netFTP1->Passive = true;
  netFTP1->OpenSession();
  if (!netFTP1->Connected()) return;

  // The download goes into a file beside the target, which replaces the
  // target only after the server confirmed the whole transfer: a refused or
  // broken-off download leaves the program file as it was.
  const std::string remotePath = edSokvagFTP->text().toStdString() + "/" + CurrentFtpFile;
  std::string partial;
  try {
    partial = ReserveFileBeside(CurrentFtpFile);
    // The download's success is decided by the server's closing reply,
    // which DownloadFile reads before it returns, not by the end of the data
    // transfer: a transfer that broke off is no upgrade. So netFTP1 has no
    // end-of-transfer handler, and the session is closed after the reply.
    netFTP1->DownloadFile(remotePath, partial, true);
    ReplaceInOneStep(partial, CurrentFtpFile);
    partial.clear();
  } catch (const std::exception&) {
    if (!partial.empty()) std::remove(partial.c_str());
    DownloadFailed();
    return;
  }
  try {
    DownloadSucceeded();
  } catch (const std::exception&) {
    DownloadFailed();
  }
}

void TfmUppgradering::DownloadSucceeded() {
  if (CurrentFtpFile == kProgramFile) {
    edProgramText->setText(text("Uppgradering av Orvella är klar!"));
    SetStatusLamp(kLampSuccess);
    netFTP1->HangUp();
    btUppgradera->setEnabled(false);
    btStarta->setEnabled(true);
    if (cbStarta->isChecked()) btStartaClick();
  } else {
    ShowInformation("Kommunikationen med FTP-servern fungerar!");
    SetStatusLamp(kLampSuccess);
    netFTP1->HangUp();
    if (CurrentFtpFile == kProbeFile) {
      std::error_code ignored;
      std::filesystem::remove(kProbeFile, ignored);
    }
  }
}

// Reports a failed download and leaves no session behind, so that the next
// click starts afresh. Never starts the product.
void TfmUppgradering::DownloadFailed() {
  if (CurrentFtpFile == kProgramFile)
    edProgramText->setText(text("Uppgradering misslyckades. Kontrollera inställningarna!"));
  else
    ShowInformation("Fel på kommunikationen. Kontrollera inställningarna!");
  try {
    netFTP1->HangUp();
  } catch (const std::exception&) {
  }
  SetStatusLamp(kLampFailure);
  SetScreenCursor(kDefaultCursor);
}

void TfmUppgradering::btStartaClick() {
  pnProgramTabla->hide();
  ShellOpen(kProgramFile);
  close();
}
