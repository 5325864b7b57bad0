// The maintenance window on whichever toolkit the build chose (Qt offscreen
// on Linux, the Win32 controls under Wine with a virtual display on
// Windows), driven through the controls' interface only: how it opens, the page change reset, the hints, the progress
// panel on mouse-down, the unlocking of a settings field, the FTP test and
// the upgrade against a real FTP server, and a picture of each page for a
// person to look at.
#include "app/Application.h"
#include "app/DateStamp.h"
#include "app/foUppgradering.h"
#include "controls/GuiApplication.h"
#include "controls/HintMirror.h"
#include "controls/ScreenCursor.h"
#include "controls/TestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kProgramProgress = "Uppgradering - pågår under några minuter ...";
const std::string kDatabaseProgress = "Kopiering - pågår under någon minut ...";

// Reads the whole file as bytes; if the file cannot be opened the stream yields nothing and the
// result is an empty string, so a missing file fails the comparison instead of throwing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Unlike WindowTest this fixture sets up no registry store of its own; it keeps only the texts of
// the message boxes and runs each test in a fresh current folder, where the window's FTP test and
// upgrade read and write their files.
class ToolkitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each box's text is appended in order and its first button is returned at once, so no box
    // waits for a user.
    SetMessagePresenter([this](TMessageIcon, const std::string&, const std::string& text, const TMessageButtons& buttons) {
      boxes.push_back(text);
      return buttons.front();
    });
    PrepareApplication();
    // The previous current folder is kept so TearDown can leave workDir before removing it.
    previousDir = fs::current_path();
    // The steady-clock count makes the folder name differ from run to run; remove_all clears a
    // leftover folder of the same name before it is created again.
    workDir = fs::temp_directory_path() /
              ("orv-toolkit-window-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(workDir);
    fs::create_directories(workDir);
    fs::current_path(workDir);
  }

  void TearDown() override {
    // The window is destroyed while boxes are still recorded, then the old current folder is
    // restored; errors from remove_all are ignored so a file still held does not fail the test.
    window.reset();
    SetMessagePresenter({});
    fs::current_path(previousDir);
    std::error_code ignored;
    fs::remove_all(workDir, ignored);
  }

  // Replaces and destroys any earlier window, then runs the loop so the showing is handled before
  // the test reads the controls.
  TfmUppgradering& open() {
    window = std::make_unique<TfmUppgradering>();
    window->show();
    settle();
    return *window;
  }

  static void settle(int milliseconds = 20) { RunMessageLoopFor(milliseconds); }

  // {-1, -1} means "not given" and is replaced by the control's centre, so that exact point cannot
  // be asked for.
  static void pointAt(const TControl* control, TPoint where = {-1, -1}) {
    if (where == TPoint{-1, -1}) where = control->rect().center();
    MovePointerTo(control->mapToScreen(where));
    settle();
  }

  // Runs the message loop until `done` holds, for at most a minute.
  template <class Done>
  static bool waitUntil(Done done) {
    // The deadline is checked only between runs of the loop, so a wait can overrun by one settle;
    // false means `done` never held within the minute.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      settle();
    }
    return true;
  }

  // A missing or unreadable port file leaves port at 0, which the FTP test rejects with its
  // ASSERT_GT.
  static int ftpPort() {
    std::ifstream in(ORV_FTP_PORT_FILE);
    int port = 0;
    in >> port;
    return port;
  }

  std::vector<std::string> boxes;
  std::unique_ptr<TfmUppgradering> window;
  // previousDir is restored in TearDown; workDir is the test's own current folder.
  fs::path previousDir, workDir;
};

}  // namespace

TEST_F(ToolkitWindowTest, OpensOnTheProgramPageAtItsPlaceWithEverythingAtRest) {
  TfmUppgradering& w = open();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 0);
  EXPECT_TRUE(w.tsUppgradering->isVisible());
  EXPECT_FALSE(w.tsKopiering->isVisible());
  EXPECT_FALSE(w.pnProgramTabla->isVisible());
  // pnKompTabla is checked at (4, 46) although its page is hidden, since pos() does not depend on
  // visibility.
  EXPECT_EQ(w.pnKompTabla->pos(), (TPoint{4, 46})) << "moved onto the backup panel's place";
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  EXPECT_EQ(w.edProgramText->text(), kProgramProgress);
  EXPECT_EQ(w.edDatabasText->text(), kDatabaseProgress);
  EXPECT_EQ(w.pos(), (TPoint{300, 240}));
  EXPECT_EQ(w.width(), kClientWidth);
  EXPECT_EQ(w.height(), kClientHeight);
  EXPECT_TRUE(w.title().empty());
  EXPECT_TRUE(HasOnlyACloseButton(&w));
}

TEST_F(ToolkitWindowTest, ClickingATabResetsThePageStateButTheSamePageDoesNot) {
  TfmUppgradering& w = open();
  w.pnProgramTabla->show();
  w.btStarta->setEnabled(true);
  w.SetStatusLamp(kLampFailure);
  SetScreenCursor(kHourglassCursor);
  // Setting the page that is already current must not reset: Starta stays enabled and the
  // hourglass stays, as the next two checks show.
  w.pcUppgradering->setCurrentIndex(0);  // already selected
  EXPECT_TRUE(w.btStarta->isEnabled());
  EXPECT_TRUE(ScreenShowsHourglass());

  // A real click on another tab resets the program page: its panel hidden, Starta disabled, the
  // lamp neutral and the hourglass gone.
  ClickTab(w.pcUppgradering, 1);
  settle();
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 1);
  EXPECT_TRUE(w.tsKopiering->isVisible());
  EXPECT_FALSE(w.tsUppgradering->isVisible());
  // isVisibleTo the page tests the panel's own hidden state; isVisible alone would be false anyway
  // because its page is no longer shown.
  EXPECT_FALSE(w.pnProgramTabla->isVisibleTo(w.tsUppgradering));
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  EXPECT_FALSE(ScreenShowsHourglass());
}

TEST_F(ToolkitWindowTest, TheInformationBoxShowsTheHintUnderThePointerDisabledControlsIncluded) {
  TfmUppgradering& w = open();
  pointAt(w.btUppgradera);
  EXPECT_EQ(w.meInfoText->text(),
            "Hämtar och uppgraderar programfilen: Orvella.exe.  OBS! Stäng Orvella före uppgradering.");
  // btStarta is disabled at rest, yet its hint still reaches the information box.
  pointAt(w.btStarta);
  EXPECT_EQ(w.meInfoText->text(),
            "Startar Orvella. Används endast om markering saknas på: Starta Orvella automatiskt efter uppgradering.");
  // For the lamp the hint is read from the mirror rather than from meInfoText.
  pointAt(w.shStatus);
  EXPECT_EQ(THintMirror::instance()->hint(), "Visar grönt om allt fungerer och rött om något går fel.");
  // (5, 5) in the status bar lies away from the lamp, so no control with a hint is under the
  // pointer.
  pointAt(w.pnStatus, {5, 5});
  EXPECT_EQ(w.meInfoText->text(), "") << "the status bar has no hint";
}

TEST_F(ToolkitWindowTest, MouseDownShowsTheProgressPanelAndOnlyAReleaseOnTheButtonClicks) {
  TfmUppgradering& w = open();
  // Only the press: the panel must show before any release.
  PressMouse(w.btUppgradera, TMouseButton::Left, {5, 5});
  EXPECT_TRUE(w.pnProgramTabla->isVisible());
  const TPoint onTheBox = w.cbStarta->geometry().center();
  // childAt at the box's centre returns the panel, proving the panel lies on top of cbStarta.
  EXPECT_EQ(w.tsUppgradering->childAt(onTheBox), w.pnProgramTabla) << "the panel covers the check box";
  // Released at (-40, 60), outside the button, so no click fires and the progress text stays at
  // rest.
  ReleaseMouse(w.btUppgradera, TMouseButton::Left, {-40, 60});
  settle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.edProgramText->text(), kProgramProgress) << "no click: nothing fetched";

  w.pcUppgradering->setCurrentIndex(1);
  // A right-button click on Externkopia shows the transfer panel and not the database panel.
  ClickMouse(w.btExternkopia, TMouseButton::Right, {5, 5});
  EXPECT_FALSE(w.pnDatabasTabla->isVisible());
  EXPECT_TRUE(w.pnKompTabla->isVisible());
}

TEST_F(ToolkitWindowTest, DoubleClickUnlocksASettingsField) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(2);
  EXPECT_TRUE(w.edSokvagFTP->isReadOnly());
  // (10, 5) lies inside the field; a double click there unlocks only this field.
  DoubleClick(w.edSokvagFTP, {10, 5});
  EXPECT_FALSE(w.edSokvagFTP->isReadOnly());
  EXPECT_EQ(w.edSokvagFTP->color(), kUnlockedColor);
  EXPECT_TRUE(w.edServerFTP->isReadOnly()) << "only the field clicked";
}

// The FTP test and the upgrade, as the user clicks them, against the FTP
// server of the run.
TEST_F(ToolkitWindowTest, TheFtpTestAndTheUpgradeAgainstAnFtpServer) {
  const int port = ftpPort();
  ASSERT_GT(port, 0) << "no FTP server: " << ORV_FTP_PORT_FILE;
  { std::ofstream(workDir / "Orvella2.exe", std::ios::binary) << "MZ old program"; }
  TfmUppgradering& w = open();
  // host:port points the window at the local FTP server of the run.
  w.edServerFTP->setText("127.0.0.1:" + std::to_string(port));
  w.edSokvagFTP->setText("/foretag/kvalda");
  // The auto-start box is unticked, and after the upgrade btStarta is expected to be enabled.
  w.cbStarta->setChecked(false);

  w.pcUppgradering->setCurrentIndex(2);
  w.btTest->click();
  // The FTP test shows two boxes; only the second, the success text, is checked, and the wait
  // allows up to a minute.
  ASSERT_TRUE(waitUntil([&] { return boxes.size() >= 2; }));
  EXPECT_EQ(boxes[1], "Kommunikationen med FTP-servern fungerar!");
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_FALSE(fs::exists(workDir / "Orvella2.dsk")) << "the probe file is removed";

  w.pcUppgradering->setCurrentIndex(0);
  w.btUppgradera->click();
  // The upgrade counts as finished when the lamp leaves neutral, whether it turns to success or to
  // failure.
  ASSERT_TRUE(waitUntil([&] { return w.shStatus->color() != kLampNeutral; }));
  EXPECT_EQ(w.edProgramText->text(), "Uppgradering av Orvella är klar!");
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), "MZ new program");
  // The replaced program is kept under the name Orvella2_ followed by today's date stamp.
  EXPECT_EQ(readFile(workDir / ("Orvella2_" + TodaysDateStamp() + ".exe")), "MZ old program");
  EXPECT_FALSE(w.btUppgradera->isEnabled());
  EXPECT_TRUE(w.btStarta->isEnabled());
  EXPECT_FALSE(ScreenShowsHourglass());
  // Still the two boxes of the FTP test: the upgrade showed none.
  EXPECT_EQ(boxes.size(), 2u) << "no error shown";
}

// Saves each page as the toolkit draws it into the build folder for a
// person to look at (toolkit-*.png; on Windows the pictures of the pages as
// Wine draws them), and checks that every text fits its control.
TEST_F(ToolkitWindowTest, RendersEachPageWithEveryTextInsideItsControl) {
  TfmUppgradering& w = open();
  w.edServerFTP->setText("ftp.kvalda.se");
  w.edSokvagFTP->setText("/foretag/kvalda");
  w.edSokvagBackup->setText("C:\\Program Files\\Orvella\\Backup");
  // Pictures go to a screenshots folder in the build folder, created if it does not exist yet.
  const fs::path folder = fs::path(ORV_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  const char* names[] = {"program", "databas", "installning"};
  const char* hints[] = {
      "Vid uppgradering kopieras först aktuell programfil, Orvella.exe, till Orvella_ÅÅMMDD.exe. Därefter hämtas "
      "en ny version av Orvella.exe från kvaldas FTP-server.  ",
      "Används vid säkerhetskopiering internt t ex på den egan datorn och vid extern kopiering läggs även en kopia "
      "på kvaldas FTP-server.",
      ""};
  // The pointer is moved to the screen's corner so no hint rewrites meInfoText while the pages are
  // drawn.
  MovePointerTo({0, 0});
  for (int page = 0; page < 3; ++page) {
    w.pcUppgradering->setCurrentIndex(page);
    // The transfer panel is shown on the database page so its picture includes it.
    if (page == 1) w.pnKompTabla->show();
    settle(100);
    // The page's hint is set by hand; the settings page gets an empty text.
    w.meInfoText->setText(hints[page]);
    settle(100);
    const fs::path file = folder / (std::string("toolkit-") + names[page] + ".png");
    EXPECT_TRUE(SavePicture(&w, file.string())) << file;
  }

  // A text fits when its width plus the pixels reserved for the rest of the control is at most the
  // control's width, and one line's height is at most its height.
  auto fits = [](const TControl* control, const std::string& caption, int reserved) {
    EXPECT_LE(control->textWidth(caption) + reserved, control->width()) << caption;
    EXPECT_LE(control->lineHeight(), control->height()) << caption;
  };
  fits(w.Label4, w.Label4->text(), 0);
  // 18 pixels are kept for the box and its gap before the text.
  fits(w.cbStarta, w.cbStarta->text(), 18);
  for (TPushButton* b : {w.btUppgradera, w.btStarta, w.btInternkopia, w.btExternkopia})
    fits(b, b->text(), 16 + 4 + 4);
  for (TPushButton* b : {w.btSpara, w.btTest}) fits(b, b->text(), 4);
  for (TTextField* f : {w.edProgramText, w.edDatabasText, w.edKompText}) fits(f, f->text(), 4);
  // Each settings label must end left of the fields, whose column starts at edServerFTP's x.
  for (TLabel* label : {w.Label1, w.Label3, w.Label2}) EXPECT_LE(label->geometry().right(), w.edServerFTP->x());
  // The third tab must end inside the page control, so all tabs show without scrolling.
  EXPECT_LE(w.pcUppgradering->tabRect(2).right(), w.pcUppgradering->width());
}
