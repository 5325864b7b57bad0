/*
 * Supplies the Linux default library names and loads the client library by its name alone.
 */
#include "dbservice/DbClientLib.h"

namespace orvella {

const char* DefaultClientLibraryName() { return "libfbclient.so.2"; }
const char* DefaultOptionalLibraryName() { return "dbxml.so"; }

ModuleHandle LoadClientModule(const std::string& name) { return LoadModule(name); }

}  // namespace orvella
