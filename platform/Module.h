// Run-time binding of shared libraries: the program never links the socket
// library or the database client library; it loads them by name and looks up
// each function by name, so tests can point the name at a fake.
//
// Threading: every function may be called from any thread. The last error is
// kept per thread.
#pragma once

#include <string>

namespace orvella {

// Windows' headers, when included before this one, define a macro of this name.
#undef FreeModule

using ModuleHandle = void*;

// Loads the library by bare name through the system's search path (on
// Windows: the program's folder, the system folders, then PATH).
// Returns nullptr when it cannot be loaded; LastModuleError() then says why.
ModuleHandle LoadModule(const std::string& name);

// Looks up an exported symbol. Returns nullptr when the library lacks it.
void* FindModuleSymbol(ModuleHandle module, const std::string& name);

// Releases a handle from LoadModule; nullptr is ignored.
void FreeModule(ModuleHandle module);

// The system's text for this thread's last failed LoadModule or
// FindModuleSymbol (empty when the last call succeeded). It names the library
// or the symbol.
std::string LastModuleError();

// The system's error number of that failure; 0 where the system gives none
// (the POSIX loader reports text only) and after a call that succeeded.
int LastModuleErrorCode();

}  // namespace orvella
