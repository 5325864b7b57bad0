// Fuzz target of the archiver's path rules. The input is split at NUL bytes
// into a mask, a path, a base folder and a listed name (each read as a
// listing's bytes would be); every rule runs under both rule sets, and the
// properties the archiver relies on are checked:
//  - a full path is absolute and stays the same when made full again;
//  - a stored name never begins with a separator, and under the Windows
//    rules holds no "\";
//  - under the POSIX rules a listed name below the base folder is stored as
//    exactly itself;
//  - "*.*" matches every path;
//  - a name the safety rule passes has no "\", ":", leading "/" or step
//    Windows reads as "..", and a listed name joined below a safe folder
//    name is refused exactly when it is itself unsafe.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zip/ZipPathRules.h"

namespace orvella {

using namespace zippath;

namespace {

// Names the broken property before stopping, so a finding reads at once.
#define check(condition)                                               \
  do {                                                                 \
    if (!(condition)) {                                                \
      std::fprintf(stderr, "property broken: %s\n", #condition);     \
      std::abort();                                                    \
    }                                                                  \
  } while (false)

// The safety rule stated once more, step by step, as an extracting program
// on Windows reads a name.
bool windowsReadsItSafely(const std::u16string& name) {
  if (name.find(u'\\') != std::u16string::npos || name.find(u':') != std::u16string::npos) return false;
  if (!name.empty() && name[0] == u'/') return false;
  size_t from = 0;
  while (from <= name.size()) {
    size_t to = name.find(u'/', from);
    if (to == std::u16string::npos) to = name.size();
    std::u16string step = name.substr(from, to - from);
    while (!step.empty() && (step.back() == u'.' || step.back() == u' ')) step.pop_back();
    // A step of dots and spaces only, with two dots or more, is "..".
    const bool onlyDotsAndSpaces = step.find_first_not_of(u". ") == std::u16string::npos;
    size_t dots = 0;
    for (size_t i = from; i < to; ++i) dots += name[i] == u'.';
    if (onlyDotsAndSpaces && dots >= 2) return false;
    from = to + 1;
  }
  return true;
}

void checkSafety(const std::u16string& name, const std::u16string& listed) {
  const bool safe = UnsafeNameFault(name).empty();
  check(safe == windowsReadsItSafely(name));
  if (!listed.empty() && listed.find(u'/') == std::u16string::npos) {
    const std::u16string folder = u"Archive";
    check(UnsafeNameFault(AppendStoredName(folder, listed)).empty() == UnsafeNameFault(listed).empty());
  }
}

void exercise(const ZipPathRules& rules, const std::u16string& mask, const std::u16string& path,
              const std::u16string& baseText, const std::u16string& listed) {
  const std::u16string root = rules.Windows ? u"C:\\" : u"/";
  const std::u16string base = FullPath(baseText, root, rules);
  check(IsAbsolute(base, rules) || (rules.Windows && base.size() >= 2 && IsSeparator(base[0], rules)));
  check(FullPath(base, root, rules) == base);

  const ResolvedMask resolved = ResolveMask(mask, base, rules);
  (void)resolved;
  const std::u16string full = FullPath(path, base, rules);
  check(FullPath(full, base, rules) == full);

  for (TZipStorePathMode mode : {spNoPath, spRelativePath, spFullPath, spFullPathWithDrive}) {
    const std::u16string stored = StoredName(full, base, mode, rules);
    if (mode != spFullPathWithDrive && !stored.empty()) check(!IsSeparator(stored[0], rules));
    if (rules.Windows) check(stored.find(u'\\') == std::u16string::npos);
    checkSafety(stored, listed);
  }
  check(MatchesMask(full, u"*.*", false, base, rules));
  MatchesMask(full, mask, false, base, rules);
  MatchesMask(full, mask, true, base, rules);

  if (!rules.Windows && !listed.empty() && listed != u"." && listed != u".." &&
      listed.find(u'/') == std::u16string::npos) {
    check(StoredName(Join(base, listed, rules), base, spRelativePath, rules) == listed);
    check(AppendStoredName(StoredName(base, base, spRelativePath, rules), listed) == listed);
  }
}

}  // namespace

}  // namespace orvella

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(4);
  size_t field = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && field < 3) {
      ++field;
    } else {
      fields[field] += static_cast<char>(data[i]);
    }
  }
  std::vector<std::u16string> text;
  for (const std::string& f : fields) {
    text.push_back(DecodeListedName(f));
    check(f.empty() == text.back().empty());
  }
  checkSafety(text[3], text[3]);
  exercise(kPosixPathRules, text[0], text[1], text[2], text[3]);
  exercise(kWindowsPathRules, text[0], text[1], text[2], text[3]);
  return 0;
}
