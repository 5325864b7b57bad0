// The exception family of the FTP client. Every failure of the socket layer,
// the connections and the FTP session is one of these; the message texts are
// fixed English texts that the window shows as they stand.
//
// Threading: exception objects are values; nothing here is shared.
#pragma once

#include <string>

#include "platform/Exceptions.h"

namespace orvella {

class ENetException : public Exception {
 public:
  using Exception::Exception;
};

// Failures that end an operation without being an error of the peer or the system.
class ENetSilentException : public ENetException {
 public:
  using ENetException::ENetException;
};

// The peer closed the connection, or the connection was closed on this side.
class ENetConnClosedGracefully : public ENetSilentException {
 public:
  ENetConnClosedGracefully() : ENetSilentException("Connection Closed Gracefully.") {}
};

class ENetAlreadyConnected : public ENetException {
 public:
  ENetAlreadyConnected() : ENetException("Already connected.") {}
};

class ENetInvalidServiceName : public ENetException {
 public:
  explicit ENetInvalidServiceName(const std::string& service)
      : ENetException(service + " is not a valid service.") {}
};

// A reply whose code the command does not accept. The message is the reply's
// last line, trimmed, code included (for instance "530 Login incorrect.").
class ENetProtocolReplyError : public ENetException {
 public:
  ENetProtocolReplyError(int replyNumber, std::string lastLine)
      : ENetException(std::move(lastLine)), FReplyNumber(replyNumber) {}
  int ReplyNumber() const noexcept { return FReplyNumber; }

 private:
  int FReplyNumber;
};

class ENetInvalidSocket : public ENetException {
 public:
  ENetInvalidSocket() : ENetException("Cannot allocate socket.") {}
};

// A socket call failed. SocketCode() is the Windows Sockets error number
// (10061 for a refused connection, 11001 for an unknown host, ...); the message
// is "Socket Error # <code>\r\n<text of the code>".
class ENetSocketError : public ENetException {
 public:
  ENetSocketError(int socketCode, std::string message)
      : ENetException(std::move(message)), FSocketCode(socketCode) {}
  int SocketCode() const noexcept { return FSocketCode; }

 private:
  int FSocketCode;
};

// The socket library could not be loaded; the message names the library.
// Nothing arrived (or nothing could be sent) on a connection for its
// ReadTimeout: the peer went silent. SocketCode() is 10060.
class ENetReadTimeout : public ENetSocketError {
 public:
  using ENetSocketError::ENetSocketError;
};

class ENetStackCanNotLoadWinsock : public ENetException {
 public:
  explicit ENetStackCanNotLoadWinsock(const std::string& library)
      : ENetException(library + " could not be loaded.") {}
};

class ENetStackError : public ENetException {
 public:
  using ENetException::ENetException;
};

class ENetStackInitializationFailed : public ENetStackError {
 public:
  ENetStackInitializationFailed() : ENetStackError("Winsock Initialization Error.") {}
};

class ENetStackSetSizeExceeded : public ENetStackError {
 public:
  ENetStackSetSizeExceeded() : ENetStackError("Set Size Exceeded.") {}
};

class ENetSocketHandleError : public ENetException {
 public:
  using ENetException::ENetException;
};

class ENetCouldNotBindSocket : public ENetSocketHandleError {
 public:
  ENetCouldNotBindSocket()
      : ENetSocketHandleError("Could not bind socket. Address and port are already in use.") {}
};

class ENetTCPConnectionError : public ENetException {
 public:
  using ENetException::ENetException;
};

class ENetNotEnoughDataInBuffer : public ENetTCPConnectionError {
 public:
  ENetNotEnoughDataInBuffer() : ENetTCPConnectionError("Not enough data in buffer.") {}
};

class ENetInterceptPropIsNil : public ENetTCPConnectionError {
 public:
  ENetInterceptPropIsNil()
      : ENetTCPConnectionError("InterceptEnabled cannot be set to true when Intercept is nil.") {}
};

class ENetNoDataToRead : public ENetTCPConnectionError {
 public:
  ENetNoDataToRead() : ENetTCPConnectionError("No data to read.") {}
};

// The connection was broken off from another thread (BreakOff): the
// operation that was running on it, or that is started on it afterwards, fails.
class ENetConnectionBrokenOff : public ENetTCPConnectionError {
 public:
  ENetConnectionBrokenOff() : ENetTCPConnectionError("Connection broken off.") {}
};

class ENetFTPFileAlreadyExists : public ENetException {
 public:
  ENetFTPFileAlreadyExists() : ENetException("Destination file already exists.") {}
};

// Why a connection that must be encrypted could not be.
enum class TNetTlsFailure {
  NotOffered,     // the server does not offer TLS (it refused "AUTH TLS")
  Untrusted,      // the certificate does not lead to an authority of the trust store
  Expired,        // the certificate (or one above it) is expired or not yet valid
  WrongHost,      // the certificate is not made out to the host connected to
  Unavailable,    // the system's TLS library could not be loaded
  Failed,         // any other failure of the TLS handshake or of the encrypted stream
};

// A TLS failure. Reason() says which; the message is a fixed English text
// with the detail the TLS library gave.
class ENetTlsError : public ENetException {
 public:
  ENetTlsError(TNetTlsFailure reason, std::string message) : ENetException(std::move(message)), FReason(reason) {}
  TNetTlsFailure Reason() const noexcept { return FReason; }

 private:
  TNetTlsFailure FReason;
};

}  // namespace orvella
