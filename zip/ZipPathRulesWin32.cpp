// On Windows "\" separates folders like "/", and paths carry drive letters
// and network server prefixes.
#include "zip/ZipPathRules.h"

const ZipPathRules& NativePathRules() { return kWindowsPathRules; }
