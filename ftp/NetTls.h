// A client's TLS session over a byte stream that this object never touches:
// the connection feeds it the bytes that arrive from the peer and sends the
// bytes it produces, so the same connection code (waits, timeouts, break-off)
// serves plain and encrypted traffic, and each platform's TLS library is used
// the same way (OpenSSL on Linux, the system's Schannel on Windows).
//
// The peer's certificate is checked against the system's trust store (on
// Linux, SSL_CERT_FILE names another) and against the host name given; a
// dotted address is checked against the certificate's IP addresses.
//
// Threading: a session is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvella {

class TNetTlsSession {
 public:
  virtual ~TNetTlsSession() = default;

  // A client session for hostName. With resumeFrom (a session whose
  // handshake is done), the new one offers to resume that session, as FTP
  // servers ask of data connections. Raises ENetTlsError (Unavailable) when
  // the TLS library cannot be used.
  static std::unique_ptr<TNetTlsSession> NewClient(const std::string& hostName, TNetTlsSession* resumeFrom);

  // Advances the handshake: true once it is done. False means the session
  // waits for more bytes from the peer (Feed), after sending what
  // TakeOutgoing holds. Raises ENetTlsError (with its reason when the
  // certificate was refused).
  virtual bool Handshake() = 0;
  // Bytes that arrived from the peer.
  virtual void Feed(const char* bytes, int64_t count) = 0;
  // Bytes to send to the peer (moved out; empty when none).
  virtual std::string TakeOutgoing() = 0;
  // Decrypted bytes into target: the count (> 0); 0 when more input is
  // needed; -1 when the peer ended the stream (close_notify). Raises
  // ENetTlsError for a damaged or forged stream.
  virtual int64_t Read(char* target, int64_t size) = 0;
  // Encrypts bytes; the result waits in TakeOutgoing.
  virtual void Write(const char* bytes, int64_t count) = 0;
  // Queues the notice that this side ends the stream (close_notify).
  virtual void Close() = 0;
};

}  // namespace orvella
