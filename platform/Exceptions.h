// The class library's exception family that the engines and the window share.
// Every failure in this program is an exception carrying a message text; the
// engine families (network, database, archive) derive from `Exception`.
//
// Threading: exception objects are values; nothing here is shared.
#pragma once

#include <exception>
#include <string>

namespace orvella {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  ~Exception() override = default;

  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// Text that is no number where a number was required.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A call to the operating system failed; carries the system's error code.
class EOSError : public Exception {
 public:
  EOSError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

// File stream errors: a file that cannot be created or opened, a short read or write.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The per-user registry store refused an operation.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// Builds the operating-system error of a failed call: "System Error.  Code: %d.\r\n%s"
// with the system's text, or "A call to an OS function failed" for code 0.
EOSError MakeOSError(int errorCode, const std::string& systemText);
EOSError MakeOSError(int errorCode);  // the text of strerror(errorCode)

}  // namespace orvella
