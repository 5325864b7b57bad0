// The window's layout: its controls with their places, sizes, fonts,
// colours, texts, hints and tab order. The handlers are in
// foUppgradering.cpp.
#include "app/foUppgradering.h"

#include "app/JobTexts.h"

#include <algorithm>

namespace orvella {

namespace {

const int kBackupReportInterval = 30000;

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
  // The row under the fields, the page's only free room: 11 pixels, one
  // line of the 10-pixel font.
  cbFTPS = new TCheckBox(tsInstallning, "Krypterad överföring (FTPS)");
  cbFTPS->setGeometry(89, 64, 186, 11);
  cbFTPS->setFont(10);
  cbFTPS->setTextColor(kBlack);
  cbFTPS->setFocusRule(TFocusRule::ClickOnly);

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

  // The progress line of a running job, left of the lamp; it takes no focus
  // and has no hint of its own.
  edFramsteg = new TTextField(pnStatus);
  edFramsteg->setGeometry(4, 1, 328, 18);
  edFramsteg->setFont(11);
  edFramsteg->setTextColor(kNavy);
  edFramsteg->setColor(kPageColor);
  edFramsteg->setReadOnly(true);
  edFramsteg->setFocusRule(TFocusRule::Never);

  tiVisaTabla = new TIntervalTimer;
  tiVisaTabla->setInterval(kBackupReportInterval);
  tiVisaTabla->setEnabled(false);

  SetHints();

  // Tab order: the page area, the controls of the page shown, the
  // information box, the picture. The status bar and everything on
  // "Inställning" take no focus by Tab.
  pnStatus->setFocusRule(TFocusRule::Never);
  meInfoText->setFocusRule(TFocusRule::TabAndClick);
  setTabOrder({pcUppgradering, btUppgradera, btStarta, cbStarta, btInternkopia, btExternkopia, meInfoText, imUggla1});
}

void TfmUppgradering::SetHints() {
  // The window, the tab row, the "Inställning" page with its labels,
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
  cbFTPS->setHint("Krypterar inloggning och filer mot FTP-servern (FTPS). Servern måste erbjuda det. "
                  "Sparas med Spara.");
  btTest->setHint("Testar så att sökvägen är rätt till FTP-servern och att det går att ladda ner och skicka "
                  "filer utan problem.");
  meInfoText->setHint("Informationstext");
  shStatus->setHint("Visar grönt om allt fungerer och rött om något går fel.");

}

}  // namespace orvella
