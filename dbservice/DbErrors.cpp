/*
 * Turns failures into exceptions. Each thread's status vector holds the error of its last library
 * call; RaiseEngineError reads that vector through isc_sqlcode and isc_interprete, and
 * RaiseClientError fills a fixed table text with the caller's arguments. The table is built once,
 * on first use.
 */
#include "dbservice/DbErrors.h"

#include <array>
#include <cstring>
#include <memory>

#include "dbservice/DbClientLib.h"

namespace orvella {

namespace {

// Each thread gets its own zeroed vector, so library calls on different threads never mix their
// error state.
thread_local TDbStatus statusVector[kDbStatusVectorLength] = {};

// The texts of the client error codes this system raises; the rest of the
// 120 positions are never raised here.
const std::array<const char*, kDbClientErrorCount>& clientErrorTable() {
  // The lambda runs on the first call only, and C++11 makes that static initialization
  // thread-safe; positions not set stay nullptr.
  static const std::array<const char*, kDbClientErrorCount> table = [] {
    std::array<const char*, kDbClientErrorCount> t{};
    t[dbceClientLibraryMissing] =
        "Database client library %s not found in the path. Please install the database client to use "
        "this functionality";
    t[dbceOldClientFunction] =
        "%s is a version 6 client function. Please upgrade the database client to version 6 to use this "
        "functonality";
    t[dbceLoginCancelled] = "Operation cancelled at user's request";
    t[dbceSpbNotSupported] = "SPB Constant Not supported";
    t[dbceSpbUnknown] = "SPB Constant Unknown";
    t[dbceServiceNotAttached] = "Cannot perform operation -- service is not attached";
    t[dbceServiceAttached] = "Cannot perform operation -- service is attached";
    t[dbceServerNameMissing] = "Server Name Missing";
    t[dbceStartParamsMissing] = "start Parameters missing or incorrect";
    return t;
  }();
  return table;
}

// Fills %s and %d in order from the arguments; "%%" is a percent sign.
std::string formatText(const std::string& text, std::initializer_list<TDbFormatArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' as the last character has no kind after it, so it is copied unchanged.
    if (text[i] == '%' && i + 1 < text.size()) {
      char kind = text[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (kind == 's' || kind == 'd') {
        // Placeholders beyond the arguments become empty: "%s and %s" with the single argument "a"
        // gives "a and ".
        if (next != args.end()) out += (next++)->Text;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

TDbStatus* ThreadStatusVector() { return statusVector; }

std::string ClientErrorText(int code) {
  // Codes outside 0..119 give "", and so do table positions never filled.
  if (code < 0 || code >= kDbClientErrorCount) return "";
  const char* text = clientErrorTable()[code];
  return text ? text : "";
}

void RaiseEngineError() {
  const TDbStatus* vector = ThreadStatusVector();
  const auto engineCode = static_cast<std::int32_t>(vector[1]);
  const std::int32_t sqlCode = DbClient().isc_sqlcode(vector);

  std::string message;
  // The extra byte stays zero, so the text ends in NUL even when the library fills all 20480
  // bytes.
  auto buffer = std::make_unique<char[]>(kDbInterpretBufferSize + 1);
  const TDbStatus* cursor = vector;
  for (;;) {
    std::memset(buffer.get(), 0, kDbInterpretBufferSize + 1);
    if (DbClient().isc_interprete(buffer.get(), &cursor) <= 0) break;
    if (!message.empty() && message.back() != '\n') message += "\r\n";
    message.append(buffer.get(), strnlen(buffer.get(), kDbInterpretBufferSize));
  }
  if (!message.empty() && message.back() == '.') message.pop_back();

  if (sqlCode == -551) throw EDbEngineRoleError(message, sqlCode, engineCode);
  throw EDbEngineError(message, sqlCode, engineCode);
}

void RaiseClientError(int code, std::initializer_list<TDbFormatArg> args) {
  std::string text = ClientErrorText(code);
  // A code without table text still raises: code 5 gives "Client error 5".
  if (text.empty()) throw EDbClientError("Client error " + std::to_string(code), code, 0);
  throw EDbClientError(formatText(text, args), code, 0);
}

}  // namespace orvella
