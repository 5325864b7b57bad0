#include "dbservice/DbClientLib.h"

const char* DefaultClientLibraryName() { return "libfbclient.so.2"; }
const char* DefaultOptionalLibraryName() { return "dbxml.so"; }

ModuleHandle LoadClientModule(const std::string& name) { return LoadModule(name); }
