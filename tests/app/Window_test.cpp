// The maintenance window on whichever toolkit the build chose (Qt offscreen
// on Linux, the Win32 controls under Wine with a virtual display on
// Windows): how it starts, the page change reset, the hints in the
// information box, the progress panels on mouse-down, the unlocking of the
// settings fields, the keyboard, and a rendering of each page for a person
// to look at.
#include "WindowTestSupport.h"

#include "controls/HintMirror.h"
#include "controls/ScreenCursor.h"

#include <fstream>
#include <typeinfo>

namespace orvella {

namespace {

// The resting progress texts; a reset must bring each of them back.
const std::string kProgramProgress = "Uppgradering - pågår under några minuter ...";
const std::string kDatabaseProgress = "Kopiering - pågår under någon minut ...";
const std::string kTransmissionProgress = "Databasen sänds - pågår under några minuter ...";

}  // namespace

TEST_F(WindowTest, OpensOnTheProgramPageWithEverythingAtRest) {
  TfmUppgradering& w = open();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 0);
  EXPECT_TRUE(w.tsUppgradering->isVisible());
  EXPECT_FALSE(w.pnProgramTabla->isVisible());
  // Both panels sit on the hidden database page, so their own hidden state is tested with
  // isVisibleTo.
  EXPECT_FALSE(w.pnDatabasTabla->isVisibleTo(w.tsKopiering));
  EXPECT_FALSE(w.pnKompTabla->isVisibleTo(w.tsKopiering));
  EXPECT_EQ(w.pnKompTabla->pos(), (TPoint{4, 46})) << "moved onto the backup panel's place";
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_TRUE(w.btInternkopia->isEnabled());
  EXPECT_TRUE(w.btExternkopia->isEnabled());
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  // At rest the lamp has the status bar's colour, so it blends into the bar.
  EXPECT_EQ(w.shStatus->color(), w.pnStatus->color()) << "the neutral lamp does not show";
  // The page control has the same colour value as the locked settings fields.
  EXPECT_EQ(w.pcUppgradering->color(), 15527920u);
  EXPECT_EQ(w.edProgramText->text(), kProgramProgress);
  EXPECT_EQ(w.edDatabasText->text(), kDatabaseProgress);
  EXPECT_EQ(w.edKompText->text(), kTransmissionProgress);

  EXPECT_EQ(w.pos(), (TPoint{300, 240}));
  EXPECT_EQ(w.width(), kClientWidth);
  EXPECT_EQ(w.height(), kClientHeight);
  EXPECT_TRUE(HasOnlyACloseButton(&w)) << "a fixed size and only the close button";
  EXPECT_TRUE(w.title().empty());

  // Showing the window again (coming back to it) does not reset anything.
  w.btStarta->setEnabled(true);
  // Hiding and showing again must not rerun the start-up steps, so Starta stays enabled.
  w.hide();
  w.show();
  settle();
  EXPECT_TRUE(w.btStarta->isEnabled());
}

// SetUp empties the store, so this is a first start.
TEST_F(WindowTest, FirstStartCreatesTheKeysEmptiesTheFieldsAndTicksTheBox) {
  TfmUppgradering& w = open();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(w.cbStarta->isChecked());
  EXPECT_EQ(w.edServerFTP->text(), "");
  EXPECT_EQ(w.edSokvagFTP->text(), "");
  EXPECT_EQ(w.edSokvagBackup->text(), "");
  // "(no value)" means the key opened but holds no value; "(no key)" would mean it was not
  // created, so the first start makes the keys and writes nothing into them.
  for (const char* key : {kStartKey, kServerFtpKey, kSokvagFtpKey, kSokvagBackupKey})
    EXPECT_EQ(stored(key), "(no value)") << key;
}

TEST_F(WindowTest, LoadsTheStoredSettingsAsTheyAre) {
  // Spaces at both ends must survive loading; only Spara trims.
  storeText(kServerFtpKey, " ftp.example.se ");
  storeText(kSokvagFtpKey, "/foretag/kvalda");
  storeText(kSokvagBackupKey, "/srv/säkerhet/backup");
  TfmUppgradering& w = open();
  EXPECT_EQ(w.edServerFTP->text(), " ftp.example.se ") << "not trimmed on loading";
  EXPECT_EQ(w.edSokvagFTP->text(), "/foretag/kvalda");
  EXPECT_EQ(w.edSokvagBackup->text(), "/srv/säkerhet/backup");
  // Loaded fields start locked, with the locked colour.
  EXPECT_TRUE(w.edServerFTP->isReadOnly());
  EXPECT_EQ(w.edServerFTP->color(), 15527920u);
}

// The start flag's stored text; nullptr means nothing is written. ticked is the box's expected
// state.
struct StartFlagCase {
  const char* stored;  // nullptr: no value
  bool ticked;
};

class StartFlag : public WindowTest, public ::testing::WithParamInterface<StartFlagCase> {};

// Only the exact text "False" unticks the box: other cases, a trailing space, an empty text and a
// missing value all leave it ticked.
TEST_P(StartFlag, OnlyFalseClearsTheTick) {
  if (GetParam().stored) storeText(kStartKey, GetParam().stored);
  EXPECT_EQ(open().cbStarta->isChecked(), GetParam().ticked);
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Values, StartFlag,
                         ::testing::Values(StartFlagCase{"False", false}, StartFlagCase{"True", true},
                                           StartFlagCase{"false", true}, StartFlagCase{"FALSE", true},
                                           StartFlagCase{"False ", true}, StartFlagCase{"", true},
                                           StartFlagCase{nullptr, true}));

// key is the setting given a non-string value; fieldsLoaded counts the text fields read before the
// loading stops at it.
struct BadTypeCase {
  const char* key;
  int fieldsLoaded;  // of edServerFTP, edSokvagFTP, edSokvagBackup, before the bad value
};

class NonStringSetting : public WindowTest, public ::testing::WithParamInterface<BadTypeCase> {};

TEST_P(NonStringSetting, ShowsTheErrorSkipsTheRestAndStillOpens) {
  // Every setting is stored as text first, then the parameter's key is overwritten with a DWord
  // value.
  storeText(kStartKey, "False");
  storeText(kServerFtpKey, "stored host");
  storeText(kSokvagFtpKey, "stored ftp path");
  storeText(kSokvagBackupKey, "stored backup path");
  // The length is given explicitly because the bytes contain NULs, which would end a C string
  // early.
  store(GetParam().key, kSettingValue, {TRegistryValueKind::DWord, std::string("\x01\0\0\0", 4)});

  TfmUppgradering& w = open();
  // Exactly one box: the loading stops at the first bad value.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Title, "Orvella Uppgradering");
  EXPECT_EQ(boxes[0].Text, "Invalid data type for '1'") << "ends in a quote, which sorts before '.'";

  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 0) << "the window still opens and activates";
  // The window is not at (300, 240) because moving it is skipped once loading fails.
  EXPECT_NE(w.pos(), (TPoint{300, 240})) << "the move is among the skipped steps";
  // The start flag is loaded first: when it is the bad key the box keeps its ticked state,
  // otherwise the stored "False" has already unticked it.
  EXPECT_EQ(w.cbStarta->isChecked(), std::string(GetParam().key) == kStartKey);
  TTextField* fields[] = {w.edServerFTP, w.edSokvagFTP, w.edSokvagBackup};
  // What each field shows when not loaded: the host constant plus a space, a fixed path, and
  // nothing.
  const std::string layoutTexts[] = {std::string(kMakerFtpHost) + " ", "/foretag/kvalda", ""};
  const std::string storedTexts[] = {"stored host", "stored ftp path", "stored backup path"};
  // For example with kSokvagFtpKey, fieldsLoaded is 1: field 0 shows "stored host" and fields 1
  // and 2 keep their layout texts.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fields[i]->text(), i < GetParam().fieldsLoaded ? storedTexts[i] : layoutTexts[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Keys, NonStringSetting,
                         ::testing::Values(BadTypeCase{kStartKey, 0}, BadTypeCase{kServerFtpKey, 0},
                                           BadTypeCase{kSokvagFtpKey, 1}, BadTypeCase{kSokvagBackupKey, 2}));

TEST_F(WindowTest, PageChangeResetsTheStateButNotOnTheSamePage) {
  TfmUppgradering& w = open();
  // Sets every item the page change resets, plus both database buttons, away from its resting
  // state.
  auto changeEverything = [&] {
    w.pnProgramTabla->show();
    w.pnDatabasTabla->show();
    w.pnKompTabla->show();
    w.btUppgradera->setEnabled(false);
    w.btStarta->setEnabled(true);
    w.btInternkopia->setEnabled(false);
    w.btExternkopia->setEnabled(false);
    w.edProgramText->setText("Orvella är uppgraderad");
    w.edDatabasText->setText("klar");
    w.edKompText->setText("sänd");
    w.SetStatusLamp(kLampFailure);
    SetScreenCursor(kHourglassCursor);
  };

  changeEverything();
  // The current page again: nothing is reset, as the next four checks show.
  w.pcUppgradering->setCurrentIndex(0);  // already selected
  settle();
  EXPECT_TRUE(w.pnProgramTabla->isVisible());
  EXPECT_TRUE(w.btStarta->isEnabled());
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(ScreenCursor(), kHourglassCursor);

  // The user clicks the "Databas" tab.
  ClickTab(w.pcUppgradering, 1);
  settle();
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 1);
  EXPECT_FALSE(w.pnProgramTabla->isVisibleTo(w.tsUppgradering));
  EXPECT_FALSE(w.pnDatabasTabla->isVisibleTo(w.tsKopiering));
  EXPECT_FALSE(w.pnKompTabla->isVisibleTo(w.tsKopiering));
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_EQ(w.edProgramText->text(), kProgramProgress);
  EXPECT_EQ(w.edDatabasText->text(), kDatabaseProgress);
  EXPECT_EQ(w.edKompText->text(), kTransmissionProgress);
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(ScreenShowsHourglass());
  // Both database buttons stay disabled: the reset does not touch them.
  EXPECT_FALSE(w.btInternkopia->isEnabled()) << "the database buttons are left as they are";
  EXPECT_FALSE(w.btExternkopia->isEnabled());

  // A change made by the program resets as well.
  changeEverything();
  // A change by code resets just as a click does, so the reset follows the change of page, not the
  // mouse.
  w.pcUppgradering->setCurrentIndex(2);
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
}

// label names the instance, control picks the control from the window, page is shown first, hint
// is the expected text and at the point on the control.
struct HintCase {
  const char* label;
  TControl* (*control)(TfmUppgradering&);
  int page;
  const char* hint;
  TPoint at = {-1, -1};  // where on the control; its centre by default
};

class Hints : public WindowTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(Hints, TheInformationBoxShowsTheHintUnderThePointer) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(GetParam().page);
  // The typed text is replaced by the information box's own hint once the pointer rests on it, so
  // a case expecting an empty hint still shows a change.
  w.meInfoText->setText("typed by the user");
  // Start from a control with a hint of its own, so every case is a change.
  pointAt(w.meInfoText);
  ASSERT_EQ(w.meInfoText->text(), "Informationstext");
  pointAt(GetParam().control(w), GetParam().at);
  EXPECT_EQ(w.meInfoText->text(), GetParam().hint);
  EXPECT_EQ(THintMirror::instance()->hint(), GetParam().hint);
}

// The two trailing spaces belong to the hint and must be matched exactly.
const char kProgramPageHint[] =
    "Vid uppgradering kopieras först aktuell programfil, Orvella.exe, till Orvella_ÅÅMMDD.exe. Därefter hämtas en "
    "ny version av Orvella.exe från kvaldas FTP-server.  ";
const char kDatabasePageHint[] =
    "Används vid säkerhetskopiering internt t ex på den egan datorn och vid extern kopiering läggs även en kopia på "
    "kvaldas FTP-server.";

// The points given for pages, the tab row and the corner lie away from their children, so the page
// itself or nothing is under the pointer; the last lambda names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Controls, Hints,
    ::testing::Values(
        HintCase{"DisabledStarta", [](TfmUppgradering& w) -> TControl* { return w.btStarta; }, 0,
                 "Startar Orvella. Används endast om markering saknas på: Starta Orvella automatiskt efter "
                 "uppgradering."},
        HintCase{"Uppgradera", [](TfmUppgradering& w) -> TControl* { return w.btUppgradera; }, 0,
                 "Hämtar och uppgraderar programfilen: Orvella.exe.  OBS! Stäng Orvella före uppgradering."},
        HintCase{"CheckBox", [](TfmUppgradering& w) -> TControl* { return w.cbStarta; }, 0,
                 "Startar Orvella och stänger ner detta programmet, efter nerladdningen av ny programfil."},
        HintCase{"EmptyPartOfProgramPage", [](TfmUppgradering& w) -> TControl* { return w.tsUppgradering; }, 0,
                 kProgramPageHint, TPoint{3, 3}},
        HintCase{"TabRow", [](TfmUppgradering& w) -> TControl* { return w.pcUppgradering; }, 0, "", TPoint{10, 10}},
        HintCase{"DatabasePageCorner",
                 [](TfmUppgradering& w) -> TControl* { return w.tsKopiering; }, 1, kDatabasePageHint,
                 TPoint{350, 70}},
        HintCase{"Externkopia", [](TfmUppgradering& w) -> TControl* { return w.btExternkopia; }, 1,
                 "Komprimerar databasen från format Orvella*.gbk till Orvella*.zip  och sänder den till kvaldas "
                 "FTP-server."},
        HintCase{"Internkopia", [](TfmUppgradering& w) -> TControl* { return w.btInternkopia; }, 1,
                 "Tar en säkerhetskopia på databasen och lägger den på stället där sökvägen för backup anger."},
        HintCase{"ServerField", [](TfmUppgradering& w) -> TControl* { return w.edServerFTP; }, 2,
                 "Namn på kvaldas FTP-server. Exempel på namn är: ftp.kvalda.se  Lås upp med dubbelklick."},
        HintCase{"FtpPathField", [](TfmUppgradering& w) -> TControl* { return w.edSokvagFTP; }, 2,
                 "Sökvägen till kvaldas FTP-server. Exempel på sökväg är: /foretag/kvalda  Lås upp med "
                 "dubbelklick."},
        HintCase{"BackupPathField", [](TfmUppgradering& w) -> TControl* { return w.edSokvagBackup; }, 2,
                 "Sökvägen till backupfil. Exempel på sökväg är: C:\\Program Files\\Orvella\\Backup  Lås upp med "
                 "dubbelklick."},
        HintCase{"Spara", [](TfmUppgradering& w) -> TControl* { return w.btSpara; }, 2,
                 "Sparar inställningar i Windows register"},
        HintCase{"Testa", [](TfmUppgradering& w) -> TControl* { return w.btTest; }, 2,
                 "Testar så att sökvägen är rätt till FTP-servern och att det går att ladda ner och skicka filer "
                 "utan problem."},
        HintCase{"SettingsLabel", [](TfmUppgradering& w) -> TControl* { return w.Label2; }, 2, ""},
        HintCase{"SettingsPage", [](TfmUppgradering& w) -> TControl* { return w.tsInstallning; }, 2, "", TPoint{3, 70}},
        HintCase{"Lamp", [](TfmUppgradering& w) -> TControl* { return w.shStatus; }, 0,
                 "Visar grönt om allt fungerer och rött om något går fel."},
        HintCase{"StatusBar", [](TfmUppgradering& w) -> TControl* { return w.pnStatus; }, 0, ""},
        HintCase{"Title", [](TfmUppgradering& w) -> TControl* { return w.Label4; }, 0, ""},
        HintCase{"Picture", [](TfmUppgradering& w) -> TControl* { return w.imUggla1; }, 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WindowTest, HintsFollowThePointerIntoPanelsAndOutOfTheWindow) {
  TfmUppgradering& w = open();
  // A shown progress panel covers the check box; the page's hint shows.
  w.pnProgramTabla->show();
  pointAt(w.cbStarta);
  EXPECT_EQ(w.meInfoText->text(), kProgramPageHint);
  pointAt(w.shStatus);
  // Text typed while the pointer rests stays, because the hint under the pointer has not changed.
  w.meInfoText->setText("typed");
  settle();
  EXPECT_EQ(w.meInfoText->text(), "typed") << "kept until the hint changes";
  // (-200, -200) in window coordinates lies outside the window.
  MovePointerTo(w.mapToScreen({-200, -200}));
  settle();
  EXPECT_EQ(w.meInfoText->text(), "") << "emptied when the pointer leaves the window";
  // Popups stay off: hints go to the information box only.
  EXPECT_FALSE(THintMirror::instance()->showPopups());
}

TEST_F(WindowTest, MouseDownShowsTheProgressPanelBeforeTheClick) {
  TfmUppgradering& w = open();
  // Counted instead of upgrading.
  int clicks = 0;
  // The handler is replaced, so a click counts instead of upgrading.
  w.btUppgradera->OnClick = [&] { ++clicks; };

  // Pressed on "Uppgradera", released outside: the panel covers the check
  // box and no click comes.
  PressMouse(w.btUppgradera, TMouseButton::Left, {5, 5});
  EXPECT_TRUE(w.pnProgramTabla->isVisible());
  EXPECT_EQ(w.tsUppgradering->childAt(w.cbStarta->geometry().center()), w.pnProgramTabla);
  ReleaseMouse(w.btUppgradera, TMouseButton::Left, {-40, 60});
  settle();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(boxes.empty());

  // Any mouse button counts on the database buttons.
  w.pcUppgradering->setCurrentIndex(1);
  // Any button on Internkopia shows the database panel and hides the transfer panel; Externkopia
  // does the opposite.
  ClickMouse(w.btInternkopia, TMouseButton::Right, {5, 5});
  EXPECT_TRUE(w.pnDatabasTabla->isVisible());
  EXPECT_FALSE(w.pnKompTabla->isVisible());
  ClickMouse(w.btExternkopia, TMouseButton::Middle, {5, 5});
  EXPECT_FALSE(w.pnDatabasTabla->isVisible());
  EXPECT_TRUE(w.pnKompTabla->isVisible());
  // The transfer panel is expected at (4, 46) with size 350 x 25.
  EXPECT_EQ(w.pnKompTabla->geometry(), (TRect{4, 46, 350, 25})) << "at the backup panel's place";

  // The keyboard clicks without the mouse-down.
  w.pcUppgradering->setCurrentIndex(0);
  w.btUppgradera->setFocus();
  // Space on the focused button clicks it without a mouse-down, so the progress panel stays
  // hidden.
  PressKey(TKey::Space);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(w.pnProgramTabla->isVisible());
}

TEST_F(WindowTest, DoubleClickUnlocksASettingsFieldForTheRestOfTheRun) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(2);
  for (TTextField* field : {w.edServerFTP, w.edSokvagFTP, w.edSokvagBackup}) {
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->color(), 15527920u);
  }
  // The double click unlocks only this field and gives it a different colour from the locked ones.
  DoubleClick(w.edSokvagFTP, {10, 5});
  EXPECT_FALSE(w.edSokvagFTP->isReadOnly());
  EXPECT_EQ(w.edSokvagFTP->color(), 16777215u);
  EXPECT_TRUE(w.edServerFTP->isReadOnly()) << "only the field clicked";
  EXPECT_TRUE(w.edSokvagBackup->isReadOnly());

  // Leaving the page and coming back keeps the field unlocked.
  w.pcUppgradering->setCurrentIndex(0);
  w.pcUppgradering->setCurrentIndex(2);
  EXPECT_FALSE(w.edSokvagFTP->isReadOnly());
  EXPECT_EQ(w.edSokvagFTP->color(), 16777215u);
  w.edSokvagFTP->setFocus();
  // The field was empty at first start, so the typed text is its whole content.
  TypeText("/ny");
  EXPECT_EQ(w.edSokvagFTP->text(), "/ny");
}

TEST_F(WindowTest, TabMovesThroughThePageAreaThePageTheBoxAndThePicture) {
  TfmUppgradering& w = open();
  w.activate();
  // Tab starts from the tab row, so the order below is counted from the page control.
  w.pcUppgradering->focusTabRow();
  settle();
  ASSERT_EQ(FocusedControl(), w.pcUppgradering);
  std::vector<TControl*> visited;
  // Six presses go round the cycle once: the five stops, then Uppgradera again.
  for (int i = 0; i < 6; ++i) {
    PressKey(TKey::Tab);
    visited.push_back(FocusedControl());
  }
  const std::vector<TControl*> expected = {w.btUppgradera, w.cbStarta, w.meInfoText,
                                           w.imUggla1,     w.pcUppgradering, w.btUppgradera};
  EXPECT_EQ(visited, expected) << "the disabled Starta is passed over";

  w.pcUppgradering->setCurrentIndex(2);
  w.pcUppgradering->focusTabRow();
  // On the settings page the first Tab from the tab row lands on meInfoText.
  PressKey(TKey::Tab);
  EXPECT_TRUE(w.meInfoText->hasFocus()) << "nothing on the settings page takes the focus by Tab";
}

// A backup folder as its users would have it, wider than its field.
#ifdef _WIN32
const char kLongBackupPath[] = "C:\\Program Files (x86)\\Orvella\\Backup\\Säkerhetskopior";
#else
// A path wider than the backup field, chosen per platform.
const char kLongBackupPath[] = "/home/orvella/.local/share/Orvella/Backup";
#endif

// Renders each page into the build folder for a person to look at, and
// checks that every text fits its control.
TEST_F(WindowTest, RendersEachPageWithEveryTextInsideItsControl) {
  storeText(kServerFtpKey, "ftp.kvalda.se");
  storeText(kSokvagFtpKey, "/foretag/kvalda");
  // Stored before opening, so the field shows the path as loaded.
  storeText(kSokvagBackupKey, kLongBackupPath);
  TfmUppgradering& w = open();
  const std::filesystem::path folder = std::filesystem::path(ORV_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  auto save = [&](const std::string& name) {
    settle(100);  // the Win32 controls draw when the loop runs
    const std::string file = (folder / (name + ".png")).string();
    EXPECT_TRUE(SavePicture(&w, file)) << file;
  };
  MovePointerTo({0, 0});
  const char* names[] = {"program", "databas", "installning"};
  for (int page = 0; page < 3; ++page) {
    w.pcUppgradering->setCurrentIndex(page);
    if (page == 1) w.pnKompTabla->show();
    // Only page 0 gets the program hint; the database and settings pages both get the database
    // hint.
    w.meInfoText->setText(page == 0 ? kProgramPageHint : kDatabasePageHint);
    save(names[page]);
  }
  // A stored path wider than its field shows from its start.
  settle(100);
  // A picture of the field as loaded, with the long path.
  const TPixels loaded = GrabPixels(w.edSokvagBackup);
  ASSERT_GT(loaded.Height, 0);
  // With only the first 16 characters the field surely shows its start; the left 60 pixels must
  // match the loaded picture, so the long path was drawn from its start, not scrolled to its end.
  w.edSokvagBackup->setText(std::string(kLongBackupPath).substr(0, 16));
  settle(100);
  const TRect start{0, 0, 60, loaded.Height};
  EXPECT_TRUE(GrabPixels(w.edSokvagBackup).part(start) == loaded.part(start)) << "the start of the path is shown";
  w.edSokvagBackup->setText(kLongBackupPath);
  // Unlocked before its picture is saved, to show the unlocked colour.
  DoubleClick(w.edSokvagBackup, {10, 5});
  save("installning-unlocked");
  w.pcUppgradering->setCurrentIndex(0);
  // A busy program page: progress panel shown and the success lamp.
  w.pnProgramTabla->show();
  w.SetStatusLamp(kLampSuccess);
  save("program-busy");

  // A text fits when its width plus the pixels reserved for the rest of the control is at most the
  // control's width, and one line's height is at most its height.
  auto fits = [](const TControl* control, const std::string& caption, int reserved) {
    EXPECT_LE(control->textWidth(caption) + reserved, control->width()) << caption;
    EXPECT_LE(control->lineHeight(), control->height()) << caption;
  };
  fits(w.Label4, w.Label4->text(), 0);
  fits(w.cbStarta, w.cbStarta->text(), 18);  // the box and its gap
  fits(w.cbFTPS, w.cbFTPS->text(), 18);
  for (TPushButton* b : {w.btUppgradera, w.btStarta, w.btInternkopia, w.btExternkopia})
    fits(b, b->text(), 16 + 4 + 4);  // the picture, its gap and the edges
  for (TPushButton* b : {w.btSpara, w.btTest}) fits(b, b->text(), 4);
  for (TTextField* f : {w.edProgramText, w.edDatabasText, w.edKompText}) fits(f, f->text(), 4);
  for (TLabel* label : {w.Label1, w.Label3, w.Label2})
    EXPECT_LE(label->geometry().right(), w.edServerFTP->x()) << label->text();
  // Each tab's text must fit within its own tab.
  for (int i = 0; i < 3; ++i)
    EXPECT_LE(w.pcUppgradering->textWidth(w.pcUppgradering->tabText(i)), w.pcUppgradering->tabRect(i).Width);
  // The third tab must end inside the page control, so all tabs show without scrolling.
  EXPECT_LE(w.pcUppgradering->tabRect(2).right(), w.pcUppgradering->width());
  // The pages are large enough for everything on them.
  for (TPage* page : {w.tsUppgradering, w.tsKopiering, w.tsInstallning})
    for (const TControl* child : page->children())
      EXPECT_TRUE(page->rect().contains(child->geometry())) << typeid(*child).name();
}

}  // namespace orvella
