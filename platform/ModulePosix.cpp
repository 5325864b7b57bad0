/*
 * Implements the module functions over dlopen and dlsym and keeps each thread's last failure text
 * in lastError. Each call clears lastError on success and copies dlerror's text on failure; the
 * error code is always 0 here.
 */
#include "platform/Module.h"

#include <dlfcn.h>

namespace orvella {

namespace {

// dlerror() is consumed by reading; keep our own copy per thread.
thread_local std::string lastError;

void rememberError() {
  const char* text = dlerror();
  lastError = text ? text : "";
}

}  // namespace

ModuleHandle LoadModule(const std::string& name) {
  // Clearing any earlier error first makes rememberError report this call's failure alone.
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) lastError.clear();
  else rememberError();
  return handle;
}

void* FindModuleSymbol(ModuleHandle module, const std::string& name) {
  if (!module) {
    lastError = "invalid module handle";
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name.c_str());
  if (symbol) lastError.clear();
  else rememberError();
  return symbol;
}

void FreeModule(ModuleHandle module) {
  if (module) dlclose(module);
}

std::string LastModuleError() { return lastError; }

int LastModuleErrorCode() { return 0; }

}  // namespace orvella
