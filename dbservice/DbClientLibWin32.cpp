#include "dbservice/DbClientLib.h"

#include "platform/Text.h"

namespace orvella {

namespace {

const char kClassicName[] = "gds32.dll";
// The name the database server's current client library has.
const char kCurrentName[] = "fbclient.dll";

}  // namespace

const char* DefaultClientLibraryName() { return kClassicName; }
const char* DefaultOptionalLibraryName() { return "dbxml.dll"; }

ModuleHandle LoadClientModule(const std::string& name) {
  ModuleHandle module = LoadModule(name);
  if (!module && SameText(name, kClassicName)) module = LoadModule(kCurrentName);
  return module;
}

}  // namespace orvella
