// The archiver's errors. Every failure the archiver detects itself is an
// `EZipException` built from an internal error number (`NativeError`, 0-69)
// that selects one text of a fixed English message table (`ErrorCode`,
// 0-42). The text reads
//   [component name ": "] message " - Native error: " five-digit number
// e.g. `zKomprimering: Archive is not open - Native error: 00013`.
// Numbers 68 and 69 are this archiver's own refusals: 68 an entry whose name
// would hold a ".." step, "\", ":" or a leading "/" (the file and the reason
// are given), 69 a source that is no longer the file found (replaced, or a
// link put in its place or on its path).
// The deflate library's failures are `ECompressionError` with the text "error".
//
// Threading: exception objects are values; the message table is constant.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Exceptions.h"

namespace orvella {

// One value for a "%s" or "%d" in a message.
struct ZipMessageArgument {
  ZipMessageArgument(std::string text) : Text(std::move(text)) {}
  ZipMessageArgument(const char* text) : Text(text) {}
  ZipMessageArgument(int64_t number) : Text(std::to_string(number)) {}
  ZipMessageArgument(uint64_t number) : Text(std::to_string(number)) {}
  ZipMessageArgument(int number) : Text(std::to_string(number)) {}
  std::string Text;
};

class EZipException : public Exception {
 public:
  // `componentName` is the raising archiver's name (empty for none); the
  // arguments fill the message's "%s" and "%d" places in order.
  explicit EZipException(int nativeError, const std::string& componentName = std::string(),
                         std::initializer_list<ZipMessageArgument> arguments = {});

  int NativeError() const noexcept { return FNativeError; }
  int ErrorCode() const noexcept { return FErrorCode; }

  // The message index for a native error number (0 when the table has none).
  static int ErrorCodeOf(int nativeError);
  // The message text of an ErrorCode, unformatted ("" when out of range).
  static const char* MessageText(int errorCode);

 private:
  int FNativeError;
  int FErrorCode;
};

// The deflate library reported an error (text "error").
class ECompressionError : public Exception {
 public:
  ECompressionError() : Exception("error") {}
};

}  // namespace orvella
