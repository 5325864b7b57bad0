#include "platform/FileBeneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/FileHandleOf.h"

#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#define ORV_HAVE_OPENAT2 1
#endif

namespace orvella {

namespace {

// Closes a descriptor when it goes out of scope, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : FFd(fd) {}
  ~Descriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  int Get() const { return FFd; }
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

BeneathOpen refused(BeneathRefusal refusal, int error = 0) {
  BeneathOpen result;
  result.Refusal = refusal;
  result.Error = error;
  return result;
}

// The steps of a relative path; false when it is absolute or has an empty,
// "." or ".." step, any of which could lead elsewhere than below the folder.
bool splitSteps(const std::string& relative, std::vector<std::string>& steps) {
  if (relative.empty() || relative[0] == '/') return false;
  size_t from = 0;
  for (;;) {
    const size_t slash = relative.find('/', from);
    const std::string step = relative.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (step.empty() || step == "." || step == "..") return false;
    steps.push_back(step);
    if (slash == std::string::npos) return true;
    from = slash + 1;
  }
}

// Flags of the final open: no controlling terminal, and no wait for a writer
// when a pipe has been swapped in (the file type is checked afterwards).
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int openFolder(const std::string& base) { return ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The descriptor `fd` made into the result: a regular file of the expected
// identity, switched back to blocking reads.
BeneathOpen checked(int fd, const FileIdentity& expected) {
  Descriptor file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refused(BeneathRefusal::Failed, errno);
  if (!S_ISREG(st.st_mode)) return refused(BeneathRefusal::NotAFile);
  const FileIdentity found{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  if (found != expected) return refused(BeneathRefusal::Replaced);
  // The status flags are all known: those of the open, which F_SETFL keeps
  // but for O_NONBLOCK.
  if (::fcntl(fd, F_SETFL, kFileFlags & ~O_NONBLOCK) != 0) return refused(BeneathRefusal::Failed, errno);
  BeneathOpen result;
  result.File = AdoptFileHandle(file.Release());
  result.Size = static_cast<uint64_t>(st.st_size);
  return result;
}

// An open that failed: a link met on the way is a refusal of its own.
BeneathOpen failedOpen(int error, int folder, const std::string& step) {
  if (error == ELOOP) return refused(BeneathRefusal::Link);
  if (error == EXDEV) return refused(BeneathRefusal::Outside);
  if (error == ENOTDIR && folder >= 0) {
    // A folder step swapped for a link to a file says "not a folder".
    struct stat st {};
    if (::fstatat(folder, step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return refused(BeneathRefusal::Link);
    }
  }
  return refused(BeneathRefusal::Failed, error);
}

#ifdef ORV_HAVE_OPENAT2
// openat2 with the resolution bound to the folder and no links at all.
// Returns -1 with errno set; ENOSYS or EPERM mean the call itself is missing
// or forbidden.
int openBeneath(int folder, const std::string& relative) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(kFileFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  return static_cast<int>(fd);
}
#endif

}  // namespace

std::optional<FileIdentity> IdentifyEntry(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

// The stepwise open from the descriptor `base`, which stays open.
BeneathOpen stepwiseFrom(int base, const std::string& relative, const FileIdentity& expected) {
  std::vector<std::string> steps;
  if (!splitSteps(relative, steps)) return refused(BeneathRefusal::Outside);
  Descriptor inner;
  int folder = base;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    const int next = ::openat(folder, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return failedOpen(errno, folder, steps[i]);
    inner.Reset(next);
    folder = next;
  }
  const int fd = ::openat(folder, steps.back().c_str(), kFileFlags | O_NOFOLLOW);
  if (fd < 0) return failedOpen(errno, folder, steps.back());
  return checked(fd, expected);
}

// The open from the descriptor `base`: openat2 where the kernel has it.
BeneathOpen openFrom(int base, const std::string& relative, const FileIdentity& expected) {
#ifdef ORV_HAVE_OPENAT2
  std::vector<std::string> steps;
  if (!splitSteps(relative, steps)) return refused(BeneathRefusal::Outside);
  const int fd = openBeneath(base, relative);
  if (fd >= 0) return checked(fd, expected);
  // Kernels before 5.6 have no openat2, and some sandboxes refuse calls they
  // do not know; the stepwise open gives the same guarantees there.
  if (errno != ENOSYS && errno != EPERM) return failedOpen(errno, -1, std::string());
#endif
  return stepwiseFrom(base, relative, expected);
}

}  // namespace

BeneathOpen OpenFileBeneathStepwise(const std::string& base, const std::string& relative,
                                    const FileIdentity& expected) {
  Descriptor folder(openFolder(base));
  if (folder.Get() < 0) return refused(BeneathRefusal::Failed, errno);
  return stepwiseFrom(folder.Get(), relative, expected);
}

BeneathOpen OpenFileBeneath(const std::string& base, const std::string& relative, const FileIdentity& expected) {
  return BeneathFolder(base).Open(relative, expected);
}

BeneathFolder::BeneathFolder(std::string base) : FBase(std::move(base)) {
  FFolder = openFolder(FBase);
  if (FFolder < 0) FError = errno;
}

BeneathFolder::~BeneathFolder() {
  if (FFolder >= 0) ::close(FFolder);
}

BeneathOpen BeneathFolder::Open(const std::string& relative, const FileIdentity& expected) {
  if (FFolder < 0) return refused(BeneathRefusal::Failed, FError);
  return openFrom(FFolder, relative, expected);
}

}  // namespace orvella
