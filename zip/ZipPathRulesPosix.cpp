// On POSIX systems only "/" separates folders; "\", ":" and a trailing "."
// are characters of a name.
#include "zip/ZipPathRules.h"

namespace orvella {

const ZipPathRules& NativePathRules() { return kPosixPathRules; }

}  // namespace orvella
