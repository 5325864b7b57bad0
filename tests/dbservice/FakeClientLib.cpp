// A stand-in for the database client library, built in variants by the test
// suite: it exports the names the binding looks up, records the exact bytes it
// receives, and fails calls with a scripted status vector and messages.
//
// Variants (compile definitions):
//   FAKE_WITHOUT_ADD_USER  lacks isc_add_user (loading must fail)
//   FAKE_OLDER_CLIENT      lacks isc_rollback_retaining and the service calls
//   FAKE_XML_LIBRARY       only the three optional xml fetch functions
//
// Status vector layout of a scripted failure: 1, code, then per message 2 and
// the address of its text, then 0. isc_interprete walks that layout.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace orvella {

using Status = std::intptr_t;

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef FAKE_XML_LIBRARY
FAKE_EXPORT int isc_dsql_xml_fetch() { return 0; }
FAKE_EXPORT int isc_dsql_xml_fetch_all() { return 0; }
FAKE_EXPORT int isc_dsql_xml_buffer_fetch() { return 0; }
#else

namespace {

struct Failure {
  Status code = 0;
  int sqlCode = 0;
  std::vector<std::string> messages;
};

struct State {
  std::map<std::string, Failure> failures;          // by call: attach, detach, start, query
  std::map<std::string, std::string> recorded;      // service_name, spb, action, query_request
  std::map<std::string, int> calls;
  std::map<std::string, const Status*> vectors;     // the status vector each call last received
  std::vector<std::string> output;                  // lines the service query hands out
  std::size_t nextLine = 0;
  int sqlCode = 0;
};

State& state() {
  static State s;
  return s;
}

// Counts the call, remembers its vector and fails it when scripted.
[[maybe_unused]] Status enter(const char* call, Status* vector) {
  State& s = state();
  ++s.calls[call];
  s.vectors[call] = vector;
  auto it = s.failures.find(call);
  if (it == s.failures.end()) return 0;
  const Failure& f = it->second;
  std::memset(vector, 0, 20 * sizeof(Status));
  int at = 0;
  vector[at++] = 1;
  vector[at++] = f.code;
  for (const std::string& m : f.messages) {
    if (at + 3 > 20) break;
    vector[at++] = 2;
    vector[at++] = reinterpret_cast<Status>(m.c_str());
  }
  vector[at] = 0;
  s.sqlCode = f.sqlCode;
  return f.code;
}

}  // namespace

// ---- control interface used by the tests ----

FAKE_EXPORT void fake_reset() { state() = State(); }

FAKE_EXPORT void fake_fail(const char* call, long code, int sqlCode, const char* const* messages, int count) {
  Failure f;
  f.code = code;
  f.sqlCode = sqlCode;
  for (int i = 0; i < count; ++i) f.messages.emplace_back(messages[i]);
  state().failures[call] = f;
}

FAKE_EXPORT void fake_set_output(const char* const* lines, int count) {
  state().output.assign(lines, lines + count);
  state().nextLine = 0;
}

FAKE_EXPORT const char* fake_recorded(const char* what, std::size_t* length) {
  const std::string& bytes = state().recorded[what];
  *length = bytes.size();
  return bytes.data();
}

FAKE_EXPORT int fake_calls(const char* call) { return state().calls[call]; }

// When FAKE_UNLOAD_MARKER names a file, unloading the library creates it: a
// test sees when the library was released.
__attribute__((destructor)) static void markUnload() {
  if (const char* marker = std::getenv("FAKE_UNLOAD_MARKER")) {
    if (std::FILE* file = std::fopen(marker, "w")) std::fclose(file);
  }
}

FAKE_EXPORT const void* fake_vector(const char* call) { return state().vectors[call]; }

// ---- the client functions ----

FAKE_EXPORT int isc_sqlcode(const Status*) { return state().sqlCode; }

FAKE_EXPORT int isc_interprete(char* buffer, const Status** cursor) {
  const Status* p = *cursor;
  if (p[0] == 1) p += 2;
  if (p[0] != 2) return 0;
  const char* text = reinterpret_cast<const char*>(p[1]);
  std::strcpy(buffer, text);
  *cursor = p + 2;
  return static_cast<int>(std::strlen(text)) + 1;
}

#ifndef FAKE_OLDER_CLIENT
FAKE_EXPORT int isc_rollback_retaining() { return 0; }

FAKE_EXPORT Status isc_service_attach(Status* vector, unsigned short nameLength, const char* name,
                                      std::uint32_t* handle, unsigned short spbLength, const char* spb) {
  state().recorded["service_name"].assign(name, nameLength);
  state().recorded["spb"].assign(spb ? spb : "", spbLength);
  state().recorded["attach_handle_before"] = std::to_string(*handle);
  if (Status failed = enter("attach", vector)) return failed;
  *handle = 77;
  return 0;
}

FAKE_EXPORT Status isc_service_detach(Status* vector, std::uint32_t* handle) {
  state().recorded["detach_handle"] = std::to_string(*handle);
  if (Status failed = enter("detach", vector)) return failed;
  *handle = 0;
  return 0;
}

FAKE_EXPORT Status isc_service_start(Status* vector, std::uint32_t* handle, std::uint32_t* reserved,
                                     unsigned short length, const char* action) {
  state().recorded["action"].assign(action, length);
  state().recorded["start_handle"] = std::to_string(*handle);
  state().recorded["start_reserved"] = reserved ? "set" : "null";
  return enter("start", vector);
}

FAKE_EXPORT Status isc_service_query(Status* vector, std::uint32_t*, std::uint32_t*, unsigned short sendLength,
                                     const char* send, unsigned short requestLength, const char* request,
                                     unsigned short bufferLength, char* buffer) {
  State& s = state();
  s.recorded["query_send"].assign(send ? send : "", sendLength);
  s.recorded["query_request"].assign(request, requestLength);
  s.recorded["query_buffer_length"] = std::to_string(bufferLength);
  std::string reply;
  if (s.nextLine < s.output.size()) {
    const std::string& line = s.output[s.nextLine++];
    reply += static_cast<char>(62);
    reply += static_cast<char>(line.size() & 0xFF);
    reply += static_cast<char>(line.size() >> 8);
    reply += line;
  } else {
    ++s.calls["query_at_end"];
    if (Status failed = enter("query", vector)) return failed;
    reply += static_cast<char>(62);
    reply += '\0';
    reply += '\0';
  }
  reply += static_cast<char>(1);
  std::memcpy(buffer, reply.data(), std::min<std::size_t>(reply.size(), bufferLength));
  return 0;
}

#define FAKE_DUMMY(name) \
  FAKE_EXPORT int name() { return 0; }
FAKE_DUMMY(isc_decode_sql_date)
FAKE_DUMMY(isc_decode_sql_time)
FAKE_DUMMY(isc_decode_timestamp)
FAKE_DUMMY(isc_encode_sql_date)
FAKE_DUMMY(isc_encode_sql_time)
FAKE_DUMMY(isc_encode_timestamp)
#endif

#define FAKE_DUMMY_REQUIRED(name) \
  FAKE_EXPORT int name() { return 0; }
FAKE_DUMMY_REQUIRED(BLOB_get)
FAKE_DUMMY_REQUIRED(BLOB_put)
FAKE_DUMMY_REQUIRED(isc_sql_interprete)
FAKE_DUMMY_REQUIRED(isc_vax_integer)
FAKE_DUMMY_REQUIRED(isc_blob_info)
FAKE_DUMMY_REQUIRED(isc_open_blob2)
FAKE_DUMMY_REQUIRED(isc_close_blob)
FAKE_DUMMY_REQUIRED(isc_get_segment)
FAKE_DUMMY_REQUIRED(isc_put_segment)
FAKE_DUMMY_REQUIRED(isc_create_blob2)
FAKE_DUMMY_REQUIRED(isc_decode_date)
FAKE_DUMMY_REQUIRED(isc_encode_date)
FAKE_DUMMY_REQUIRED(isc_dsql_free_statement)
FAKE_DUMMY_REQUIRED(isc_dsql_execute2)
FAKE_DUMMY_REQUIRED(isc_dsql_execute)
FAKE_DUMMY_REQUIRED(isc_dsql_set_cursor_name)
FAKE_DUMMY_REQUIRED(isc_dsql_fetch)
FAKE_DUMMY_REQUIRED(isc_dsql_sql_info)
FAKE_DUMMY_REQUIRED(isc_dsql_alloc_statement2)
FAKE_DUMMY_REQUIRED(isc_dsql_prepare)
FAKE_DUMMY_REQUIRED(isc_dsql_describe_bind)
FAKE_DUMMY_REQUIRED(isc_dsql_describe)
FAKE_DUMMY_REQUIRED(isc_dsql_execute_immediate)
FAKE_DUMMY_REQUIRED(isc_drop_database)
FAKE_DUMMY_REQUIRED(isc_detach_database)
FAKE_DUMMY_REQUIRED(isc_attach_database)
FAKE_DUMMY_REQUIRED(isc_database_info)
FAKE_DUMMY_REQUIRED(isc_start_multiple)
FAKE_DUMMY_REQUIRED(isc_commit_transaction)
FAKE_DUMMY_REQUIRED(isc_commit_retaining)
FAKE_DUMMY_REQUIRED(isc_rollback_transaction)
FAKE_DUMMY_REQUIRED(isc_cancel_events)
FAKE_DUMMY_REQUIRED(isc_que_events)
FAKE_DUMMY_REQUIRED(isc_event_counts)
FAKE_DUMMY_REQUIRED(isc_event_block)
FAKE_DUMMY_REQUIRED(isc_free)
#ifndef FAKE_WITHOUT_ADD_USER
FAKE_DUMMY_REQUIRED(isc_add_user)
#endif
FAKE_DUMMY_REQUIRED(isc_delete_user)
FAKE_DUMMY_REQUIRED(isc_modify_user)
FAKE_DUMMY_REQUIRED(isc_prepare_transaction)
FAKE_DUMMY_REQUIRED(isc_prepare_transaction2)

#endif  // FAKE_XML_LIBRARY

}  // namespace orvella
