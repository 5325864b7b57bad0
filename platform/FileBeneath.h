// Opening a file found below a folder so that it is the very file that was
// found. Whoever may write inside the folder can swap a listed file, or a
// folder on its path, for a link between the listing and the opening (while
// a question to the user is showing, say); the open then reaches the file
// listed or nothing: no symbolic link (on Windows, no reparse point) below
// the folder is followed, and the file opened must carry the identity
// recorded when it was listed.
//
// Threading: stateless; any thread. A returned FileHandle belongs to one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace orvella {

// The identity of the entry at `path` itself: a link is not followed (its own
// identity is given). Nothing when the entry cannot be examined.
std::optional<FileIdentity> IdentifyEntry(const std::string& path);

// Why OpenFileBeneath gave no file.
enum class BeneathRefusal {
  None,      // the file is open
  Failed,    // the system refused the open (missing, no rights): see Error
  Link,      // a step of the path is a symbolic link or reparse point
  Outside,   // the path is absolute or has an empty, "." or ".." step
  NotAFile,  // the path leads to a folder, device, pipe or socket
  Replaced,  // the file there is not the one identified
};

struct BeneathOpen {
  std::unique_ptr<FileHandle> File;  // open for reading; others may go on reading and writing it
  uint64_t Size = 0;                 // the file's size when it was opened
  BeneathRefusal Refusal = BeneathRefusal::None;
  int Error = 0;  // errno value (Windows errors brought to the errno value of the same meaning)
};

// Opens `relative` (names separated by "/") below the folder `base` for
// reading, following no link below `base` (links in `base`'s own path are
// the caller's and are followed), and only when the file opened is a regular
// file with identity `expected`. A pipe swapped in does not block the open.
BeneathOpen OpenFileBeneath(const std::string& base, const std::string& relative, const FileIdentity& expected);

// A folder held for many opens below it (every file of an archive): its own
// path is walked once, when it is made, and later opens start from it. The
// folder stays the one first reached even if its path is changed meanwhile.
// Opens are those of OpenFileBeneath.
class BeneathFolder {
 public:
  explicit BeneathFolder(std::string base);
  ~BeneathFolder();
  BeneathFolder(const BeneathFolder&) = delete;
  BeneathFolder& operator=(const BeneathFolder&) = delete;

  const std::string& Base() const { return FBase; }
  BeneathOpen Open(const std::string& relative, const FileIdentity& expected);

 private:
  std::string FBase;
#ifndef _WIN32
  int FFolder = -1;  // the folder's descriptor; -1 when it could not be opened
  int FError = 0;    // why it could not
#endif
};

#ifndef _WIN32
// The open that OpenFileBeneath falls back on where the kernel has no
// openat2 (or a sandbox forbids it): each step opened on its own from a
// descriptor of the folder before it, without following links. Declared
// here so that the tests run it on any kernel.
BeneathOpen OpenFileBeneathStepwise(const std::string& base, const std::string& relative,
                                    const FileIdentity& expected);
#endif

}  // namespace orvella
