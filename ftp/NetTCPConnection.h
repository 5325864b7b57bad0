// One TCP connection over a TNetSocketHandle: an input buffer, line reading,
// numbered replies of a line protocol ("220 ready", "230-..." multi-line),
// sending of text, bytes and streams, receiving into streams, and the rules by
// which a closed connection is noticed.
//
// A connection is closed (new, or after HangUp / DropConnection) or open
// (after TNetTCPClient::OpenConnection). A receive or send that finds the peer
// gone closes this side; the operation then raises ENetConnClosedGracefully,
// except that bytes received before the close can still be read.
//
// A wait for the peer is bounded by ReadTimeout: a connection on which nothing
// arrives, or nothing can be sent, for that long fails with ENetReadTimeout.
//
// Threading: a connection is used by one thread at a time; its events run on
// that thread. The one exception is BreakOff, which any thread may call while
// the owner is blocked in an operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ftp/NetComponent.h"
#include "ftp/NetGlobal.h"
#include "ftp/NetReply.h"
#include "ftp/NetSocketHandle.h"
#include "ftp/NetTls.h"
#include "platform/Exceptions.h"

namespace orvella {

// A growable block of bytes with a size, consumed from the front.
class TNetBuffer {
 public:
  int64_t Size() const { return static_cast<int64_t>(FBytes.size() - FStart); }
  const char* Data() const { return FBytes.data() + FStart; }
  char* Data() { return FBytes.data() + FStart; }
  void SetSize(int64_t size);
  void Append(const void* bytes, int64_t count);
  void Clear();
  // Drops count bytes from the front. Raises ENetNotEnoughDataInBuffer when
  // fewer are held.
  void RemoveFront(int64_t count);

 private:
  std::vector<char> FBytes;
  size_t FStart = 0;
};

// An optional hook that sees a connection's traffic. The program never sets
// one; it exists for diagnostics.
class TNetConnectionIntercept {
 public:
  virtual ~TNetConnectionIntercept() = default;
  virtual void Connect(TNetSocketHandle& /*endpoint*/) {}
  virtual void Disconnect() {}
  virtual void Receive(char* /*bytes*/, int64_t /*count*/) {}
  virtual void Send(const char* /*bytes*/, int64_t /*count*/) {}
};

// The default bound of every wait for the peer, in milliseconds.
constexpr int kDefaultReadTimeout = 120000;

class TNetTCPConnection : public TNetComponent {
 public:
  TNetTCPConnection();
  // Closes an open socket without status events and without OnDisconnected.
  ~TNetTCPConnection() override;

  // When true, received bytes have their top bit cleared.
  bool ASCIIFilter = false;
  TNetSocketHandle Endpoint;
  TNetBuffer InputBuffer;  // received bytes not yet consumed
  bool PeerClosed = false;
  std::vector<std::string> ReplyLines;  // the trimmed lines of the last reply
  TNetConnectionIntercept* Intercept = nullptr;
  TNetNotifyEvent OnDisconnected;
  bool LineTimedOut = false;  // the last ReceiveLine ended without a line
  TNetBuffer ReceiveChunk;
  int16_t ReplyCode = 0;      // the code of the last reply
  int SendBufferSize = 32768;  // chunk size of SendStream
  // How long a receive or send waits for the peer, in milliseconds
  // (kWaitForever: without limit). An FTP transfer hands it on to its data
  // connection.
  int ReadTimeout = kDefaultReadTimeout;
  // The connection's TLS session once StartTls succeeded: from then on every
  // byte sent or received goes through it. A new connection starts without.
  std::unique_ptr<TNetTlsSession> Tls;

  // The chunk size of every receive (default 32768).
  int RecvBufferSize() const { return static_cast<int>(ReceiveChunk.Size()); }
  void SetRecvBufferSize(int size);

  bool InterceptEnabled() const { return FInterceptEnabled; }
  // Raises ENetInterceptPropIsNil when set true without an Intercept.
  void SetInterceptEnabled(bool enabled);

  virtual void FireDisconnected();
  // Forgets the socket, addresses, buffered input and the closed state.
  virtual void ClearSession();
  // Everything until the peer closes, as text.
  virtual std::string ReceiveAll();
  // Notices a closed connection (PeerClosed set or the socket not open): closes
  // this side; with raise, raises ENetConnClosedGracefully unless buffered
  // input remains (ignoreInput: raise even then).
  virtual void CheckClosed(bool raise, bool ignoreInput);
  // One receive with a 1 ms wait.
  virtual void PollClosed(bool raise);
  // Returns code when it is one of accepted (or accepted is empty or {-1}),
  // otherwise raises ENetProtocolReplyError for the last reply.
  virtual int CheckReplyCode(int code, const std::vector<int>& accepted);
  // Never touches the network: true until a receive or send found the
  // connection closed, or until HangUp.
  virtual bool IsConnected();
  bool Connected() { return IsConnected(); }
  // Closes the connection at once (status events, OnDisconnected). No
  // protocol command is sent. Buffered input stays readable. Harmless on a
  // closed connection.
  virtual void HangUp();
  virtual void DropConnection();
  // Closes the connection at once with a reset instead of an end of data
  // (status events, OnDisconnected): for a connection whose work did not
  // finish, so that the peer never takes what it received for the whole.
  // Harmless on a closed connection.
  virtual void ResetConnection();
  // The first count buffered bytes as text, counted as received work.
  // Raises ENetNotEnoughDataInBuffer.
  virtual std::string TakeFromInput(int64_t count);
  // Reads one reply (all its lines) and returns its code: the three digits,
  // 1 for "+OK", 0 for "-ERR" or a line without digits. Raises
  // ENetProtocolReplyError (ReplyNumber = the code, message = the last line)
  // when the code is not accepted; an empty list or {-1} accepts any code.
  // A line over kMaxLineLength raises ENetException "Reply line too long.",
  // a reply over kMaxReplyBytes "Reply too long." (NetReply.h); both drop the
  // connection.
  virtual int ReadReply(const std::vector<int>& accepted = {});
  [[noreturn]] virtual void FailReply();
  // Raises an exception of class E (of the family of the class library's
  // base exception, with a constructor from a message text) whose message is
  // LastReplyLine().
  template <class E>
  [[noreturn]] void FailWithReplyText() {
    static_assert(std::is_base_of_v<Exception, E>, "an exception class of the class library");
    throw E(LastReplyLine());
  }
  // One receive (waiting up to timeout ms, kWaitForever for ReadTimeout) into
  // target, or into ReceiveChunk when target is nullptr; with intoInput the
  // bytes are appended to InputBuffer, otherwise they are counted as received
  // work. Returns the count, 0 on timeout or when the peer closed. A timeout
  // of kWaitForever stands for ReadTimeout, and running out of that raises
  // ENetReadTimeout.
  virtual int64_t FillInput(bool raise, int timeout, char* target, int64_t targetSize, bool intoInput);
  // The next line without its terminator (LF by default, a CR before it is
  // dropped too). On timeout LineTimedOut is set and "" returned. Raises
  // ENetConnClosedGracefully when the connection closes before a whole line,
  // and ENetException "Reply line too long." (dropping the connection) for a
  // line of more than kMaxLineLength bytes (its CR LF or LF not counted).
  virtual std::string ReceiveLine(const std::string& terminator = std::string(), int timeout = kWaitForever);
  virtual void DropFromInput(int64_t count);
  // Sends text + CR LF (unless text is empty), then reads the reply as
  // ReadReply does.
  virtual int SendCommand(const std::string& text, const std::vector<int>& accepted);
  int SendCommand(const std::string& text, int accepted = -1);
  virtual void SendText(const std::string& text);
  // Sends text + CR LF. Text holding CR or LF raises ENetException ("Line
  // contains a line break.") and nothing is sent.
  virtual void SendLine(const std::string& text);
  // Sends the stream from its start (or its position) to its end in chunks of
  // SendBufferSize, optionally after a 4-byte length in network order. One work
  // span (wkSend) covers it. Raises ENetNoDataToRead when the stream ends early.
  // A plain file (TNetStream::SystemFileHandle) on a connection without TLS
  // and without an enabled hook is sent by the system straight from the file
  // (TNetStack::SockSendFile), chunk by chunk with the same waits, work
  // events and break-off as the copying path, which every other stream, and
  // a system that cannot, takes.
  virtual void SendStream(TNetStream& stream, bool fromStart = true, bool withLength = false);
  // Encrypts the open connection as a TLS client (NetTls.h), checking the
  // peer's certificate against hostName; with resumeFrom, offers to resume
  // that session. Each wait for the peer is bounded by ReadTimeout. Raises
  // ENetTlsError, also when unencrypted bytes from the peer are still
  // buffered (they would otherwise pass for protected ones), and the
  // connection's usual errors; the connection is then unencrypted still
  // and must be closed. With whileWaiting, each wait for the peer is cut into
  // short slices and whileWaiting runs between them (an exception it raises
  // ends the handshake).
  void StartTls(const std::string& hostName, TNetTlsSession* resumeFrom = nullptr,
                const std::function<void()>& whileWaiting = {});
  // Ends the encrypted stream so that the peer knows every byte arrived:
  // close_notify and an end of data, then whatever the peer still sends
  // (session tickets, its own close_notify) is read and dropped until it
  // closes, so that closing this side never resets a connection whose data
  // the peer has not read yet. Each wait is bounded by ReadTimeout
  // (ENetReadTimeout). Nothing without TLS; HangUp follows.
  void EndTlsStream();
  // Sends a local file as SendStream does; without allowFastPath its bytes
  // are read and sent by this program in every case. Returns its size.
  // Raises EFOpenError.
  virtual int64_t SendFile(const std::string& fileName, bool allowFastPath = true);

  // Breaks the connection off from any thread: stops its socket (and, in
  // derived classes, the sockets of a running transfer), so that an
  // operation blocked in another thread ends promptly, a connect too, also
  // one that has not started yet, and every operation on it raises
  // ENetConnectionBrokenOff from then on (the owner still frees the object
  // as usual). The peer sees a reset, never an end of data. Idempotent;
  // harmless on a closed connection.
  // REQUIRES: the object is not being destroyed while the call runs.
  virtual void BreakOff();
  bool BrokenOff() const { return FBrokenOff.load(); }

  int64_t InputSize() const { return InputBuffer.Size(); }
  std::string LastReplyLine() const;
  // The next line that is not blank, trimmed.
  std::string ReceiveNonBlankLine();
  void ReceiveExact(void* target, int64_t count);
  int32_t ReceiveInteger(bool networkOrder = true);
  // Receives count bytes into the stream at its position (count -1: a 4-byte
  // length prefix first), or with untilClosed everything until the peer closes
  // the connection, which is then closed here without an exception. One work
  // span (wkReceive) covers it; OnWorkEnd comes before this returns, also on
  // failure. The stream is cut at its final position. The bytes are
  // received in chunks of RecvBufferSize, each taking what has arrived; only
  // when nothing has does it wait (bounded by ReadTimeout as every wait), so
  // memory stays one chunk whatever the size.
  void ReceiveStream(TNetStream& stream, int64_t count = -1, bool untilClosed = false);
  std::string TakeInput();
  // Sends every byte at once (now changes nothing). Raises
  // ENetConnClosedGracefully or ENetSocketError, and ENetReadTimeout when the
  // peer takes no byte for ReadTimeout.
  void SendBuffer(const void* bytes, int64_t count, bool now = true);
  void SendInteger(int32_t value, bool networkOrder = true);

 protected:
  [[noreturn]] void RaiseTimeout();
  // Raises ENetConnectionBrokenOff, closing this side first, once BreakOff ran.
  void CheckBrokenOff();

 private:
  // DropConnection (an end of data) or ResetConnection (a reset).
  void closeEndpoint(bool reset);
  void sendStreamFrom(TNetStream& stream, bool fromStart, bool withLength, bool allowDirect);
  // Reads the stream up to end in chunks and sends each.
  void sendCopied(TNetStream& stream, int64_t end);
  // Lets the system send the stream's file up to end; false when the stream
  // or the connection does not allow it, or the system cannot (the stream's
  // position then tells how far it got).
  bool sendFileDirect(TNetStream& stream, int64_t end);
  // Sends bytes as they stand (ciphertext once TLS runs); with countWork
  // they count as sent work.
  void sendRaw(const char* data, int64_t count, bool countWork);
  // One receive through the TLS session: decrypted bytes; 0 when the peer
  // closed the connection or ended the stream, or when nothing came within
  // wait ms (timedOut set); or the platform's failure result (-1).
  int64_t receiveDecrypted(char* target, int64_t size, int wait, bool& timedOut);
  // One receive of what has arrived, without waiting: false when nothing
  // has, otherwise true with the receive's result in n.
  bool receiveArrived(char* target, int size, int64_t& n);
  // Sends what the TLS session has queued.
  void flushTls();
  // Waits until handshake bytes can be read (see StartTls).
  void waitForHandshake(const std::function<void()>& whileWaiting);
  // Ends the TLS stream with close_notify (which marks a complete end of
  // data) and leaves the connection without its session; failures are
  // passed over.
  void sendCloseNotify();

  bool FInterceptEnabled = false;
  // FillInput receives first and waits only when nothing has arrived (while
  // a stream is received).
  bool FEagerReceive = false;
  std::atomic<bool> FBrokenOff{false};
  std::vector<char> FTlsReceived;  // encrypted bytes of one receive
};

}  // namespace orvella
