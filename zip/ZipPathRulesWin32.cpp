// On Windows "\" separates folders like "/", and paths carry drive letters
// and network server prefixes.
#include "zip/ZipPathRules.h"

namespace orvella {

const ZipPathRules& NativePathRules() { return kWindowsPathRules; }

}  // namespace orvella
