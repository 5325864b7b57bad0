// The maintenance window: three pages ("Program", "Databas",
// "Inställning"), the status bar with its lamp and the progress line of a
// running job, and the information box that mirrors the hint of whatever
// the mouse points at. It loads its settings from the per-user registry
// when it is created and saves them on "Spara" and on every click of the
// auto-start box.
//
// The window is the view of its jobs (UpgradeJob.h, BackupJob.h,
// TransmissionJob.h): a click forms a job's request from the fields and
// starts it; the job works on a thread of its own while the window repaints
// and answers; its progress, its questions and its one result come back on
// the main thread. While a job runs, the buttons that would clash with it
// are disabled.
//
// The controls are public members, named as in the window's layout, so that
// the handlers and the tests reach them directly. Every handler runs through
// the general error handler: an error it does not catch is shown in a stop
// box and the program goes on.
//
// Threading: main thread only. Destroying the window breaks every running
// job off (bounded, see JobWorker.h) before its controls go.
#pragma once

#include "app/BackupJob.h"
#include "app/TransmissionJob.h"
#include "app/UpgradeJob.h"
#include "controls/Controls.h"
#include "controls/IntervalTimer.h"
#include "platform/Shell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvella {

class FileSystem;
class TMainThreadObserver;

// The status lamp's colours: neutral (the status bar's own colour, so that
// the lamp does not show), success and failure.
inline constexpr TColorValue kLampNeutral = 15527920;  // #F0EFEC
inline constexpr TColorValue kLampSuccess = 5687621;   // #45C956
inline constexpr TColorValue kLampFailure = 3754455;   // #D74939

// Colours of the window.
inline constexpr TColorValue kPageColor = 15527920;      // page area, status bar, locked and progress fields
inline constexpr TColorValue kUnlockedColor = 16777215;  // settings fields after a double click
inline constexpr TColorValue kActiveTabColor = 16777215;
inline constexpr TColorValue kInactiveTabColor = 14607332;  // #E4E3DE
inline constexpr TColorValue kTabBackgroundColor = 16119285;  // #F5F5F5
inline constexpr TColorValue kLargeButtonFace = 12054011;     // #FBEDB7
inline constexpr TColorValue kTitleColor = 11560271;          // #4F65B0

// The window's outer size is 370 x 228 with the classic frame (4 pixels each
// side, a 19-pixel title bar); the layout is drawn for the client area.
inline constexpr int kClientWidth = 362;
inline constexpr int kClientHeight = 201;
inline constexpr int kWindowLeft = 300;
inline constexpr int kWindowTop = 240;

// The host name of the maker's FTP server, in the layout's server text and
// in that field's hint.
inline constexpr const char* kMakerFtpHost = "ftp.kvalda.se";

class TfmUppgradering : public TForm {
 public:
  // Creates the window with its controls and runs FormCreate; an error in
  // FormCreate goes to the general error handler and the window still comes
  // up. Errors while the controls and components are created are raised.
  TfmUppgradering();
  ~TfmUppgradering() override;

  // Header.
  TLabel* Label4;
  TPicture* imUggla1;
  TTabbedPages* pcUppgradering;
  TPage* tsUppgradering;  // "Program"
  TPage* tsKopiering;     // "Databas"
  TPage* tsInstallning;   // "Inställning"
  TPanel* pnStatus;
  TCircleShape* shStatus;
  TMultiLineText* meInfoText;

  // "Program".
  TPushButton* btUppgradera;
  TPushButton* btStarta;
  TCheckBox* cbStarta;
  TCheckBox* cbFTPS;  // encrypted FTP, on "Inställning"
  TPanel* pnProgramTabla;
  TTextField* edProgramText;

  // "Databas".
  TPushButton* btInternkopia;
  TPushButton* btExternkopia;
  TPanel* pnDatabasTabla;
  TTextField* edDatabasText;
  TPanel* pnKompTabla;
  TTextField* edKompText;

  // "Inställning".
  TLabel* Label1;
  TLabel* Label3;
  TLabel* Label2;
  TTextField* edServerFTP;
  TTextField* edSokvagFTP;
  TTextField* edSokvagBackup;
  TPushButton* btSpara;
  TPushButton* btTest;

  // The progress line of a running job, in the status bar beside the lamp.
  TTextField* edFramsteg;

  // The 30-second backup report; owned by the window.
  TIntervalTimer* tiVisaTabla;

  // Sets the status lamp's colour (kLampNeutral, kLampSuccess, kLampFailure).
  void SetStatusLamp(TColorValue color);

  // The files through which the upgrade makes its dated copy and checks the
  // downloaded program, and the archiver reads the backup (the real ones
  // unless a test puts a wrapper there, which must outlive the window).
  void SetFileSystem(FileSystem* files);

  // Makes the system's part of a run with administrator rights, one per run
  // (see Shell.h). Where it is set, a program folder that cannot be written
  // brings the offer to upgrade with administrator rights; where it is empty
  // (Linux) the failure is only reported. The window makes the system's one
  // where the platform has it; a test puts its own there.
  using TElevationShellMaker = std::function<std::unique_ptr<ElevationShell>()>;
  void SetElevationShell(TElevationShellMaker make);

  // A job runs (its result has not come yet).
  bool JobRunning() const;

 private:
  void CreateControls();
  void SetHints();
  void BindEvents();
  // Breaks every running job off and joins it.
  void StopJobs();

  // Event handlers.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void pcUppgraderingChange();
  void ShowHintText();
  void btUppgraderaMouseDown();
  void btInternkopiaMouseDown();
  void btExternkopiaMouseDown();
  void edServerFTPDblClick();
  void edSokvagFTPDblClick();
  void edSokvagBackupDblClick();
  void cbStartaClick();
  void btSparaClick();
  void btUppgraderaClick();
  void btStartaClick();
  void btTestClick();
  void btInternkopiaClick();
  void tiVisaTablaTimer();
  void btExternkopiaClick();

  // Enables the job buttons that clash with no running job.
  void UpdateJobButtons();
  void ShowProgressLine(const std::string& line);

  // Upgrade and FTP test.
  void StartUpgrade(bool probe);
  void UpgradeFinished(const TUpgradeJob::TResult& result);
  void UpgradeFailed(bool probe);
  std::unique_ptr<TUpgradeJob> FUpgrade;
  FileSystem* FFiles;

  // The upgrade with administrator rights: asked for on the main thread,
  // run (and waited for) on a worker of its own, reported on the main thread.
  void OfferElevatedUpgrade();
  void ElevatedUpgradeFinished(const ElevatedRun& run);
  void ShowUpgraded(const std::string& text);
  TElevationShellMaker FMakeElevationShell =
      ElevationAvailable() ? TElevationShellMaker(SystemElevationShell) : TElevationShellMaker();
  std::unique_ptr<TJobWorker> FElevation;  // one per run
  bool FElevating = false;  // from Ja to the report

  // Both database jobs: the buttons disabled, the page's progress field with
  // its text shown, lamp neutral, busy cursor; and back.
  void BeginDatabaseOperation(TTextField* progressField, const char* progressText);
  void EndDatabaseOperation();

  // Backup. The report waits for both the timer's tick and the job's result.
  void PrepareBackupNames();
  void BackupFinished(const TBackupJob::TResult& result);
  void ShowBackupReport();
  std::unique_ptr<TBackupJob> FBackup;
  std::string FDatabaseServer;
  std::string FDatabasePath;
  std::string FBackupDirectory;  // with its trailing separator
  std::string FBackupFileName;
  bool FBackupOk = false;
  bool FBackupInProgress = false;  // from the click to the report
  bool FBackupReportDue = false;  // the timer ticked while the job still ran

  // Transmission.
  void TransmissionFinished(const TTransmissionJob::TResult& result);
  std::unique_ptr<TTransmissionJob> FTransmission;

  std::unique_ptr<TMainThreadObserver> FObserver;

  void UnlockField(TTextField* field);

  // Today's date stamp, YYMMDD (see DateStamp.h).
  std::string DateStamp() const;

  bool FActivated = false;
};

}  // namespace orvella
