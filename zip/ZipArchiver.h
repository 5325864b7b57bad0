// The zip archiver component: creates an archive, adds the files under a base
// directory that match a mask, compresses them with deflate and writes the
// central directory.
//
// How the program uses it (on one thread, in this order):
//
//   TZipArchiver zip;                         // Zip64Mode zmAuto, clFastest
//   zip.SetName("zKomprimering");             // prefixes its error texts
//   zip.SetCompressionLevel(clFastest);
//   zip.SetCompressionMode(1);
//   zip.SetFailurePrompt(&prompt);            // Abort / Retry / Ignore question
//   zip.SetFileName(archivePath);             // e.g. ".../Archive/Orvella_240517.zip"
//   zip.Open(fmCreate);                       // creates (empties) the file
//   zip.SetBaseDir(backupDirectory);
//   zip.AddMatching("Orvella_240517.gbk", 10431, "");
//   bool stored = zip.IndexOf("Orvella_240517.gbk") >= 0;   // or FileCount() > 0
//   zip.Close();
//
// Every exception that leaves Open or AddMatching means failure. A source
// file that cannot be stored (cannot be opened, too large, disk full, an
// unsafe name, replaced since it was found) does not raise: the failure
// prompt is asked, and Retry stores it again, Ignore leaves it out and Abort
// leaves an archive without entries; AddMatching then returns normally, so
// look at the entries (FileCount, EntryName, IndexOf) to learn what the
// archive holds. Without a prompt the answer is Abort.
//
// Names found on disk are names, never paths to re-read: the file stored is
// exactly the one listed, under its path relative to BaseDir with "/" between
// the folders (see ZipSearch.h, ZipPathRules.h). Every open of a source, the
// first and each Retry, reaches it below the folder it was found in without
// following a link and checks that it is still the file listed
// (FileBeneath.h). An entry whose stored name would hold a ".." step, a "\",
// a ":" or a leading "/" is refused (EZipException 68): an extracting program
// could follow such a name outside its target folder.
//
// Zip64: with zmAuto an entry gets Zip64 fields only where it needs them (its
// size, its deflated size or its offset reaching 32 bits); an archive that
// needs none is written exactly as without Zip64. Such an entry's local
// header carries both sizes in its Zip64 extra field, as its central header
// does: decided before the header is written from the source's size, and in
// the rare case that deflate makes 4 GiB of a smaller source, by writing the
// entry again.
//
// Threading: an instance belongs to the thread that calls it. Archivers on
// different threads may run at once: the search and registration of files is
// serialised by one process-wide lock, the compression is not. An entry
// larger than one block is compressed on worker threads that the call starts
// and joins before it returns or raises (see SetCompressionThreads). With
// more than one such thread and the system's file layer, the sources of
// small entries are opened, read and compressed a few entries ahead of the
// writing on worker threads too (ZipPrefetch.h), joined before the call
// returns or raises; the archive, the questions asked and their order stay
// those of one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/ZipDirectory.h"
#include "zip/ZipException.h"
#include "zip/ZipPathRules.h"
#include "zip/ZipPrefetch.h"

namespace orvella {

class BeneathFolder;
class FileSystem;
class FileHandle;
struct TZipFound;
class ZipDeflateStream;

// Open mode that creates the archive anew.
constexpr uint16_t fmCreate = 0xFFFF;
// Open mode of an existing archive (not supported: see Open).
constexpr uint16_t fmOpenReadWrite = 0x0002;

enum TZipCompressionLevel { clNone, clFastest, clNormal, clMax };
enum TZip64Mode { zmDisabled, zmAuto, zmAlways };
// What adding a name the archive already holds does (case is ignored):
// ask (OnConfirmOverwrite, else the prompt's question), always replace, never
// replace, replace when the file is newer or older than the entry (by their
// DOS date and time).
enum TZipOverwriteMode { omPrompt, omAlways, omNever, omIfNewer, omIfOlder };

struct TZipOptions {
  TZipStorePathMode StorePath = spRelativePath;
  bool Recurse = true;  // search subdirectories of BaseDir too
  TZipOverwriteMode OverwriteMode = omAlways;
  uint32_t SearchAttr = 10431;  // attribute mask of Add(): 0x28BF
  bool FlushBuffers = true;     // sync the archive to disk after each commit
  bool OEMFileNames = true;     // names in code page 850 rather than Windows-1252
};

// The answer to a failed entry.
enum class TZipFailureAnswer { Abort, Retry, Ignore };

// The answer to "Overwrite file ... with ...".
enum class TZipOverwriteAnswer { Yes, No, NoToAll, YesToAll };

// The archiver's questions to the user. Called on the archiver's thread,
// during AddMatching and Add.
class TZipFailurePrompt {
 public:
  virtual ~TZipFailurePrompt() = default;
  // Asked when one entry cannot be stored. The window shows a message box with
  // `text` and the buttons Abort, Retry and Ignore (Abort and Ignore only when
  // `retryAllowed` is false: another attempt cannot succeed, as for a path
  // too long, an entry too large for the Zip64 mode or an unsafe name) and
  // returns the button pressed.
  virtual TZipFailureAnswer AskOnFailure(const std::string& text, bool retryAllowed) = 0;
  // Asked under omPrompt, without an OnConfirmOverwrite handler, when a found
  // file's name is already an entry: `text` with the buttons Yes, No, No to
  // all and Yes to all. A prompt that cannot ask keeps the entry (No).
  virtual TZipOverwriteAnswer AskOverwrite(const std::string& text) {
    (void)text;
    return TZipOverwriteAnswer::No;
  }
};

class TZipBaseArchiver;

// Raised under omPrompt when a found file's name is already an entry:
// `SourceFileName` is the found file, `EntryName` the entry it would replace;
// `Confirm` (preset true) replaces it.
using TZipConfirmOverwriteEvent = std::function<void(TZipBaseArchiver* Sender, const std::u16string& SourceFileName,
                                                     const std::u16string& EntryName, bool& Confirm)>;

class TZipBaseArchiver {
 public:
  TZipBaseArchiver();
  virtual ~TZipBaseArchiver();
  TZipBaseArchiver(const TZipBaseArchiver&) = delete;
  TZipBaseArchiver& operator=(const TZipBaseArchiver&) = delete;

  // ---- properties. Paths are UTF-16 inside the archiver; the std::string
  // overloads take UTF-8.
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }

  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(const std::u16string& fileName) { FFileName = fileName; }
  void SetFileName(const std::string& fileName);

  // The directory masks and stored names are relative to; empty means the
  // process's current directory.
  const std::u16string& BaseDir() const { return FBaseDir; }
  void SetBaseDir(const std::u16string& baseDir) { FBaseDir = baseDir; }
  void SetBaseDir(const std::string& baseDir);

  // Where the temporary copy of an archive's tail goes when a later update
  // changes entries already written; empty means the system's (TMPDIR or /tmp).
  const std::u16string& TempDir() const { return FTempDir; }
  void SetTempDir(const std::u16string& tempDir) { FTempDir = tempDir; }

  TZipOptions& Options() { return FOptions; }

  // The masks of Add(): files matching a file mask and no exclusion mask.
  std::vector<std::u16string>& FileMasks() { return FFileMasks; }
  std::vector<std::u16string>& ExclusionMasks() { return FExclusionMasks; }
  // Files matching one of these masks are stored without compression.
  std::vector<std::u16string>& NoCompressionMasks() { return FNoCompressionMasks; }

  // Two views of one setting: clNone=0, clFastest=1, clNormal=6, clMax=9;
  // modes 1-3 read as clFastest, 4-6 as clNormal, 7-9 as clMax.
  TZipCompressionLevel CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(TZipCompressionLevel level);
  uint8_t CompressionMode() const { return FCompressionMode; }
  // RAISES EZipException 5 for a mode above 9; the setting then stays.
  void SetCompressionMode(int mode);

  // Threads that compress the 512 KiB blocks of an entry larger than one
  // block: 0 (the default) means one per core. With more than one, each block
  // is deflated on its own, primed with the 32 KiB before it, at most two
  // blocks per thread in flight; the archive stays valid for every reader
  // and its data the same, its compressed bytes differ slightly. With 1, or
  // on a machine with one core, everything is compressed on the calling
  // thread as one stream.
  unsigned CompressionThreads() const { return FCompressionThreads; }
  void SetCompressionThreads(unsigned threads) { FCompressionThreads = threads; }

  // zmDisabled refuses an entry that needs Zip64 fields (EZipException 43
  // before anything of it is written, 41 after compression); zmAuto gives
  // them where needed; zmAlways to every entry.
  TZip64Mode Zip64Mode() const { return FZip64Mode; }
  void SetZip64Mode(TZip64Mode mode) { FZip64Mode = mode; }

  // The Abort / Retry / Ignore question and the overwrite question; nullptr
  // (the default) answers Abort and No. The prompt must outlive its use by
  // the archiver.
  void SetFailurePrompt(TZipFailurePrompt* prompt) { FFailurePrompt = prompt; }

  TZipConfirmOverwriteEvent OnConfirmOverwrite;

  // The file layer (tests put a fault-injecting wrapper here); the system's
  // by default. Must outlive the archiver and not change while it is open.
  void SetFileSystem(FileSystem* files);

  // ---- the session

  // Opens the archive named by FileName. Only fmCreate is supported: the file
  // is created anew (an existing one is emptied at once); missing directories
  // are not created. Closes an archive that is still open first.
  // RAISES EZipException 10 when FileName has no name part; EFCreateError
  // "Cannot create file <full path>" when the file cannot be created (the
  // archive then stays closed). Any other mode raises EZipException 12 when
  // the file does not exist and 44 when it does.
  void Open(uint16_t mode);

  // Adds every file matching `mask` (a name, relative path or wildcard,
  // relative to BaseDir) in BaseDir and, with Options().Recurse, in every
  // subdirectory below it, under its path relative to BaseDir; `attributes`
  // is the Windows attribute mask of what may be added (10431: everything
  // but volume labels and temporary files; with 0x10 matching directories
  // become entries); files matching `exclusionMask` are left out, and so is
  // the archive's own file. Then writes the entries and the directory.
  // No match is not an error. REQUIRES: open.
  // RAISES EZipException 13 when the archive is not open; EZipException 46 or
  // EWriteError "Stream write error" when the directory cannot be written;
  // ECompressionError when deflate fails. After any of these the archive is
  // rolled back to what it held before the call.
  void AddMatching(const std::u16string& mask, uint32_t attributes = 10431,
                   const std::u16string& exclusionMask = std::u16string());
  void AddMatching(const std::string& mask, uint32_t attributes = 10431, const std::string& exclusionMask = "");

  // AddMatching for every mask of FileMasks() in one update, with the
  // attribute mask Options().SearchAttr, leaving out what matches a mask of
  // ExclusionMasks(). Nothing to do without file masks. Same REQUIRES and
  // RAISES as AddMatching.
  void Add();

  // Writes an update still pending (ignoring errors), makes sure a created
  // archive holds at least its end record, and closes the file. Never raises;
  // does nothing when closed. The entry list stays readable until the next Open.
  void Close() noexcept;

  // Brackets changes; the outermost EndUpdate writes them (the commit), with
  // the failure protocol for each entry and a roll back when the commit raises.
  // BeginUpdate opens a closed archive first: one that does not exist yet is
  // created; an existing one cannot be read, so that raises EZipException 44
  // and leaves the file alone. RAISES as Open.
  void BeginUpdate();
  void EndUpdate();
  void AbandonUpdate();  // drops the update without writing

  bool Active() const { return FActive; }

  // ---- the entries (as committed, or as registered during an update)
  int FileCount() const;
  std::u16string EntryName(int index) const;          // "/" separators
  int IndexOf(const std::u16string& entryName) const;  // case-free; -1 when absent
  int IndexOf(const std::string& entryName) const;     // UTF-8

 protected:
  // Writes pending entry `index` at the stream's position: local header,
  // name, data, then the local header again with the real CRC and sizes.
  // Returns false when cancelled. RAISES EZipException 68, 61, 33, 69, 43,
  // 41, 34, 65 (the failure protocol's cases) and ECompressionError.
  bool StoreEntry(int index);
  // Compresses (or copies) `source`, of `size` bytes, to the archive in
  // blocks; fills the entry's CRC and sizes. Returns false when cancelled.
  bool CompressEntry(FileHandle& source, uint64_t size, TDirItem& entry);
  // Writes a data block; RAISES EZipException 65 when it falls short.
  bool WriteData(const void* buffer, size_t count);

  // The size from which an entry's sizes go into Zip64 fields: 0xFFFFFFFF.
  // Only tests lower it, to reach the limit with small files (sizes in
  // Zip64 fields below it are valid for every reader).
  void SetWideSizeLimit(uint64_t limit) { FWideSizeLimit = limit; }

 private:
  class Registration;

  void addMasks(const std::vector<std::u16string>& masks, uint32_t attributes,
                const std::vector<std::u16string>& exclusions);
  void registerFound(const TZipFound& found);
  int registerEntry(const TZipFound& found);
  bool confirmOverwrite(const TDirItem& entry, const std::u16string& sourcePath);
  void commit();
  ZipDeflateStream& deflater(int level);
  unsigned compressionThreads() const;
  bool compressInParallel(FileHandle& source, uint64_t size, TDirItem& entry, unsigned threads);
  bool storeWholeEntry(FileHandle& source, uint64_t size, TDirItem& entry, const std::string& name);
  void storeData(TDirItem& entry, uint64_t size, uint32_t crc, const unsigned char* output, size_t outputLength,
                 const std::string& name);
  void prefetch(int index);
  std::unique_ptr<ZipPrefetcher::Prepared> takePrepared(const TDirItem& item);
  void finishEntry(TDirItem& entry, TZipCentralHeader& header, uint64_t size, uint64_t bytesWritten, uint32_t crc);
  bool writeEntry(TDirItem& item, FileHandle* source, const ZipPrefetcher::Prepared* whole, uint64_t size,
                  uint64_t offset, const std::string& name);
  // Raised inside StoreEntry when deflate made wide sizes of an entry whose
  // local header has no room for them.
  struct SizesOutgrown {};
  static std::string localRecord(const TDirItem& entry, const TZipCentralHeader& header, const std::string& name);
  void refuseUnsafeName(const TDirItem& entry, const std::string& nameBytes) const;
  std::unique_ptr<FileHandle> openSource(const TDirItem& entry, uint64_t& size);
  void rollBack(uint64_t cutPoint, FileHandle* savedTail);
  int failureProtocol(const TDirItem& item, const EZipException& error);
  void copyKeptEntry(int index, FileHandle& savedTail, uint64_t savedStart);
  std::string componentName() const { return FName; }
  uint16_t archiveMethod() const { return FCompressionMode != 0 ? 8 : 0; }
  std::u16string resolve(const std::u16string& path) const;

  std::string FName;
  std::u16string FFileName, FBaseDir, FTempDir;
  TZipOptions FOptions;
  std::vector<std::u16string> FFileMasks, FExclusionMasks, FNoCompressionMasks;
  TZipCompressionLevel FCompressionLevel = clFastest;
  uint8_t FCompressionMode = 1;
  TZip64Mode FZip64Mode = zmAuto;
  uint64_t FWideSizeLimit = kAllOnes32;
  unsigned FCompressionThreads = 0;
  TZipFailurePrompt* FFailurePrompt = nullptr;
  FileSystem* FFiles;

  bool FActive = false;
  uint16_t FOpenMode = 0;
  int FUpdateDepth = 0;
  bool FCancel = false;
  std::u16string FResolutionDir;  // empty: the process's current directory
  std::unique_ptr<FileHandle> FStream;
  std::u16string FStreamFileName;  // full path the stream is open on
  std::unique_ptr<TZipDirManager> FDirManager;
  TZipDirArray FClosedDir;  // the entries of the last archive closed
  std::vector<unsigned char> FInputBuffer, FOutputBuffer;
  std::unique_ptr<ZipDeflateStream> FDeflater;
  // The folder the sources of a commit are opened below, held while it runs.
  std::unique_ptr<BeneathFolder> FSourceFolder;
  // The small entries of a commit, opened, read and compressed ahead of the
  // writing on worker threads; FLookahead is the index of the next entry to
  // look at for it.
  std::unique_ptr<ZipPrefetcher> FPrefetch;
  int FLookahead = 0;
  // The text of the folder the last entry registered was found from.
  std::shared_ptr<const std::string> FSourceBase;
};

// The archiver the program owns: Zip64 fields only where an entry needs them
// (zmAuto), so that an archive that needs none is the classic one, byte for
// byte, and a backup of 4 GiB or more is stored all the same.
class TZipArchiver : public TZipBaseArchiver {
 public:
  TZipArchiver() { SetZip64Mode(zmAuto); }
};

}  // namespace orvella
