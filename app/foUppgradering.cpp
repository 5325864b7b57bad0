/*
 * Runs the maintenance window's handlers: start-up and settings from the registry, the reset on a
 * page change, and the upgrade, the FTP test and the retry of an upgrade with administrator
 * rights. A click builds a TUpgradeRequest and starts a TUpgradeJob on its own thread, and the
 * job's result is posted through FObserver so that UpgradeFinished runs on the main thread. When
 * the program folder cannot be written and a shell maker is set, OfferElevatedUpgrade runs this
 * program unattended on a TJobWorker, and ElevatedUpgradeFinished reports on it. FUpgrade,
 * FElevating, FTransmission and FBackupInProgress are the shared state that decides which buttons
 * UpdateJobButtons enables.
 */
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/DateStamp.h"
#include "app/FtpSettings.h"
#include "app/JobTexts.h"
#include "app/MainThreadObserver.h"
#include "app/Settings.h"
#include "controls/HintMirror.h"
#include "controls/ScreenCursor.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace orvella {

// FFiles starts as the system's files; SetFileSystem can replace it, and StartUpgrade copies the
// pointer into each request when the job starts.
TfmUppgradering::TfmUppgradering() : FFiles(&SystemFileSystem()) {
  CreateControls();
  // The observer must exist before any job is made, since each job holds *FObserver; its progress
  // lines go to the status bar's edFramsteg.
  FObserver = std::make_unique<TMainThreadObserver>([this](const std::string& line) { ShowProgressLine(line); });
  BindEvents();
  RunHandler([this] { FormCreate(); });
}

TfmUppgradering::~TfmUppgradering() {
  // The jobs are stopped before the observer goes, because their callbacks post through it.
  StopJobs();
  FObserver.reset();
  // The timer has no parent control, so the window deletes it itself.
  delete tiVisaTabla;
}

void TfmUppgradering::StopJobs() {
  FElevation.reset();
  FUpgrade.reset();
  FBackup.reset();
  FTransmission.reset();
}

// FBackup is reset when the job's result arrives, but FBackupInProgress lasts until the report, so
// callers that must cover the report's wait also check that flag.
bool TfmUppgradering::JobRunning() const { return FUpgrade || FElevating || FBackup || FTransmission; }

// Uppgradera waits for an upgrade or test and for a transmission (an
// upgrade with the auto-start box ticked closes the window, which would
// break the upload off); Testa waits for an upgrade or test, which share
// their files; the database buttons wait for both database jobs and for an
// upgrade.
void TfmUppgradering::UpdateJobButtons() {
  const bool upgrading = FUpgrade != nullptr || FElevating;
  const bool transmitting = FTransmission != nullptr;
  const bool backingUp = FBackupInProgress;
  // This line can only lower btUppgradera, never raise it, so it keeps the disabled state
  // ShowUpgraded gives it; the callers that want it back raise it first, as UpgradeFinished does
  // with setEnabled(!FTransmission).
  btUppgradera->setEnabled(btUppgradera->isEnabled() && !upgrading && !transmitting);
  // A test waits only on an upgrade, matching StartUpgrade, which lets a probe start while a
  // transmission runs.
  btTest->setEnabled(!upgrading);
  btInternkopia->setEnabled(!upgrading && !transmitting && !backingUp);
  btExternkopia->setEnabled(!upgrading && !transmitting && !backingUp);
}

void TfmUppgradering::ShowProgressLine(const std::string& line) { edFramsteg->setText(line); }

void TfmUppgradering::BindEvents() {
  OnShow = [this] { FormShow(); };
  pcUppgradering->OnChange = [this](int) { RunHandler([this] { pcUppgraderingChange(); }); };
  // The mouse-down handlers show the page's progress panel before the click handler starts its
  // job.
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
  // Popups are off; ShowHintText puts the hint into meInfoText instead.
  mirror->setShowPopups(false);

  pnProgramTabla->hide();
  pnDatabasTabla->hide();
  pnKompTabla->hide();
  // The layout puts pnKompTabla at top 33; this moves it to pnDatabasTabla's top (46), so both
  // panels share one place and BeginDatabaseOperation shows one at a time.
  pnKompTabla->move(pnKompTabla->x(), pnDatabasTabla->y());

  TRegistry registry;
  registry.OpenKey(kStartKey, true);
  // Any stored value other than "False" ticks the box, matching the "True"/"False" that
  // cbStartaClick writes.
  cbStarta->setChecked(registry.ReadString(kSettingValue) != "False");
  registry.OpenKey(kServerFtpKey, true);
  edServerFTP->setText(registry.ReadString(kSettingValue));
  registry.OpenKey(kSokvagFtpKey, true);
  edSokvagFTP->setText(registry.ReadString(kSettingValue));
  registry.OpenKey(kSokvagBackupKey, true);
  edSokvagBackup->setText(registry.ReadString(kSettingValue));
  registry.OpenKey(kFtpsKey, true);
  // Ticked only on kTicked, the value btSparaClick writes for a ticked box.
  cbFTPS->setChecked(registry.ReadString(kSettingValue) == kTicked);
  registry.CloseKey();

  move(kWindowLeft, kWindowTop);
}

void TfmUppgradering::FormActivate() {
  // The layout leaves page 1 ("Databas") selected; the first activation switches to "Program".
  pcUppgradering->setCurrentIndex(0);
  pcUppgradering->setColor(kPageColor);
}

// ---- the page change reset -------------------------------------------------

// A running job keeps its panel, its progress text and the lamp until it
// ends.
void TfmUppgradering::pcUppgraderingChange() {
  const bool backingUp = FBackupInProgress;
  if (!FUpgrade) pnProgramTabla->hide();
  if (!backingUp) pnDatabasTabla->hide();
  if (!FTransmission) pnKompTabla->hide();
  // With no upgrade or transmission running, a page change re-enables Uppgradera, which also
  // undoes the disabling after a finished upgrade.
  btUppgradera->setEnabled(!FUpgrade && !FTransmission);
  if (!FUpgrade) edProgramText->setText(kProgramProgress);
  if (!backingUp) edDatabasText->setText(kDatabaseProgress);
  if (!FTransmission) edKompText->setText(kTransmissionProgress);
  // Starta is usable only on the page where an upgrade has just finished; leaving the page
  // disables it.
  btStarta->setEnabled(false);
  // The lamp keeps the colour of a running job or of a backup that is still waiting for its
  // report.
  if (!JobRunning() && !FBackupInProgress) SetStatusLamp(kLampNeutral);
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

// Takes effect for the next StartUpgrade only, since each request copies the pointer.
void TfmUppgradering::SetFileSystem(FileSystem* files) { FFiles = files; }

void TfmUppgradering::SetElevationShell(TElevationShellMaker make) { FMakeElevationShell = std::move(make); }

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
  // The fields are trimmed when saved; the layout's server default ends in a space, and the trim
  // drops it.
  registry.WriteString(kSettingValue, TrimText(edServerFTP->text()));
  registry.OpenKey(kSokvagFtpKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagFTP->text()));
  registry.OpenKey(kSokvagBackupKey, true);
  registry.WriteString(kSettingValue, TrimText(edSokvagBackup->text()));
  registry.OpenKey(kFtpsKey, true);
  registry.WriteString(kSettingValue, cbFTPS->isChecked() ? kTicked : kNotTicked);
  registry.CloseKey();
}

// ---- upgrade and FTP test ----------------------------------------------------

void TfmUppgradering::btUppgraderaClick() {
  edProgramText->setText(kProgramProgress);
  SetStatusLamp(kLampNeutral);
  StartUpgrade(false);
}

void TfmUppgradering::btTestClick() {
  // The '\r' puts the two texts on separate lines of the box.
  ShowInformation(std::string(kTestStarting) + '\r' + kTestWait);
  StartUpgrade(true);
}

void TfmUppgradering::StartUpgrade(bool probe) {
  // One upgrade or test at a time; an upgrade also waits for a transmission, a test does not. This
  // catches a click that arrives while the buttons are still enabled.
  if (FUpgrade || FElevating || (FTransmission && !probe)) return;
  SetScreenCursor(kHourglassCursor);
  TUpgradeRequest request;
  request.Probe = probe;
  // The stamp is fixed when the job starts, so the name of the dated copy cannot change during the
  // run.
  request.DateStamp = DateStamp();
  request.Files = FFiles;
  try {
    request.Ftp = FtpSettingsFrom(edServerFTP->text(), edSokvagFTP->text(), cbFTPS->isChecked());
  } catch (const std::exception& error) {
    // A server field that names no port: the reason, then the failure.
    SetScreenCursor(kDefaultCursor);
    HandleException(error);
    UpgradeFailed(probe);
    return;
  }
  // The callback runs on the job's thread; it only posts a copy of the result, so UpgradeFinished
  // runs on the main thread.
  FUpgrade = std::make_unique<TUpgradeJob>(std::move(request), *FObserver, [this](const TUpgradeJob::TResult& result) {
    FObserver->Post([this, result] { RunHandler([&] { UpgradeFinished(result); }); });
  });
  FUpgrade->Start();
  UpdateJobButtons();
}

void TfmUppgradering::UpgradeFinished(const TUpgradeJob::TResult& result) {
  // Whether the job was a probe is read from its file name before the reset below; with no job
  // left, it counts as an upgrade.
  const bool probe = FUpgrade && std::string(FUpgrade->FileName()) == kProbeFile;
  FUpgrade.reset();
  edFramsteg->setText("");
  // Raised here because UpdateJobButtons can only lower this button.
  btUppgradera->setEnabled(!FTransmission);
  UpdateJobButtons();
  SetScreenCursor(kDefaultCursor);
  switch (result.Outcome) {
    case TUpgradeOutcome::Upgraded:
      ShowUpgraded(result.Text);
      return;
    case TUpgradeOutcome::ProgramInUse:
      edProgramText->setText(result.Text);
      SetStatusLamp(kLampFailure);
      return;
    case TUpgradeOutcome::FolderNotWritable:
      if (FMakeElevationShell) {
        OfferElevatedUpgrade();
      } else {
        edProgramText->setText(result.Text);
        SetStatusLamp(kLampFailure);
      }
      return;
    // A successful test only turns the lamp green; nothing else is shown.
    case TUpgradeOutcome::ProbeFetched:
      SetStatusLamp(kLampSuccess);
      return;
    case TUpgradeOutcome::Error:
      // What the fetch could not handle (the dated copy, the connection,
      // the login) is shown by the general error handler first.
      ShowMessageBox(TMessageIcon::Stop, kApplicationTitle, GeneralErrorText(result.Cause));
      UpgradeFailed(probe);
      return;
    // Any other outcome is reported as a failed download.
    default:
      UpgradeFailed(probe);
      return;
  }
}

void TfmUppgradering::ShowUpgraded(const std::string& text) {
  edProgramText->setText(text);
  SetStatusLamp(kLampSuccess);
  // Disabled so that the same upgrade is not fetched twice; a page change enables it again.
  btUppgradera->setEnabled(false);
  btStarta->setEnabled(true);
  // With the auto-start box ticked, the product starts and the window closes at once.
  if (cbStarta->isChecked()) btStartaClick();
}

// The program's own unattended upgrade, run with administrator rights after
// the system's prompt. The run blocks its thread until the elevated program
// ends, so it waits on a worker while the window paints and answers. No
// prompt, a "Nej" or a declined prompt change nothing.
void TfmUppgradering::OfferElevatedUpgrade() {
  const TMessageButton answer = ShowMessageBox(TMessageIcon::Question, kApplicationTitle, kElevationQuestion,
                                               {TMessageButton::Yes, TMessageButton::No});
  if (answer != TMessageButton::Yes) {
    // A "Nej" goes through the same report, so the page shows kElevationDeclined with a red lamp.
    ElevatedUpgradeFinished({ElevatedOutcome::Declined, 0, 0});
    return;
  }
  // The shell is made on the main thread and shared into the worker, which owns one reference for
  // the run.
  std::shared_ptr<ElevationShell> shell = FMakeElevationShell();
  // Set before the worker starts, so JobRunning and the buttons count the run from the "Ja"
  // onwards.
  FElevating = true;
  edProgramText->setText(kProgramProgress);
  SetStatusLamp(kLampNeutral);
  UpdateJobButtons();
  FElevation = std::make_unique<TJobWorker>();
  // The stop token is not used; the thread blocks in RunElevated until the elevated program ends.
  FElevation->Start([this, shell](std::stop_token) {
    const ElevatedRun run = RunElevated(*shell, OwnProgramFile(), {OptionOf(TUnattendedJob::Upgrade)});
    FObserver->Post([this, run] { RunHandler([&] { ElevatedUpgradeFinished(run); }); });
  });
}

// The elevated run's exit status says whether it upgraded (0) or not; its
// own lines went to its log file.
void TfmUppgradering::ElevatedUpgradeFinished(const ElevatedRun& run) {
  // The worker's last step is the Post, so this wait is short; a declined offer has no worker and
  // skips it.
  if (FElevation) FElevation->Wait();
  FElevation.reset();
  FElevating = false;
  btUppgradera->setEnabled(!FTransmission);
  UpdateJobButtons();
  // Both are needed: for example, Finished with exit code 1 shows kUpgradeFailed and a red lamp.
  if (run.Outcome == ElevatedOutcome::Finished && run.ExitCode == 0) {
    ShowUpgraded(kUpgradeDone);
    return;
  }
  edProgramText->setText(run.Outcome == ElevatedOutcome::Declined ? kElevationDeclined : kUpgradeFailed);
  SetStatusLamp(kLampFailure);
}

// Reports a failed download. Never starts the product.
void TfmUppgradering::UpgradeFailed(bool probe) {
  // A failed test is reported in a box; a failed upgrade on the page.
  if (probe) ShowInformation(kTestFailed);
  else edProgramText->setText(kUpgradeFailed);
  SetStatusLamp(kLampFailure);
  SetScreenCursor(kDefaultCursor);
}

void TfmUppgradering::btStartaClick() {
  pnProgramTabla->hide();
  ShellOpen(kProgramFile);
  close();
}

}  // namespace orvella
