// The maintenance window: three pages ("Program", "Databas",
// "Inställning"), the status bar with its lamp, and the information box that
// mirrors the hint of whatever the mouse points at. It loads its settings
// from the per-user registry when it is created and saves them on "Spara"
// and on every click of the auto-start box.
//
// The controls are public members, named as in the window's layout, so that
// the handlers of the window's operations and the tests reach them directly.
// Every handler runs through the general error handler: an error it does not
// catch is shown in a stop box and the program goes on.
//
// Threading: main thread only. The window owns its two workers, the upload
// of a transmission and the reader of a backup's output; each reaches the
// window only through its callback on the main thread. Destroying the
// window stops both promptly: a running upload is broken off, the backup's
// reading ends and the service is detached (the server finishes the backup
// on its own), and both are joined before the engines are freed.
#pragma once

#include "controls/Controls.h"
#include "controls/IntervalTimer.h"

#include <cstdint>
#include <memory>
#include <string>

class FileSystem;
class TNetFTP;
class TBackupReader;
class TUploadThread;
class TDbBackupService;
class TZipArchiver;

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

  // The 30-second backup report; owned by the window.
  TIntervalTimer* tiVisaTabla;

  // The engines, created with the window and freed with it.
  TNetFTP* netFTP1 = nullptr;              // downloads of the upgrade and the test
  TDbBackupService* dbBackup = nullptr;    // the backup request
  TZipArchiver* zKomprimering = nullptr;   // the compression of the backup

  // Sets the status lamp's colour (kLampNeutral, kLampSuccess, kLampFailure).
  void SetStatusLamp(TColorValue color);

  // The files through which the upgrade makes its dated copy and checks the
  // downloaded program (the real ones unless a test puts a wrapper there,
  // which must outlive the window).
  void SetFileSystem(FileSystem* files);

 private:
  void CreateControls();
  void CreateEngines();
  // Asks both workers to stop at once, then joins them.
  void StopWorkers();
  void BindEvents();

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
  // Upgrade and FTP test.
  void FetchWithBusyCursor();
  void FetchFromFtp();
  void DownloadSucceeded();
  void DownloadFailed();
  // True when the file at `path` is a Windows program of `announcedSize`
  // bytes (any size when that is negative).
  bool HoldsAProgram(const std::string& path, int64_t announcedSize);
  FileSystem* FFiles;

  // Both database operations: the buttons disabled, the page's progress
  // field with its text shown, lamp neutral, busy cursor; and back.
  void BeginDatabaseOperation(TTextField* progressField, const char* progressText);
  void EndDatabaseOperation();

  // Backup. The server's output is read to its end by FBackupReader; the
  // report waits for both the timer's tick and the end of that reading.
  void PrepareBackupNames();
  bool StartBackup();
  void BackupFinished(bool serverSucceeded);
  void ShowBackupReport();
  void CreateBackupService();
  void DestroyBackupService();
  std::unique_ptr<TBackupReader> FBackupReader;
  bool FBackupRunning = false;   // the server has not finished the request yet
  bool FBackupReportDue = false; // the timer ticked while it was still running

  // Transmission.
  bool CompressBackup();
  void StartUpload();
  void UploadFinished(const std::string& text, int code);
  std::unique_ptr<TUploadThread> FUpload;  // the last transmission's worker
  // From the start of an upload to its report. "Uppgradera" stays disabled
  // meanwhile: an upgrade with the auto-start box ticked closes the window,
  // which would break the upload off.
  bool FTransmitting = false;

  void CreateArchiver();
  void DestroyArchiver();
  class TCompressionPrompt;
  TCompressionPrompt* FCompressionPrompt = nullptr;

  void UnlockField(TTextField* field);

  // Today's date stamp, YYMMDD (see DateStamp.h).
  std::string DateStamp() const;
  // Keeps the present program file as "Orvella2_" + stamp + ".exe".
  void MakeDatedCopy();

  bool FActivated = false;
};
