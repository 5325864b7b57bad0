// Run-time binding of the database server's client library. The program does
// not link against the library: it loads the file by bare name through the
// system's library search and looks up each function by name. The functions
// this program calls have their prototypes declared here, from what it passes
// and relies on; every other required name is only checked for presence.
//
// A library that lacks isc_rollback_retaining is an older client without the
// service functions: those are bound to replacements that raise client error 3
// naming the function.
//
// Threading: the binding is written only by loading and freeing; load it on one
// thread (the first service component does) before calls from other threads.
// Calls through the binding may then come from any thread, each passing its
// own ThreadStatusVector().
#pragma once

#include "platform/Module.h"

#include <cstdint>
#include <string>

#include "dbservice/DbErrors.h"

namespace orvella {

// The service manager handle the library writes on attach; 0 = none.
using TDbServiceHandle = std::uint32_t;

// Prototypes of the library functions this program calls. Every one returns a
// status: 0 on success, greater than 0 on failure with the status vector
// filled in.
using TDbServiceAttachFunc = TDbStatus (*)(TDbStatus* status, std::uint16_t serviceNameLength,
                                           const char* serviceName, TDbServiceHandle* handle,
                                           std::uint16_t spbLength, const char* spb);
using TDbServiceDetachFunc = TDbStatus (*)(TDbStatus* status, TDbServiceHandle* handle);
using TDbServiceStartFunc = TDbStatus (*)(TDbStatus* status, TDbServiceHandle* handle,
                                          TDbServiceHandle* reserved, std::uint16_t actionLength,
                                          const char* action);
using TDbServiceQueryFunc = TDbStatus (*)(TDbStatus* status, TDbServiceHandle* handle,
                                          TDbServiceHandle* reserved, std::uint16_t sendLength,
                                          const char* send, std::uint16_t requestLength,
                                          const char* request, std::uint16_t bufferLength, char* buffer);
// The SQL code for the error held in the vector.
using TDbSqlCodeFunc = std::int32_t (*)(const TDbStatus* status);
// Writes the next message of the vector, NUL-terminated, into `buffer`
// (kDbInterpretBufferSize bytes), advances the cursor and returns > 0; returns
// 0 or less once no message is left.
using TDbInterpreteFunc = std::int32_t (*)(char* buffer, const TDbStatus** cursor);

constexpr int kDbInterpretBufferSize = 20480;

// The entry points this program calls. Valid once the library is loaded.
struct TDbClientEntryPoints {
  TDbServiceAttachFunc isc_service_attach = nullptr;
  TDbServiceDetachFunc isc_service_detach = nullptr;
  TDbServiceStartFunc isc_service_start = nullptr;
  TDbServiceQueryFunc isc_service_query = nullptr;
  TDbSqlCodeFunc isc_sqlcode = nullptr;
  TDbInterpreteFunc isc_interprete = nullptr;
};
const TDbClientEntryPoints& DbClient();

// The file loaded by name; DefaultClientLibraryName() unless changed. A name
// with a "/" (or on Windows "\\") is taken as a path (tests point it at fake
// libraries). Takes effect at
// the next load; call FreeClientLibrary first to switch an already loaded one.
void SetClientLibraryName(const std::string& name);

// The platform's part (DbClientLibPosix.cpp, DbClientLibWin32.cpp): the names
// used unless changed, "libfbclient.so.2" and "dbxml.so" on Linux, "gds32.dll"
// and "dbxml.dll" on Windows; and the load of the client library, which on
// Windows tries the server's current client name "fbclient.dll" where
// "gds32.dll" is missing (a failure still names "gds32.dll").
const char* DefaultClientLibraryName();
const char* DefaultOptionalLibraryName();
ModuleHandle LoadClientModule(const std::string& name);
std::string ClientLibraryName();

// The optional second library (DefaultOptionalLibraryName() unless changed). When it loads,
// isc_dsql_xml_fetch, isc_dsql_xml_fetch_all and isc_dsql_xml_buffer_fetch are
// required in it; its absence is no error. Nothing in this program calls them.
void SetOptionalLibraryName(const std::string& name);
std::string OptionalLibraryName();

// Loads the library unless it is loaded; raises EDbClientError 1 naming the
// library file sought when it cannot be loaded. Raises EOSError when a
// required entry point is missing: on Windows "System Error.  Code: 127." with
// the system's text; on Linux, where symbol lookups carry no system error
// number, "A call to an OS function failed" with ErrorCode 0.
void RequireClientLibrary();

// Loads the library unless it is loaded; returns whether it is loaded now.
// Raises EOSError for a missing required entry point; the library is then
// released again, so the binding stays not loaded and a later call retries.
bool TryLoadClientLibrary();

// The load steps: the library, the 43 required names in order, the probe of
// isc_rollback_retaining, the service names or their replacements, then the
// optional library. Stops quietly when the library file cannot be loaded.
// Does nothing while a library is loaded (FreeClientLibrary first to load
// again).
void LoadClientLibrary();

// Releases both libraries and forgets every entry point. Runs by itself at
// process end (with the static destructors); tests call it to switch libraries.
void FreeClientLibrary();

// Whether the library file is loaded.
bool ClientLibraryIsLoaded();

// The address bound for a looked-up name (a library function or a replacement),
// or nullptr for a name not bound. For checks of the binding.
void* ClientEntryPoint(const std::string& name);

}  // namespace orvella
