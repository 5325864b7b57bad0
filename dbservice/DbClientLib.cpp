#include "dbservice/DbClientLib.h"

#include <array>
#include <map>

#include "platform/Module.h"

namespace orvella {

namespace {

// The names every client library must export, in the order they are looked up.
constexpr std::array<const char*, 43> kRequiredNames = {
    "BLOB_get",           "BLOB_put",
    "isc_sqlcode",        "isc_sql_interprete",
    "isc_interprete",     "isc_vax_integer",
    "isc_blob_info",      "isc_open_blob2",
    "isc_close_blob",     "isc_get_segment",
    "isc_put_segment",    "isc_create_blob2",
    "isc_decode_date",    "isc_encode_date",
    "isc_dsql_free_statement", "isc_dsql_execute2",
    "isc_dsql_execute",   "isc_dsql_set_cursor_name",
    "isc_dsql_fetch",     "isc_dsql_sql_info",
    "isc_dsql_alloc_statement2", "isc_dsql_prepare",
    "isc_dsql_describe_bind", "isc_dsql_describe",
    "isc_dsql_execute_immediate", "isc_drop_database",
    "isc_detach_database", "isc_attach_database",
    "isc_database_info",  "isc_start_multiple",
    "isc_commit_transaction", "isc_commit_retaining",
    "isc_rollback_transaction", "isc_cancel_events",
    "isc_que_events",     "isc_event_counts",
    "isc_event_block",    "isc_free",
    "isc_add_user",       "isc_delete_user",
    "isc_modify_user",    "isc_prepare_transaction",
    "isc_prepare_transaction2",
};

constexpr const char* kProbeName = "isc_rollback_retaining";

// Present only in a newer library (the one that has the probe).
constexpr std::array<const char*, 10> kNewerNames = {
    "isc_service_attach",  "isc_service_detach",  "isc_service_query",    "isc_service_start",
    "isc_decode_sql_date", "isc_decode_sql_time", "isc_decode_timestamp", "isc_encode_sql_date",
    "isc_encode_sql_time", "isc_encode_timestamp",
};

constexpr std::array<const char*, 3> kOptionalNames = {
    "isc_dsql_xml_fetch", "isc_dsql_xml_fetch_all", "isc_dsql_xml_buffer_fetch"};

struct Binding {
  ~Binding();  // frees the libraries at process end
  std::string libraryName = DefaultClientLibraryName();
  std::string optionalName = DefaultOptionalLibraryName();
  ModuleHandle library = nullptr;
  ModuleHandle optionalLibrary = nullptr;
  TDbClientEntryPoints entries;
  std::map<std::string, void*> bound;
};

// Made on first use, that is by the first service component's construction:
// so it is destroyed after every static component, which may still detach.
Binding& binding() {
  static Binding b;
  return b;
}

// Replacements for an older library. The service functions raise client
// error 3 naming themselves; the rest are never called by this program but
// still raise rather than jump nowhere.
TDbStatus replacedServiceAttach(TDbStatus*, std::uint16_t, const char*, TDbServiceHandle*, std::uint16_t,
                                const char*) {
  RaiseClientError(dbceOldClientFunction, {"isc_service_attach"});
}
TDbStatus replacedServiceDetach(TDbStatus*, TDbServiceHandle*) {
  RaiseClientError(dbceOldClientFunction, {"isc_service_detach"});
}
TDbStatus replacedServiceStart(TDbStatus*, TDbServiceHandle*, TDbServiceHandle*, std::uint16_t, const char*) {
  RaiseClientError(dbceOldClientFunction, {"isc_service_start"});
}
TDbStatus replacedServiceQuery(TDbStatus*, TDbServiceHandle*, TDbServiceHandle*, std::uint16_t, const char*,
                               std::uint16_t, const char*, std::uint16_t, char*) {
  RaiseClientError(dbceOldClientFunction, {"isc_service_query"});
}
template <const char* const* Name>
TDbStatus replacedOther() {
  RaiseClientError(dbceOldClientFunction, {*Name});
}
constexpr const char* kRollbackRetaining = "isc_rollback_retaining";
constexpr const char* kDecodeSqlDate = "isc_decode_sql_date";
constexpr const char* kDecodeSqlTime = "isc_decode_sql_time";
constexpr const char* kDecodeTimestamp = "isc_decode_timestamp";
constexpr const char* kEncodeSqlDate = "isc_encode_sql_date";
constexpr const char* kEncodeSqlTime = "isc_encode_sql_time";
constexpr const char* kEncodeTimestamp = "isc_encode_timestamp";
constexpr const char* kXmlFetch = "isc_dsql_xml_fetch";
constexpr const char* kXmlFetchAll = "isc_dsql_xml_fetch_all";
constexpr const char* kXmlBufferFetch = "isc_dsql_xml_buffer_fetch";

void bindReplacementsForOlderLibrary(Binding& b) {
  b.entries.isc_service_attach = replacedServiceAttach;
  b.entries.isc_service_detach = replacedServiceDetach;
  b.entries.isc_service_start = replacedServiceStart;
  b.entries.isc_service_query = replacedServiceQuery;
  b.bound["isc_service_attach"] = reinterpret_cast<void*>(replacedServiceAttach);
  b.bound["isc_service_detach"] = reinterpret_cast<void*>(replacedServiceDetach);
  b.bound["isc_service_start"] = reinterpret_cast<void*>(replacedServiceStart);
  b.bound["isc_service_query"] = reinterpret_cast<void*>(replacedServiceQuery);
  b.bound[kRollbackRetaining] = reinterpret_cast<void*>(replacedOther<&kRollbackRetaining>);
  b.bound[kDecodeSqlDate] = reinterpret_cast<void*>(replacedOther<&kDecodeSqlDate>);
  b.bound[kDecodeSqlTime] = reinterpret_cast<void*>(replacedOther<&kDecodeSqlTime>);
  b.bound[kDecodeTimestamp] = reinterpret_cast<void*>(replacedOther<&kDecodeTimestamp>);
  b.bound[kEncodeSqlDate] = reinterpret_cast<void*>(replacedOther<&kEncodeSqlDate>);
  b.bound[kEncodeSqlTime] = reinterpret_cast<void*>(replacedOther<&kEncodeSqlTime>);
  b.bound[kEncodeTimestamp] = reinterpret_cast<void*>(replacedOther<&kEncodeTimestamp>);
}

void bindReplacementsForOptionalLibrary(Binding& b) {
  b.bound[kXmlFetch] = reinterpret_cast<void*>(replacedOther<&kXmlFetch>);
  b.bound[kXmlFetchAll] = reinterpret_cast<void*>(replacedOther<&kXmlFetchAll>);
  b.bound[kXmlBufferFetch] = reinterpret_cast<void*>(replacedOther<&kXmlBufferFetch>);
}

// A required name: its absence raises the system's error at once.
void* requireSymbol(Binding& b, ModuleHandle module, const char* name) {
  void* symbol = FindModuleSymbol(module, name);
  if (!symbol) throw MakeOSError(LastModuleErrorCode(), LastModuleError());
  b.bound[name] = symbol;
  return symbol;
}

template <typename Func>
Func as(void* symbol) {
  return reinterpret_cast<Func>(symbol);
}

void bindEntryPoints(Binding& b) {
  for (const char* name : kRequiredNames) requireSymbol(b, b.library, name);
  b.entries.isc_sqlcode = as<TDbSqlCodeFunc>(b.bound["isc_sqlcode"]);
  b.entries.isc_interprete = as<TDbInterpreteFunc>(b.bound["isc_interprete"]);

  if (void* probe = FindModuleSymbol(b.library, kProbeName)) {
    b.bound[kProbeName] = probe;
    for (const char* name : kNewerNames) requireSymbol(b, b.library, name);
    b.entries.isc_service_attach = as<TDbServiceAttachFunc>(b.bound["isc_service_attach"]);
    b.entries.isc_service_detach = as<TDbServiceDetachFunc>(b.bound["isc_service_detach"]);
    b.entries.isc_service_query = as<TDbServiceQueryFunc>(b.bound["isc_service_query"]);
    b.entries.isc_service_start = as<TDbServiceStartFunc>(b.bound["isc_service_start"]);
  } else {
    bindReplacementsForOlderLibrary(b);
  }

  b.optionalLibrary = LoadModule(b.optionalName);
  if (b.optionalLibrary) {
    for (const char* name : kOptionalNames) requireSymbol(b, b.optionalLibrary, name);
  } else {
    bindReplacementsForOptionalLibrary(b);
  }
}

}  // namespace

Binding::~Binding() {
  // FreeClientLibrary reaches the binding through binding(), which must not
  // be entered while its static is being destroyed.
  FreeModule(library);
  FreeModule(optionalLibrary);
  library = nullptr;
  optionalLibrary = nullptr;
}

const TDbClientEntryPoints& DbClient() { return binding().entries; }

void SetClientLibraryName(const std::string& name) { binding().libraryName = name; }
std::string ClientLibraryName() { return binding().libraryName; }
void SetOptionalLibraryName(const std::string& name) { binding().optionalName = name; }
std::string OptionalLibraryName() { return binding().optionalName; }

void RequireClientLibrary() {
  if (!TryLoadClientLibrary()) RaiseClientError(dbceClientLibraryMissing, {binding().libraryName});
}

bool TryLoadClientLibrary() {
  if (!binding().library) LoadClientLibrary();
  return binding().library != nullptr;
}

void LoadClientLibrary() {
  Binding& b = binding();
  // A second load would overwrite the first handle and leak that load (and
  // its optional library) for good.
  if (b.library) return;
  b.library = LoadClientModule(b.libraryName);
  if (!b.library) return;
  try {
    bindEntryPoints(b);
  } catch (...) {
    // A half-bound library would leave null entry points behind a binding
    // that counts as loaded; forget it, so every later construction fails the
    // same way instead of calling through nothing.
    FreeClientLibrary();
    throw;
  }
}

void FreeClientLibrary() {
  Binding& b = binding();
  FreeModule(b.library);
  FreeModule(b.optionalLibrary);
  b.library = nullptr;
  b.optionalLibrary = nullptr;
  b.entries = TDbClientEntryPoints{};
  b.bound.clear();
}

bool ClientLibraryIsLoaded() { return binding().library != nullptr; }

void* ClientEntryPoint(const std::string& name) {
  auto it = binding().bound.find(name);
  return it == binding().bound.end() ? nullptr : it->second;
}

}  // namespace orvella
