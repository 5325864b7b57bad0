// Errors of the database service client: the exception family, the per-thread
// status vector that every client library call fills in, and the two ways a
// failure becomes an exception: from the status vector of a failed library
// call (`RaiseEngineError`) or from a check made on our side
// (`RaiseClientError`, with the fixed table of client error texts).
//
// Threading: each thread has its own status vector, so library calls on
// different threads never overwrite each other's error state. The raisers read
// only the calling thread's vector.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Exceptions.h"

namespace orvella {

// One entry of the client library's status vector. The library writes
// pointer-sized entries on 64-bit Linux.
using TDbStatus = std::intptr_t;
constexpr int kDbStatusVectorLength = 20;

// The calling thread's status vector: 20 entries, zero when the thread starts.
// Passed as the first argument of every library call. After a failure entry 1
// holds the engine's primary error code.
TDbStatus* ThreadStatusVector();

// Base of every database error.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Base of this subsystem's errors; never raised itself.
//   SqlErrorCode:    library errors: the SQL code the library derives from the
//                    status vector; client errors: the client error code.
//   EngineErrorCode: library errors: entry 1 of the status vector; client
//                    errors: 0.
class EDbError : public EDatabaseError {
 public:
  EDbError(std::string message, std::int32_t sqlErrorCode, std::int32_t engineErrorCode)
      : EDatabaseError(std::move(message)), FSqlErrorCode(sqlErrorCode), FEngineErrorCode(engineErrorCode) {}
  std::int32_t SqlErrorCode() const noexcept { return FSqlErrorCode; }
  std::int32_t EngineErrorCode() const noexcept { return FEngineErrorCode; }

 private:
  std::int32_t FSqlErrorCode;
  std::int32_t FEngineErrorCode;
};

// A library call reported failure; SQL code other than -551.
class EDbEngineError : public EDbError {
 public:
  using EDbError::EDbError;
};

// A library call reported failure with SQL code -551 (no permission).
class EDbEngineRoleError : public EDbError {
 public:
  using EDbError::EDbError;
};

// A check made on the client side; SqlErrorCode is the client error code.
class EDbClientError : public EDbError {
 public:
  using EDbError::EDbError;
};

// The client error codes this subsystem raises (positions in the table of 120
// client error texts).
enum : int {
  dbceClientLibraryMissing = 1,    // "Database client library %s not found in the path. ..."
  dbceOldClientFunction = 3,       // "%s is a version 6 client function. ..."
  dbceLoginCancelled = 10,         // "Operation cancelled at user's request"
  dbceSpbNotSupported = 88,        // "SPB Constant Not supported"
  dbceSpbUnknown = 89,             // "SPB Constant Unknown"
  dbceServiceNotAttached = 90,     // "Cannot perform operation -- service is not attached"
  dbceServiceAttached = 91,        // "Cannot perform operation -- service is attached"
  dbceServerNameMissing = 92,      // "Server Name Missing"
  dbceStartParamsMissing = 94,     // "start Parameters missing or incorrect"
};
constexpr int kDbClientErrorCount = 120;

// One argument for the placeholders of a client error text: %s and %d are
// filled in order, each from the next argument.
struct TDbFormatArg {
  TDbFormatArg(std::string text) : Text(std::move(text)) {}
  TDbFormatArg(const char* text) : Text(text ? text : "") {}
  TDbFormatArg(int number) : Text(std::to_string(number)) {}
  std::string Text;
};

// The unformatted table text of a client error code ("" for codes outside the
// table or never raised by this system).
std::string ClientErrorText(int code);

// Builds the exception from the calling thread's status vector and raises it:
// EngineErrorCode = entry 1, SqlErrorCode = the library's SQL code, message =
// the library's interpreted messages joined by CR LF (no CR LF after a message
// that already ends in a line feed), without one trailing full stop.
// Raises EDbEngineRoleError for SQL code -551, else EDbEngineError.
// REQUIRES: the client library is loaded.
[[noreturn]] void RaiseEngineError();

// Raises EDbClientError with SqlErrorCode = code, EngineErrorCode = 0 and the
// table text of the code with its placeholders filled from `args` (texts
// without placeholders ignore them).
[[noreturn]] void RaiseClientError(int code, std::initializer_list<TDbFormatArg> args = {});

}  // namespace orvella
