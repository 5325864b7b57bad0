// Buffered line and reply reading, sending and stream transfers over one socket.
#include "ftp/NetTCPConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "ftp/NetException.h"

namespace orvella {

namespace {

TNetStack& stack() { return *SharedStack(); }

// One send or receive call moves at most this many bytes.
constexpr int64_t kMaxCallBytes = 1 << 30;
// Plain bytes encrypted at a time, and encrypted bytes taken in at a time:
// a few TLS records each, so that memory stays small and the calls few.
constexpr int64_t kTlsSendBytes = 32 * 1024;
constexpr size_t kTlsReceiveBytes = 64 * 1024;
// Sets a flag for a scope.
struct EagerReceiveScope {
  bool& flag;
  explicit EagerReceiveScope(bool& target) : flag(target) { flag = true; }
  ~EagerReceiveScope() { flag = false; }
};
// The slices of a handshake's wait whose caller looks elsewhere in between (ms).
constexpr int kHandshakeWaitSlice = 50;

}  // namespace

void TNetBuffer::SetSize(int64_t size) { FBytes.resize(FStart + static_cast<size_t>(size)); }

void TNetBuffer::Append(const void* bytes, int64_t count) {
  if (count <= 0) return;
  const char* source = static_cast<const char*>(bytes);
  FBytes.insert(FBytes.end(), source, source + count);
}

void TNetBuffer::Clear() {
  FBytes.clear();
  FStart = 0;
}

void TNetBuffer::RemoveFront(int64_t count) {
  if (count > Size()) throw ENetNotEnoughDataInBuffer();
  if (count == Size()) {
    Clear();
    return;
  }
  FStart += static_cast<size_t>(count);
  // Move the rest to the front only once the consumed part dominates, so that
  // reading many short lines from one receive stays linear.
  if (FStart > FBytes.size() / 2) {
    FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<std::ptrdiff_t>(FStart));
    FStart = 0;
  }
}

TNetTCPConnection::TNetTCPConnection() { ReceiveChunk.SetSize(32768); }

TNetTCPConnection::~TNetTCPConnection() {
  if (Endpoint.IsOpen) Endpoint.ShutSocket(true);
}

void TNetTCPConnection::SetRecvBufferSize(int size) { ReceiveChunk.SetSize(size > 0 ? size : 1); }

void TNetTCPConnection::SetInterceptEnabled(bool enabled) {
  if (enabled && !Intercept) throw ENetInterceptPropIsNil();
  FInterceptEnabled = enabled;
}

void TNetTCPConnection::FireDisconnected() {
  if (OnDisconnected) OnDisconnected(this);
}

void TNetTCPConnection::ClearSession() {
  Tls.reset();
  Endpoint.ClearAddresses(true);
  InputBuffer.Clear();
  PeerClosed = false;
}

std::string TNetTCPConnection::ReceiveAll() {
  TNetMemoryStream stream;
  ReceiveStream(stream, -1, true);
  return stream.Text();
}

void TNetTCPConnection::CheckClosed(bool raise, bool ignoreInput) {
  if (!PeerClosed && Endpoint.IsOpen) return;
  if (Endpoint.IsOpen) DropConnection();
  if (raise && (ignoreInput || InputSize() == 0)) throw ENetConnClosedGracefully();
}

void TNetTCPConnection::PollClosed(bool raise) { FillInput(raise, 1, nullptr, 0, true); }

int TNetTCPConnection::CheckReplyCode(int code, const std::vector<int>& accepted) {
  if (accepted.empty() || (accepted.size() == 1 && accepted[0] == -1)) return code;
  if (std::find(accepted.begin(), accepted.end(), code) != accepted.end()) return code;
  FailReply();
  return code;  // not reached: FailReply always raises
}

bool TNetTCPConnection::IsConnected() {
  CheckClosed(false, false);
  return Endpoint.IsOpen;
}

void TNetTCPConnection::HangUp() { DropConnection(); }

void TNetTCPConnection::DropConnection() { closeEndpoint(false); }

void TNetTCPConnection::ResetConnection() { closeEndpoint(true); }

void TNetTCPConnection::closeEndpoint(bool reset) {
  if (Endpoint.IsOpen) {
    ReportStatus(stDisconnecting, Endpoint.RemoteIP);
    if (!reset && Tls) sendCloseNotify();
    if (reset) Endpoint.ResetSocket(true);
    else Endpoint.ShutSocket(true);
    PeerClosed = true;
    ReportStatus(stDisconnected);
    FireDisconnected();
  }
  if (FInterceptEnabled && Intercept) Intercept->Disconnect();
}

void TNetTCPConnection::EndTlsStream() {
  if (!Tls || !Endpoint.IsOpen) return;
  CheckBrokenOff();
  Tls->Close();
  flushTls();
  Endpoint.ShutSending();
  // What the peer still sends goes through the session, which learns from
  // it (a new session ticket is what the next data connection offers).
  std::vector<char> ignored(16 * 1024);
  bool timedOut = false;
  for (;;) {
    int64_t n;
    try {
      n = receiveDecrypted(ignored.data(), static_cast<int64_t>(ignored.size()), ReadTimeout, timedOut);
    } catch (const ENetTlsError&) {
      break;  // the data is all sent; a stream that breaks now changes nothing
    }
    if (timedOut) {
      CheckBrokenOff();
      RaiseTimeout();
    }
    // An end of data, the peer's close_notify or a failure: the peer is done.
    if (n <= 0) break;
  }
  Tls.reset();
}

void TNetTCPConnection::sendCloseNotify() {
  // Taken out first: a failure while sending must not close through here again.
  const std::unique_ptr<TNetTlsSession> session = std::move(Tls);
  try {
    session->Close();
    const std::string bytes = session->TakeOutgoing();
    for (size_t position = 0; position < bytes.size();) {
      if (!Endpoint.WaitWritable(ReadTimeout)) return;
      const int n = Endpoint.SendBytes(bytes.data() + position, static_cast<int>(bytes.size() - position), kSendNoWait);
      if (n <= 0 && stack().LastErrorCode() != kErrorWouldBlock) return;
      if (n > 0) position += static_cast<size_t>(n);
    }
  } catch (...) {
    // The close goes on without the notice: the peer then sees a plain end.
  }
}

std::string TNetTCPConnection::TakeFromInput(int64_t count) {
  if (count > InputSize()) throw ENetNotEnoughDataInBuffer();
  std::string text(InputBuffer.Data(), static_cast<size_t>(count));
  DropFromInput(count);
  return text;
}

int TNetTCPConnection::ReadReply(const std::vector<int>& accepted) {
  ReplyLines.clear();
  for (;;) {
    TNetReplyParse reply = ParseReply(InputBuffer.Data(), static_cast<size_t>(InputSize()));
    if (reply.Status == TNetReplyParse::rpComplete) {
      DropFromInput(static_cast<int64_t>(reply.Consumed));
      ReplyLines = std::move(reply.Lines);
      ReplyCode = static_cast<int16_t>(reply.Code);
      return CheckReplyCode(ReplyCode, accepted);
    }
    if (reply.Status != TNetReplyParse::rpIncomplete) {
      DropConnection();
      InputBuffer.Clear();
      throw ENetException(reply.Status == TNetReplyParse::rpLineTooLong ? "Reply line too long." : "Reply too long.");
    }
    // A connection found closed raises even with part of a reply buffered.
    CheckClosed(true, true);
    FillInput(true, kWaitForever, nullptr, 0, true);
  }
}

void TNetTCPConnection::FailReply() { throw ENetProtocolReplyError(ReplyCode, LastReplyLine()); }

void TNetTCPConnection::BreakOff() {
  FBrokenOff = true;
  Endpoint.Abort();
}

void TNetTCPConnection::RaiseTimeout() {
  throw ENetReadTimeout(kErrorTimedOut, stack().ErrorText(kErrorTimedOut));
}

void TNetTCPConnection::CheckBrokenOff() {
  if (!FBrokenOff) return;
  if (Endpoint.IsOpen) ResetConnection();
  throw ENetConnectionBrokenOff();
}

int64_t TNetTCPConnection::FillInput(bool raise, int timeout, char* target, int64_t targetSize, bool intoInput) {
  CheckBrokenOff();
  CheckClosed(raise, false);
  if (!IsConnected()) return 0;
  if (!target) {
    target = ReceiveChunk.Data();
    targetSize = ReceiveChunk.Size();
  }
  const bool bounded = timeout == kWaitForever && ReadTimeout != kWaitForever;
  const int wait = bounded ? ReadTimeout : timeout;
  const int size = static_cast<int>(std::min(targetSize, kMaxCallBytes));
  int64_t n = 0;
  bool timedOut = false;
  if (Tls) {
    n = receiveDecrypted(target, size, wait, timedOut);
  } else if (FEagerReceive && receiveArrived(target, size, n)) {
    // Bytes that were there already: no wait needed.
  } else if (!Endpoint.WaitReadable(wait)) {
    timedOut = true;
  } else {
    n = Endpoint.ReceiveBytes(target, size, 0);
  }
  if (timedOut) {
    CheckBrokenOff();
    if (bounded) RaiseTimeout();
    return 0;
  }
  // A receive that BreakOff cut short looks like the peer closing.
  CheckBrokenOff();
  PeerClosed = n == 0;
  if (n != 0) {
    if (stack().CheckResult(static_cast<int>(n), {kErrorShutDown})) {
      n = 0;
      if (Endpoint.IsOpen) DropConnection();
      if (InputSize() == 0) stack().RaiseFailure(kErrorShutDown);
    } else if (ASCIIFilter) {
      for (int64_t i = 0; i < n; ++i) target[i] = static_cast<char>(target[i] & 0x7F);
    }
  }
  if (intoInput) InputBuffer.Append(target, n);
  else AddWork(wkReceive, n);
  if (FInterceptEnabled && Intercept && n > 0) Intercept->Receive(target, n);
  CheckClosed(raise, false);
  return n;
}

bool TNetTCPConnection::receiveArrived(char* target, int size, int64_t& n) {
  const int received = Endpoint.ReceiveBytes(target, size, kReceiveNoWait);
  if (received == -1 && stack().LastErrorCode() == kErrorWouldBlock) return false;
  n = received;
  return true;
}

int64_t TNetTCPConnection::receiveDecrypted(char* target, int64_t size, int wait, bool& timedOut) {
  for (;;) {
    const int64_t n = Tls->Read(target, size);
    // Reading may have queued an answer of the session's own (a key update).
    flushTls();
    if (n > 0) return n;
    // The peer's close_notify ends the stream as an orderly close would.
    if (n < 0) return 0;
    if (!Endpoint.WaitReadable(wait)) {
      timedOut = true;
      return 0;
    }
    const int received = Endpoint.ReceiveBytes(FTlsReceived.data(), static_cast<int>(FTlsReceived.size()), 0);
    CheckBrokenOff();
    if (received <= 0) return received;
    Tls->Feed(FTlsReceived.data(), received);
  }
}

void TNetTCPConnection::flushTls() {
  const std::string bytes = Tls->TakeOutgoing();
  sendRaw(bytes.data(), static_cast<int64_t>(bytes.size()), false);
}

void TNetTCPConnection::waitForHandshake(const std::function<void()>& whileWaiting) {
  if (!whileWaiting) {
    if (Endpoint.WaitReadable(ReadTimeout)) return;
    CheckBrokenOff();
    RaiseTimeout();
  }
  // In slices, so that the caller can look elsewhere in between; the whole
  // wait is still bounded by ReadTimeout.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (Endpoint.WaitReadable(kHandshakeWaitSlice)) return;
    CheckBrokenOff();
    whileWaiting();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ReadTimeout != kWaitForever && waited >= ReadTimeout) RaiseTimeout();
  }
}

void TNetTCPConnection::StartTls(const std::string& hostName, TNetTlsSession* resumeFrom,
                                 const std::function<void()>& whileWaiting) {
  CheckBrokenOff();
  CheckClosed(true, true);
  // Bytes that came before the handshake were not protected; taken as the
  // first of the encrypted stream, they would let a forger speak for the server.
  if (InputSize() > 0)
    throw ENetTlsError(TNetTlsFailure::Failed, "The server sent unencrypted data where encryption begins.");
  std::unique_ptr<TNetTlsSession> session = TNetTlsSession::NewClient(hostName, resumeFrom);
  FTlsReceived.resize(kTlsReceiveBytes);
  for (;;) {
    bool done;
    try {
      done = session->Handshake();
    } catch (const ENetTlsError&) {
      // The alert that tells the peer why, when it can still be sent.
      const std::string alert = session->TakeOutgoing();
      try {
        sendRaw(alert.data(), static_cast<int64_t>(alert.size()), false);
      } catch (...) {
      }
      throw;
    }
    const std::string bytes = session->TakeOutgoing();
    sendRaw(bytes.data(), static_cast<int64_t>(bytes.size()), false);
    if (done) break;
    waitForHandshake(whileWaiting);
    const int received = Endpoint.ReceiveBytes(FTlsReceived.data(), static_cast<int>(FTlsReceived.size()), 0);
    CheckBrokenOff();
    if (received == 0) {
      DropConnection();
      throw ENetTlsError(TNetTlsFailure::Failed, "The server closed the connection during the TLS handshake.");
    }
    if (received < 0) stack().RaiseFailure(stack().LastErrorCode());
    session->Feed(FTlsReceived.data(), received);
  }
  Tls = std::move(session);
}

std::string TNetTCPConnection::ReceiveLine(const std::string& terminator, int timeout) {
  const std::string ending = terminator.empty() ? std::string("\n") : terminator;
  // A whole line of the longest allowed length fits in this window, with the
  // CR that may stand before the default LF: the CR belongs to the line end.
  const int64_t carriageReturn = terminator.empty() ? 1 : 0;
  const int64_t window = kMaxLineLength + carriageReturn + static_cast<int64_t>(ending.size());
  const auto refuseLine = [this] {
    DropConnection();
    InputBuffer.Clear();
    throw ENetException("Reply line too long.");
  };
  LineTimedOut = false;
  size_t position;
  for (;;) {
    const int64_t searched = std::min(InputSize(), window);
    const char* begin = InputBuffer.Data();
    const char* found = std::search(begin, begin + searched, ending.begin(), ending.end());
    position = static_cast<size_t>(found - begin);
    if (found != begin + searched) break;
    if (InputSize() >= window) refuseLine();
    CheckClosed(true, true);
    if (FillInput(true, timeout, nullptr, 0, true) == 0) {
      LineTimedOut = true;
      return std::string();
    }
  }
  std::string line = TakeFromInput(static_cast<int64_t>(position + ending.size()));
  line.resize(position);
  if (terminator.empty() && !line.empty() && line.back() == '\r') line.pop_back();
  // The window let one byte more through for the CR; a bare LF after it does not count.
  if (static_cast<int64_t>(line.size()) > kMaxLineLength) refuseLine();
  return line;
}

void TNetTCPConnection::DropFromInput(int64_t count) {
  InputBuffer.RemoveFront(count);
  AddWork(wkReceive, count);
}

int TNetTCPConnection::SendCommand(const std::string& text, const std::vector<int>& accepted) {
  if (!text.empty()) SendLine(text);
  return ReadReply(accepted);
}

int TNetTCPConnection::SendCommand(const std::string& text, int accepted) {
  return SendCommand(text, std::vector<int>{accepted});
}

void TNetTCPConnection::SendText(const std::string& text) {
  if (!text.empty()) SendBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TNetTCPConnection::SendLine(const std::string& text) {
  // A line break inside would let a name or password smuggle a second command
  // onto a line protocol.
  if (text.find_first_of("\r\n") != std::string::npos) throw ENetException("Line contains a line break.");
  SendText(text + "\r\n");
}

void TNetTCPConnection::SendStream(TNetStream& stream, bool fromStart, bool withLength) {
  sendStreamFrom(stream, fromStart, withLength, true);
}

void TNetTCPConnection::sendStreamFrom(TNetStream& stream, bool fromStart, bool withLength, bool allowDirect) {
  if (fromStart) stream.SetPosition(0);
  // The end is fixed when the transfer starts: exactly the announced bytes go out.
  const int64_t end = stream.Size();
  const int64_t size = end - stream.Position();
  if (withLength) SendInteger(static_cast<int32_t>(size), true);
  StartWork(wkSend, size);
  try {
    if (!allowDirect || !sendFileDirect(stream, end)) sendCopied(stream, end);
  } catch (...) {
    FinishWork(wkSend);
    throw;
  }
  FinishWork(wkSend);
}

void TNetTCPConnection::sendCopied(TNetStream& stream, int64_t end) {
  std::vector<char> chunk(static_cast<size_t>(std::max(SendBufferSize, 1)));
  for (;;) {
    const int64_t n = std::min<int64_t>(end - stream.Position(), static_cast<int64_t>(chunk.size()));
    if (n <= 0) break;
    const int64_t read = stream.Read(chunk.data(), n);
    if (read <= 0) throw ENetNoDataToRead();
    SendBuffer(chunk.data(), read);
  }
}

bool TNetTCPConnection::sendFileDirect(TNetStream& stream, int64_t end) {
  // Only a plain file whose bytes go out as they stand: TLS encrypts them
  // here, and a hook must see them.
  const intptr_t file = stream.SystemFileHandle();
  if (file == -1 || Tls || (FInterceptEnabled && Intercept)) return false;
  const int64_t chunk = std::max(SendBufferSize, 1);
  while (stream.Position() < end) {
    CheckBrokenOff();
    CheckClosed(true, true);
    const int64_t start = stream.Position();
    const int64_t count = std::min(end - start, chunk);
    for (int64_t sent = 0; sent < count;) {
      // As in sendRaw: the wait bounds the send, which takes what fits.
      if (!Endpoint.WaitWritable(ReadTimeout)) {
        CheckBrokenOff();
        RaiseTimeout();
      }
      const int n = Endpoint.SendFileBytes(file, start + sent, static_cast<int>(count - sent), ReadTimeout);
      CheckBrokenOff();
      if (n == -1) {
        const int code = stack().LastErrorCode();
        if (code == kErrorWouldBlock) continue;
        if (code == kErrorOperationNotSupported) {
          // The system cannot send this file by itself: the rest is copied.
          stream.SetPosition(start + sent);
          return false;
        }
        if (code == kErrorTimedOut) RaiseTimeout();
        if (code == kErrorShutDown) DropConnection();
        stack().RaiseFailure(code);
      }
      // The file ended before the size it had when the transfer started (it
      // was cut meanwhile): the peer must never take the rest for missing.
      if (n == 0) throw ENetNoDataToRead();
      AddWork(wkSend, n);
      sent += n;
    }
    stream.SetPosition(start + count);
  }
  return true;
}

int64_t TNetTCPConnection::SendFile(const std::string& fileName, bool allowFastPath) {
  TNetFileStream file(fileName, TNetFileStream::fmOpenRead);
  sendStreamFrom(file, true, false, allowFastPath);
  return file.Size();
}

std::string TNetTCPConnection::LastReplyLine() const {
  return ReplyLines.empty() ? std::string() : ReplyLines.back();
}

std::string TNetTCPConnection::ReceiveNonBlankLine() {
  for (;;) {
    std::string line = TrimText(ReceiveLine());
    if (!line.empty()) return line;
  }
}

void TNetTCPConnection::ReceiveExact(void* target, int64_t count) {
  while (InputSize() < count) {
    CheckClosed(true, true);
    FillInput(true, kWaitForever, nullptr, 0, true);
  }
  std::memcpy(target, InputBuffer.Data(), static_cast<size_t>(count));
  DropFromInput(count);
}

int32_t TNetTCPConnection::ReceiveInteger(bool networkOrder) {
  uint32_t value;
  ReceiveExact(&value, 4);
  if (networkOrder) value = stack().NetToHostLong(value);
  return static_cast<int32_t>(value);
}

void TNetTCPConnection::ReceiveStream(TNetStream& stream, int64_t count, bool untilClosed) {
  if (count == -1 && !untilClosed) count = ReceiveInteger(true);
  if (count >= 0) stream.SetSize(stream.Position() + count);
  StartWork(wkReceive, untilClosed ? 0 : count);
  try {
    // Until closed means until closed: no cap on the byte count, so files past
    // 2 GiB arrive whole.
    int64_t remaining = untilClosed ? std::numeric_limits<int64_t>::max() : count;
    const int64_t buffered = std::min(InputSize(), remaining);
    if (buffered > 0) {
      stream.Write(InputBuffer.Data(), buffered);
      InputBuffer.RemoveFront(buffered);
      remaining -= buffered;
    }
    // Each chunk takes what has arrived and waits only when nothing has: a
    // bulk transfer then needs one receive per chunk, not a wait as well.
    std::vector<char> chunk(static_cast<size_t>(RecvBufferSize()));
    const EagerReceiveScope eager(FEagerReceive);
    while (remaining > 0 && IsConnected()) {
      const int64_t size = std::min(remaining, static_cast<int64_t>(chunk.size()));
      const int64_t n = FillInput(!untilClosed, kWaitForever, chunk.data(), size, false);
      if (n > 0) stream.Write(chunk.data(), n);
      remaining -= n;
    }
  } catch (...) {
    FinishWork(wkReceive);
    throw;
  }
  FinishWork(wkReceive);
  if (stream.Size() > stream.Position()) stream.SetSize(stream.Position());
}

std::string TNetTCPConnection::TakeInput() {
  if (!IsConnected()) return std::string();
  FillInput(false, kWaitForever, nullptr, 0, true);
  return TakeFromInput(InputSize());
}

void TNetTCPConnection::SendBuffer(const void* bytes, int64_t count, bool) {
  if (count <= 0 || !bytes) return;
  CheckBrokenOff();
  CheckClosed(true, true);
  const char* data = static_cast<const char*>(bytes);
  if (FInterceptEnabled && Intercept) Intercept->Send(data, count);
  if (!Tls) {
    sendRaw(data, count, true);
    return;
  }
  for (int64_t position = 0; position < count;) {
    const int64_t n = std::min(count - position, kTlsSendBytes);
    Tls->Write(data + position, n);
    flushTls();
    AddWork(wkSend, n);
    position += n;
  }
}

void TNetTCPConnection::sendRaw(const char* data, int64_t count, bool countWork) {
  int64_t position = 0;
  while (position < count) {
    // The wait is what bounds a send: the send itself takes what fits.
    if (!Endpoint.WaitWritable(ReadTimeout)) {
      CheckBrokenOff();
      RaiseTimeout();
    }
    const int n = Endpoint.SendBytes(data + position, static_cast<int>(std::min(count - position, kMaxCallBytes)),
                                     kSendNoWait);
    CheckBrokenOff();
    if (n == -1) {
      const int code = stack().LastErrorCode();
      if (code == kErrorWouldBlock) continue;
      if (code == kErrorShutDown) DropConnection();
      stack().RaiseFailure(code);
    }
    PeerClosed = n == 0;
    CheckClosed(true, false);
    if (countWork) AddWork(wkSend, n);
    position += n;
  }
}

void TNetTCPConnection::SendInteger(int32_t value, bool networkOrder) {
  uint32_t raw = static_cast<uint32_t>(value);
  if (networkOrder) raw = stack().HostToNetLong(raw);
  SendBuffer(&raw, 4);
}

}  // namespace orvella
