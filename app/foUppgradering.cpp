#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/BackupReader.h"
#include "app/DateStamp.h"
#include "app/FtpServerField.h"
#include "app/ProgramFileCheck.h"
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

#include <algorithm>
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

// ---- building the layout ---------------------------------------------------

// A label sizes itself to its text, as wide and as high as its font needs.
TLabel* makeLabel(TControl* parent, const char* caption, int left, int top) {
  auto* label = new TLabel(parent, caption);
  label->setFont(12);
  label->setTextColor(kBlack);
  label->move(left, top);
  label->fitToText();
  return label;
}

TPushButton* makeLargeButton(TControl* parent, const char* caption, TPictureId picture, const TRect& geometry) {
  auto* button = new TPushButton(parent, caption);
  button->setGeometry(geometry);
  button->setFont(12);
  button->setLargeStyle(kLargeButtonFace, picture);
  button->setFocusRule(TFocusRule::TabAndClick);
  return button;
}

TPushButton* makeSmallButton(TControl* parent, const char* caption, const TRect& geometry) {
  auto* button = new TPushButton(parent, caption);
  button->setGeometry(geometry);
  button->setFont(11);
  button->setTextColor(kBlack);
  button->setFocusRule(TFocusRule::ClickOnly);  // no tab stop
  return button;
}

TPanel* makeProgressPanel(TControl* parent, const TRect& geometry) {
  auto* panel = new TPanel(parent);
  panel->setGeometry(geometry);
  panel->setColor(kPageColor);
  return panel;
}

// Progress fields: centred, read-only, no tab stop, high enough for the font.
TTextField* makeProgressField(TControl* panel, int left, int top, int width, int height, const char* initial) {
  auto* field = new TTextField(panel);
  field->setGeometry(left, top, width, height);
  field->setFont(12);
  field->setTextColor(kNavy);
  field->setColor(kPageColor);
  field->setCentered(true);
  field->setReadOnly(true);
  field->setFocusRule(TFocusRule::ClickOnly);
  field->setText(initial);
  return field;
}

// Settings fields: locked (read-only, page colour) until double-clicked.
TTextField* makeSettingsField(TControl* page, int left, int top, const std::string& initial) {
  auto* field = new TTextField(page);
  field->setGeometry(left, top, 186, 18);
  field->setFont(12);
  field->setTextColor(kNavy);
  field->setColor(kPageColor);
  field->setBordered(true);
  // The text stands on the same line as the label beside the field.
  field->setMargins(2, 2, 2);
  field->setReadOnly(true);
  field->setFocusRule(TFocusRule::ClickOnly);
  field->setText(initial);
  return field;
}

}  // namespace

TfmUppgradering::TfmUppgradering() : FFiles(&SystemFileSystem()) {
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
  delete tiVisaTabla;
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
  setTitle("");
  setIcon(TPictureId::Owl);
  setClientSize(kClientWidth, kClientHeight);
  setFont(11);
  setColor(kWhite);

  // Header: the title and the owl.
  Label4 = new TLabel(this, "Orvella2 - Uppgradering");
  Label4->setFont(15, true);
  Label4->setTextColor(kTitleColor);
  Label4->setGeometry(99, 8, 173, std::max(16, Label4->lineHeight()));
  imUggla1 = new TPicture(this, TPictureId::Owl);
  imUggla1->setGeometry(272, -3, 43, 41);
  imUggla1->setFocusRule(TFocusRule::TabAndClick);

  // The pages. The layout keeps "Databas" selected; the window opens on
  // "Program" when it is first shown.
  pcUppgradering = new TTabbedPages(this);
  pcUppgradering->setGeometry(0, 36, 362, 99);
  pcUppgradering->setFont(12);
  pcUppgradering->setTabColors(kActiveTabColor, kInactiveTabColor, kNavy, kBlue);
  pcUppgradering->setTabBackground(kTabBackgroundColor);
  tsUppgradering = pcUppgradering->addPage("Program");
  tsKopiering = pcUppgradering->addPage("Databas");
  tsInstallning = pcUppgradering->addPage("Inställning");
  pcUppgradering->setCurrentIndex(1);

  // "Program".
  btUppgradera = makeLargeButton(tsUppgradering, "Uppgradera", TPictureId::Download, {90, 18, 96, 21});
  btStarta = makeLargeButton(tsUppgradering, "Starta", TPictureId::Start, {190, 18, 96, 21});
  btStarta->setEnabled(false);
  cbStarta = new TCheckBox(tsUppgradering, "Starta Orvella automatiskt efter uppgradering");
  cbStarta->setGeometry(43, 50, 248, 21);
  cbStarta->setFont(12);
  cbStarta->setTextColor(kBlack);
  cbStarta->setFocusRule(TFocusRule::TabAndClick);
  cbStarta->setChecked(true);
  pnProgramTabla = makeProgressPanel(tsUppgradering, {4, 46, 350, 28});
  edProgramText = makeProgressField(pnProgramTabla, 1, 4, 349, 20, kProgramProgress);

  // "Databas".
  btInternkopia = makeLargeButton(tsKopiering, "Säkerhetskopiera", TPictureId::Backup, {56, 18, 121, 21});
  btExternkopia = makeLargeButton(tsKopiering, "Sänd databas", TPictureId::Send, {180, 18, 121, 21});
  pnDatabasTabla = makeProgressPanel(tsKopiering, {4, 46, 350, 28});
  edDatabasText = makeProgressField(pnDatabasTabla, 1, 4, 349, 20, kDatabaseProgress);
  pnKompTabla = makeProgressPanel(tsKopiering, {4, 33, 350, 25});
  edKompText = makeProgressField(pnKompTabla, 1, 2, 349, 20, kTransmissionProgress);

  // "Inställning".
  Label1 = makeLabel(tsInstallning, "Server FTP", 9, 14);
  Label3 = makeLabel(tsInstallning, "Sökvag FTP", 9, 32);
  Label2 = makeLabel(tsInstallning, "Sökvag backup", 9, 50);
  edServerFTP = makeSettingsField(tsInstallning, 89, 10, std::string(kMakerFtpHost) + " ");
  edSokvagFTP = makeSettingsField(tsInstallning, 89, 28, "/foretag/kvalda");
  edSokvagBackup = makeSettingsField(tsInstallning, 89, 46, "");
  btSpara = makeSmallButton(tsInstallning, "Spara", {285, 18, 64, 18});
  btTest = makeSmallButton(tsInstallning, "Testa", {285, 42, 64, 18});

  // The status bar with its lamp, and the information box.
  pnStatus = new TPanel(this);
  pnStatus->setGeometry(0, 134, 363, 20);
  pnStatus->setColor(kPageColor);
  shStatus = new TCircleShape(pnStatus);
  shStatus->setGeometry(336, 1, 18, 16);
  shStatus->setColor(kLampNeutral);
  meInfoText = new TMultiLineText(this);
  meInfoText->setGeometry(-2, 152, 365, 50);
  meInfoText->setFont(11);
  meInfoText->setTextColor(kNavy);

  tiVisaTabla = new TIntervalTimer;
  tiVisaTabla->setInterval(kBackupReportInterval);
  tiVisaTabla->setEnabled(false);

  // Hints; the window, the tab row, the "Inställning" page with its labels,
  // the status bar, the title and the picture have none.
  tsUppgradering->setHint(
      "Vid uppgradering kopieras först aktuell programfil, Orvella.exe, till Orvella_ÅÅMMDD.exe. Därefter "
      "hämtas en ny version av Orvella.exe från kvaldas FTP-server.  ");
  btUppgradera->setHint("Hämtar och uppgraderar programfilen: Orvella.exe.  OBS! Stäng Orvella före uppgradering.");
  btStarta->setHint("Startar Orvella. Används endast om markering saknas på: Starta Orvella automatiskt efter "
                    "uppgradering.");
  cbStarta->setHint("Startar Orvella och stänger ner detta programmet, efter nerladdningen av ny programfil.");
  tsKopiering->setHint("Används vid säkerhetskopiering internt t ex på den egan datorn och vid extern "
                       "kopiering läggs även en kopia på kvaldas FTP-server.");
  btInternkopia->setHint("Tar en säkerhetskopia på databasen och lägger den på stället där sökvägen för "
                         "backup anger.");
  btExternkopia->setHint("Komprimerar databasen från format Orvella*.gbk till Orvella*.zip  och sänder den "
                         "till kvaldas FTP-server.");
  edServerFTP->setHint(std::string("Namn på kvaldas FTP-server. Exempel på namn är: ") + kMakerFtpHost +
                       "  Lås upp med dubbelklick.");
  edSokvagFTP->setHint(
      "Sökvägen till kvaldas FTP-server. Exempel på sökväg är: /foretag/kvalda  Lås upp med dubbelklick.");
  edSokvagBackup->setHint("Sökvägen till backupfil. Exempel på sökväg är: C:\\Program Files\\Orvella\\Backup  "
                          "Lås upp med dubbelklick.");
  btSpara->setHint("Sparar inställningar i Windows register");
  btTest->setHint("Testar så att sökvägen är rätt till FTP-servern och att det går att ladda ner och skicka "
                  "filer utan problem.");
  meInfoText->setHint("Informationstext");
  shStatus->setHint("Visar grönt om allt fungerer och rött om något går fel.");

  // Tab order: the page area, the controls of the page shown, the
  // information box, the picture. The status bar and everything on
  // "Inställning" take no focus by Tab.
  pnStatus->setFocusRule(TFocusRule::Never);
  meInfoText->setFocusRule(TFocusRule::TabAndClick);
  setTabOrder({pcUppgradering, btUppgradera, btStarta, cbStarta, btInternkopia, btExternkopia, meInfoText, imUggla1});
}

void TfmUppgradering::BindEvents() {
  OnShow = [this] { FormShow(); };
  pcUppgradering->OnChange = [this](int) { RunHandler([this] { pcUppgraderingChange(); }); };
  btUppgradera->OnMouseDown = [this](TMouseButton) { RunHandler([this] { btUppgraderaMouseDown(); }); };
  btInternkopia->OnMouseDown = [this](TMouseButton) { RunHandler([this] { btInternkopiaMouseDown(); }); };
  btExternkopia->OnMouseDown = [this](TMouseButton) { RunHandler([this] { btExternkopiaMouseDown(); }); };
  edServerFTP->OnDblClick = [this] { RunHandler([this] { edServerFTPDblClick(); }); };
  edSokvagFTP->OnDblClick = [this] { RunHandler([this] { edSokvagFTPDblClick(); }); };
  edSokvagBackup->OnDblClick = [this] { RunHandler([this] { edSokvagBackupDblClick(); }); };
  cbStarta->OnClick = [this] { RunHandler([this] { cbStartaClick(); }); };
  btSpara->OnClick = [this] { RunHandler([this] { btSparaClick(); }); };
  btUppgradera->OnClick = [this] { RunHandler([this] { btUppgraderaClick(); }); };
  btStarta->OnClick = [this] { RunHandler([this] { btStartaClick(); }); };
  btTest->OnClick = [this] { RunHandler([this] { btTestClick(); }); };
  btInternkopia->OnClick = [this] { RunHandler([this] { btInternkopiaClick(); }); };
  tiVisaTabla->OnTimer = [this] { RunHandler([this] { tiVisaTablaTimer(); }); };
  btExternkopia->OnClick = [this] { RunHandler([this] { btExternkopiaClick(); }); };
}

void TfmUppgradering::FormShow() {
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
  mirror->OnHintChange = [this] { RunHandler([this] { ShowHintText(); }); };
  mirror->setShowPopups(false);

  pnProgramTabla->hide();
  pnDatabasTabla->hide();
  pnKompTabla->hide();
  pnKompTabla->move(pnKompTabla->x(), pnDatabasTabla->y());

  TRegistry registry;
  registry.OpenKey(kStartKey, true);
  cbStarta->setChecked(registry.ReadString(kSettingValue) != "False");
  registry.OpenKey(kServerFtpKey, true);
  edServerFTP->setText(registry.ReadString(kSettingValue));
  registry.OpenKey(kSokvagFtpKey, true);
  edSokvagFTP->setText(registry.ReadString(kSettingValue));
  registry.OpenKey(kSokvagBackupKey, true);
  edSokvagBackup->setText(registry.ReadString(kSettingValue));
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
  btUppgradera->setEnabled(!FTransmitting);
  edProgramText->setText(kProgramProgress);
  edDatabasText->setText(kDatabaseProgress);
  edKompText->setText(kTransmissionProgress);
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

void TfmUppgradering::SetFileSystem(FileSystem* files) { FFiles = files; }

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
  registry.WriteString(kSettingValue, TrimText(edServerFTP->text()));
  registry.OpenKey(kSokvagFtpKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagFTP->text()));
  registry.OpenKey(kSokvagBackupKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagBackup->text()));
  registry.CloseKey();
}

// ---- upgrade and FTP test ----------------------------------------------------

void TfmUppgradering::btUppgraderaClick() {
  CurrentFtpFile = kProgramFile;
  edProgramText->setText(kProgramProgress);
  SetStatusLamp(kLampNeutral);
  FetchWithBusyCursor();
}

void TfmUppgradering::btTestClick() {
  ShowInformation(std::string("Test av kommunikation med FTP-servern.") + '\r' + "Tryck Ok och vänta några sekunder");
  CurrentFtpFile = kProbeFile;
  FetchWithBusyCursor();
}

// An error that the fetch does not handle itself (the dated copy cannot be
// made, the server cannot be reached or refuses the login, a server field
// that names no port) is shown by the general error handler, and then the
// operation ends as every other failure of it does: its failure text, the
// red lamp and the default cursor.
void TfmUppgradering::FetchWithBusyCursor() {
  SetScreenCursor(kHourglassCursor);
  try {
    FetchFromFtp();
  } catch (const std::exception& error) {
    SetScreenCursor(kDefaultCursor);
    HandleException(error);
    DownloadFailed();
    return;
  }
  SetScreenCursor(kDefaultCursor);
}

// Without a program file there is nothing to keep and the upgrade goes on.
// A dated copy of the day that exists already is kept as it is: it holds the
// program from before the day's first upgrade, the way back from all of
// them. A copy that cannot be made raises before anything is downloaded.
void TfmUppgradering::MakeDatedCopy() {
  const std::string datedName = std::string(kProgramFile).substr(0, 8) + "_" + DateStamp() + ".exe";
  if (!FFiles->Find(kProgramFile)) return;
  CopyToNewFile(*FFiles, kProgramFile, datedName);
}

void TfmUppgradering::FetchFromFtp() {
  if (CurrentFtpFile == kProgramFile) MakeDatedCopy();
  const TFtpServerAddress server = ParseFtpServer(edServerFTP->text());
  netFTP1->Host = server.Host;
  netFTP1->Port = server.Port;
  netFTP1->User = kFtpUser;
  netFTP1->Password = kFtpPassword;
  netFTP1->Passive = true;
  netFTP1->OpenSession();
  if (!netFTP1->Connected()) return;

  // The download goes into a file beside the target, which replaces the
  // target only after the server confirmed the whole transfer and, for the
  // program, only when it is a Windows program of the size the server
  // announced: a refused, broken-off or wrong download leaves the program
  // file as it was.
  const std::string remotePath = edSokvagFTP->text() + "/" + CurrentFtpFile;
  const bool program = CurrentFtpFile == kProgramFile;
  std::string partial;
  bool replaced = false;
  try {
    const int64_t announcedSize = program ? netFTP1->FileSize(remotePath) : -1;
    partial = ReserveFileBeside(CurrentFtpFile);
    // The download's success is decided by the server's closing reply,
    // which DownloadFile reads before it returns, not by the end of the data
    // transfer: a transfer that broke off is no upgrade. So netFTP1 has no
    // end-of-transfer handler, and the session is closed after the reply.
    netFTP1->DownloadFile(remotePath, partial, true);
    if (!program || HoldsAProgram(partial, announcedSize)) {
      ReplaceInOneStep(partial, CurrentFtpFile);
      partial.clear();
      replaced = true;
    }
  } catch (const std::exception&) {
  }
  if (!partial.empty()) FFiles->DeleteFile(partial);
  if (!replaced) {
    DownloadFailed();
    return;
  }
  try {
    DownloadSucceeded();
  } catch (const std::exception&) {
    DownloadFailed();
  }
}

bool TfmUppgradering::HoldsAProgram(const std::string& path, int64_t announcedSize) {
  int error = 0;
  const std::unique_ptr<FileHandle> file = FFiles->OpenRead(path, error);
  if (!file) return false;
  std::string head(kProgramHeadLength, '\0');
  head.resize(file->Read(head.data(), head.size()));
  return IsAcceptableProgram(head, file->Size(), announcedSize);
}

void TfmUppgradering::DownloadSucceeded() {
  if (CurrentFtpFile == kProgramFile) {
    edProgramText->setText("Uppgradering av Orvella är klar!");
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
    edProgramText->setText("Uppgradering misslyckades. Kontrollera inställningarna!");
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
