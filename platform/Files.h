// The file layer the archiver works through: open files, a wildcard listing
// that reports each entry's Windows attribute value, full paths and the local
// last-write time as an MS-DOS date and time.
//
// Everything goes through the abstract `FileSystem`, so a test can put a
// wrapper in front of the real one (`SystemFileSystem()`) that refuses an
// open, shortens a write or fails a listing, without sleeps or luck.
//
// Paths are UTF-8 text. Both "/" and "\" count as separators when a path is
// split; joined paths use the platform's separator ("/" on Linux, "\" on
// Windows, where a drive colon also means a drive).
//
// Threading: `SystemFileSystem()` is stateless and may be used from any
// thread. A `FileHandle` belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

// The separator of this platform's paths: "/" on Linux, "\" on Windows.
extern const char kPathSeparator[];

// Windows attribute bits as the archive stores them.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;

// An MS-DOS date and time: time = hour*2048 + minute*32 + second/2,
// date = (year-1980)*512 + month*32 + day.
struct DosDateTime {
  uint16_t Time = 0;
  uint16_t Date = 0;
};

// Converts a broken-down local time. Times before 1980-01-01 00:00:00 become
// that moment and times after 2107-12-31 23:59:58 become that one, because a
// DOS date cannot hold them (the year field has 7 bits).
DosDateTime MakeDosDateTime(int year, int month, int day, int hour, int minute, int second);

// The current local date and time.
DosDateTime CurrentDosDateTime();

// One open file. Read and Write return the number of bytes moved; a short
// count means end of file or an error, and `LastError()` then holds its errno
// value (on Windows the system's error brought to the errno value of the same
// meaning, so that callers see one set of numbers).
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves to `offset` from the start; returns false when the system refuses.
  virtual bool Seek(uint64_t offset) = 0;
  virtual uint64_t Position() = 0;
  virtual uint64_t Size() = 0;
  // Cuts or extends the file to `size` bytes; the position is left alone.
  virtual bool SetSize(uint64_t size) = 0;
  // Makes the system write the file's buffers to the disk.
  virtual bool Flush() = 0;
  virtual int LastError() const = 0;
  // The system's own handle of the open file (a descriptor on Linux, a
  // HANDLE on Windows), for calls that let the system move the file's bytes
  // itself, such as sending it over a socket; -1 when there is none. The
  // handle stays owned by this object.
  virtual intptr_t SystemHandle() const { return -1; }
  // Closes the file and says whether the system completed it: a late write
  // error shows here, not in an earlier Write. Nothing may be called after
  // it. The destructor closes a file that is still open, without a report.
  virtual bool Close() { return true; }
};

// Which file a path leads to: device and inode on Linux, the volume's serial
// number and the file index on Windows. Two paths with one identity name one
// file.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Index = 0;
  bool operator==(const FileIdentity& other) const { return Device == other.Device && Index == other.Index; }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// One entry of a directory listing.
struct FoundFile {
  std::string Name;         // the name within its directory
  uint32_t Attributes = 0;  // Windows attribute value, see FileAttributes()
  uint64_t Size = 0;
  bool SymbolicLink = false;  // the entry itself is a symbolic link
  // What the listing learnt on the way, so that a caller need not look at the
  // file again; nothing where the listing could not tell (a link's target,
  // Windows' file index, which takes an open). The local last-write time and
  // the identity of the entry itself.
  std::optional<DosDateTime> LastWrite;
  std::optional<FileIdentity> Identity;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` anew for reading and writing, emptying an existing file.
  // Returns nullptr with `error` set to errno when that fails. Creates no
  // missing directories.
  virtual std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) = 0;

  // Opens an existing file for reading; others may go on reading and writing it.
  virtual std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) = 0;

  // Creates a new, empty temporary file in `directory` whose name begins with
  // `prefix`; returns it open for reading and writing and sets `path`.
  virtual std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                                     std::string& path, int& error) = 0;

  virtual bool DeleteFile(const std::string& path) = 0;

  // The regular files and directories in `directory` whose names match the
  // wildcard `pattern` (see MatchesWildcard), without "." and "..". Devices,
  // pipes and sockets are left out: they hold no data to archive. A directory
  // that cannot be listed yields nothing.
  virtual std::vector<FoundFile> List(const std::string& directory, const std::string& pattern) = 0;

  // The entry at `path`, or nothing when it does not exist.
  virtual std::optional<FoundFile> Find(const std::string& path) = 0;

  // The last-write time of `path` in local time, or nothing when it cannot be read.
  virtual std::optional<DosDateTime> LastWriteTime(const std::string& path) = 0;

  // True when both paths name the same existing file (same device and inode).
  virtual bool SameFile(const std::string& first, const std::string& second) = 0;

  // The process's current directory.
  virtual std::string CurrentDirectory() = 0;

  // Gives the file `from` the name `to` in one step, unless something already
  // has that name: then nothing changes and `error` is EEXIST. Both names are
  // in one folder. The new name reaches the disk before this returns, where
  // the system can tell. Not abstract: a wrapper that does not override it
  // moves on the real file system.
  virtual bool MoveWithoutReplacing(const std::string& from, const std::string& to, int& error);

  // Whether another program holds the existing file `path` so that it can be
  // neither written, replaced nor removed now: on Windows a running program's
  // file or a file opened without sharing writing or deleting (a sharing or
  // lock violation); on Linux a running program's file (ETXTBSY), the one
  // case in which Linux refuses a change because a file is in use. Looks
  // only: the file is opened and closed, never changed. Not abstract: a
  // wrapper that does not override it asks the real file system.
  virtual bool InUse(const std::string& path);

  // Whether a new file can be made in `folder`: a temporary file is created
  // there through CreateTempFile and removed again at once (so a wrapper that
  // refuses CreateTempFile makes the folder unwritable).
  virtual bool FolderWritable(const std::string& folder);
};

// What keeps a file from being changed (replaced, renamed, a copy made
// beside it), in the order the user must see to it: the file in use by
// another program (it must be closed first), then its folder not writable
// (an ordinary user under the system's program folder). None when neither
// holds: the failure had another cause.
enum class ChangeObstacle { None, FileInUse, FolderNotWritable };
ChangeObstacle ObstacleToChanging(FileSystem& files, const std::string& path);

// The folder part of `path` ("." for a bare name), either separator.
std::string FolderOf(const std::string& path);

// The real file system.
FileSystem& SystemFileSystem();

// The Windows attribute value of a file: 0x10 for a directory, else 0x20;
// plus 0x01 when nobody may write it and 0x02 when its name begins with ".".
uint32_t FileAttributes(const std::string& name, bool directory, unsigned mode);

// `path` made absolute against `base` (the current directory when `base` is
// empty) with "." and ".." steps and repeated separators removed. "\" is read
// as a separator. The result has no trailing separator except for the root
// ("/" on Linux; "C:\" on Windows, where a path with a drive or a "\\server"
// start is absolute and one with only a leading separator takes the drive of
// the base).
std::string FullPath(const std::string& path, const std::string& base);

// Replacing a file in one step, so that a failure anywhere leaves the old
// file whole. ReserveFileBeside makes a new, empty file in the folder of
// `target` (named "." + the target's name + a unique ending) and returns its path;
// it raises EFCreateError naming `target`. ReplaceInOneStep puts
// `replacement` in the place of `target` (an existing target is replaced,
// on Linux with its permissions kept); it raises EOSError with the system's
// code and text, and then both files are as they were.
std::string ReserveFileBeside(const std::string& target);
void ReplaceInOneStep(const std::string& replacement, const std::string& target);

// Copies `source` into the new file `target` and returns true; returns
// false, changing nothing, when a file named `target` exists already (an
// existing file is never removed or replaced). The bytes go to a temporary
// file beside `target`, which is flushed to the disk and then takes the name
// `target` in one step: a crash leaves no short or empty file under that
// name. Raises EFCreateError naming `target` when the copy cannot be made (the
// source unreadable, the disk full, `target` a folder); then nothing is left
// under `target` nor under the temporary name.
bool CopyToNewFile(FileSystem& files, const std::string& source, const std::string& target);

// The wildcard test of file names: "*" matches any run of characters, "?" any
// one character, "*.*" matches everything; other characters compare without
// regard to case (ASCII and Latin-1 letters).
bool MatchesWildcard(const std::u16string& text, const std::u16string& mask);
bool MatchesWildcard(const std::string& text, const std::string& mask);  // UTF-8

// Upper case of one UTF-16 unit as the wildcard test sees it.
char16_t UpperCaseChar(char16_t c);
// Lower case of one UTF-16 unit (ASCII and Latin-1 letters), for case-free name keys.
char16_t LowerCaseChar(char16_t c);
// Lower-cased copy (LowerCaseChar of each unit), for case-free name keys.
std::u16string LowerCaseText(const std::u16string& text);

}  // namespace orvella
