// The FTP control session and its data transfers.
#include "ftp/NetFTP.h"

#include <algorithm>

#include "ftp/NetException.h"
#include "ftp/NetFTPReplies.h"
#include "platform/Files.h"

namespace orvella {

namespace {

bool fileExists(const std::string& name) {
  const std::optional<FoundFile> found = SystemFileSystem().Find(name);
  return found && (found->Attributes & faDirectory) == 0;
}

}  // namespace

TNetFTP::TNetFTP() { Port = 21; }

TNetFTP::~TNetFTP() = default;

void TNetFTP::TransferType(TNetFTPTransferType value) {
  if (value == FTransferType || DataChannel) return;
  FTransferType = value;
  if (IsConnected()) SendTransferType();
}

void TNetFTP::OpenSession(bool login) {
  try {
    OpenConnection();
    ReadReply({220});
    if (UseTls) startControlTls();
    if (login) {
      if (SendCommand("user " + User, {230, 331}) == 331) SendCommand("pass " + Password, 230);
      SendTransferType();
      if (SendCommand("syst", {200, 215, 500}) == 500) SystemDescription = "Unknown";
      else SystemDescription = SystemTextOf(LastReplyLine());
    }
  } catch (...) {
    HangUp();
    throw;
  }
}

void TNetFTP::startControlTls() {
  try {
    SendCommand("AUTH TLS", 234);
  } catch (const ENetProtocolReplyError& refusal) {
    throw ENetTlsError(TNetTlsFailure::NotOffered, std::string("The server does not offer TLS (") + refusal.what() + ").");
  }
  StartTls(Host);
  SendCommand("PBSZ 0", 200);
  try {
    SendCommand("PROT P", 200);
  } catch (const ENetProtocolReplyError& refusal) {
    throw ENetTlsError(TNetTlsFailure::NotOffered,
                       std::string("The server does not protect data connections (") + refusal.what() + ").");
  }
}

void TNetFTP::startDataTls(TNetTCPConnection& channel, const std::vector<int>* preliminary) {
  // A server may answer the transfer's command before it takes up the
  // handshake, or instead of it: a refusal ends the transfer at once, and
  // an acceptance is not read a second time.
  const auto readAnswer = [this, preliminary] {
    if (InputSize() == 0 && !Endpoint.WaitReadable(0)) return;
    readPreliminaryReply(*preliminary);
    FPreliminaryRead = true;
  };
  try {
    if (preliminary) channel.StartTls(Host, Tls.get(), readAnswer);
    else channel.StartTls(Host, Tls.get());
  } catch (const ENetTlsError& error) {
    if (error.Reason() == TNetTlsFailure::Failed) {
      if (preliminary && !FPreliminaryRead) raiseRefusalOfCommand();
      throw;
    }
    // A data connection whose certificate is refused may be a forger's: the
    // session ends, so that no command of this one goes out after it.
    try {
      HangUp();
    } catch (...) {
    }
    throw;
  } catch (const ENetSocketError&) {
    if (preliminary && !FPreliminaryRead) raiseRefusalOfCommand();
    throw;
  } catch (const ENetConnClosedGracefully&) {
    if (preliminary && !FPreliminaryRead) raiseRefusalOfCommand();
    throw;
  }
}

void TNetFTP::ChangeDirectory(const std::string& directory) { SendCommand("CWD " + directory, 250); }

int64_t TNetFTP::FileSize(const std::string& remotePath) {
  if (SendCommand("SIZE " + remotePath) != 213) return -1;
  return ParseSizeReply(LastReplyLine());
}

void TNetFTP::Delete(const std::string& remotePath) { SendCommand("DELE " + remotePath, 250); }

void TNetFTP::SendTransferType() { SendCommand(std::string("type ") + (FTransferType == ftBinary ? "I" : "A"), 200); }

void TNetFTP::AbortTransfer() {
  if (IsConnected()) SendLine("ABOR");
  DropDataChannel();
}

void TNetFTP::DropDataChannel() {
  // An aborted transfer did not finish: a reset, not an end of data.
  if (DataChannel) DataChannel->ResetConnection();
}

void TNetFTP::DownloadFile(const std::string& remotePath, const std::string& localFileName, bool mayOverwrite) {
  if (!mayOverwrite && fileExists(localFileName)) throw ENetFTPFileAlreadyExists();
  TNetFileStream file(localFileName, TNetFileStream::fmCreate, *LocalFiles);
  DownloadStream(remotePath, file);
  // Before returning: a caller that replaces its program file with this one
  // must learn of a late write error first.
  file.Close();
}

void TNetFTP::DownloadStream(const std::string& remotePath, TNetStream& stream) {
  ReceiveData("retr " + remotePath, stream);
}

void TNetFTP::UploadFile(const std::string& localFileName, const std::string& remoteName, bool append) {
  TNetFileStream file(localFileName, TNetFileStream::fmOpenRead, *LocalFiles);
  UploadStream(file, remoteName, append);
}

void TNetFTP::UploadStream(TNetStream& stream, const std::string& remoteName, bool append) {
  std::string commandLine;
  if (remoteName.empty()) commandLine = "STOU ";
  else if (append) commandLine = "APPE " + remoteName;
  else commandLine = "STOR " + remoteName;
  SendData(commandLine, stream);
}

void TNetFTP::RequestPassive(std::string& host, int& port) {
  SendCommand("PASV", 227);
  const TNetPassiveAddress address = ParsePassiveReply(LastReplyLine());
  host = address.Host;
  port = address.Port;
}

std::string TNetFTP::CurrentDirectory() {
  SendCommand("PWD", 257);
  std::string directory;
  if (!ParseDirectoryReply(LastReplyLine(), directory)) FailWithReplyText<ENetException>();
  return directory;
}

void TNetFTP::ReceiveData(const std::string& commandLine, TNetStream& stream) {
  transfer(Direction::receive, commandLine, stream);
}

void TNetFTP::SendData(const std::string& commandLine, TNetStream& stream) {
  transfer(Direction::send, commandLine, stream);
}

void TNetFTP::ShareWorkEvents() {
  DataChannel->OnWork = OnWork;
  DataChannel->OnWorkBegin = OnWorkBegin;
  DataChannel->OnWorkEnd = OnWorkEnd;
}

void TNetFTP::SendPortCommand(const TNetSocketHandle& listener) {
  std::string address = listener.IP;
  for (char& c : address)
    if (c == '.') c = ',';
  SendCommand("PORT " + address + "," + std::to_string((listener.Port >> 8) & 0xFF) + "," +
                  std::to_string(listener.Port & 0xFF),
              200);
}

// Marks the span of a transfer, in which BreakOffTransfer breaks off only
// the data connection.
struct TransferScope {
  TNetFTP& client;
  explicit TransferScope(TNetFTP& owner) : client(owner) { client.markTransfer(true); }
  ~TransferScope() { client.markTransfer(false); }
};

void TNetFTP::transfer(Direction direction, const std::string& commandLine, TNetStream& stream) {
  FCommandSent = false;
  FCommandRefused = false;
  FUnderWay = false;
  TransferScope scope(*this);
  try {
    if (Passive) transferPassive(direction, commandLine, stream);
    else transferActive(direction, commandLine, stream);
  } catch (...) {
    // The server accepted the transfer and may hold a half-written file and
    // a transfer it still believes in: tell it, while it answers, that the
    // transfer is off. A command it refused needs no ABOR.
    if (FUnderWay) abortOnControl();
    throw;
  }
  readClosingReply();
}

void TNetFTP::markTransfer(bool running) {
  std::lock_guard<std::mutex> guard(FChannelLock);
  FInTransfer = running;
  // A break-off of one transfer ends with it.
  FTransferBreakingOff = false;
}

int TNetFTP::SendCommand(const std::string& text, const std::vector<int>& accepted) {
  if (!text.empty()) SendLine(text);
  if (!FStrayReplies) return ReadReply(accepted);
  // Replies of a transfer that ended badly (a 226 after its 426, the answers
  // to ABOR) may stand before this command's own: they are passed over, a
  // few at most, so that a server cannot keep the client reading.
  FStrayReplies = false;
  int code = ReadReply();
  for (int skipped = 0; skipped < kMaxStrayReplies && isStrayReply(code); ++skipped) code = ReadReply();
  return CheckReplyCode(code, accepted);
}

bool TNetFTP::isStrayReply(int code) { return code == 225 || code == 226 || code == 425 || code == 426; }

void TNetFTP::abortOnControl() {
  if (BrokenOff() || !IsConnected()) return;
  const int readTimeout = ReadTimeout;
  ReadTimeout = ReadTimeout == kWaitForever ? kAbortReplyBound : std::min(ReadTimeout, kAbortReplyBound);
  FStrayReplies = true;
  try {
    SendLine("ABOR");
    // The aborted transfer's 426 may come first; the answer to ABOR follows
    // it. Whatever else is still on its way is passed over by the next
    // command (FStrayReplies).
    for (int read = 0; read < kMaxStrayReplies && ReadReply() == 426; ++read) {
    }
  } catch (...) {
    // A control connection that does not answer in time cannot be trusted
    // with another command.
    try {
      HangUp();
    } catch (...) {
    }
  }
  ReadTimeout = readTimeout;
}

// Leaves DataChannel unset when a transfer ends, however it ends. Declared
// after the channel's owner, so it runs before the channel is freed.
struct DataChannelScope {
  TNetFTP& client;
  DataChannelScope(TNetFTP& owner, TNetTCPConnection* channel) : client(owner) { client.attachDataChannel(channel); }
  ~DataChannelScope() { client.attachDataChannel(nullptr); }
};

void TNetFTP::attachDataChannel(TNetTCPConnection* channel) {
  std::lock_guard<std::mutex> guard(FChannelLock);
  DataChannel = channel;
  // A break-off that came before the channel existed still reaches it.
  if (channel && (FBreakingOff || FTransferBreakingOff)) channel->BreakOff();
}

void TNetFTP::BreakOffTransfer() {
  {
    std::lock_guard<std::mutex> guard(FChannelLock);
    if (FInTransfer) {
      FTransferBreakingOff = true;
      if (DataChannel) DataChannel->BreakOff();
      return;
    }
  }
  BreakOff();
}

void TNetFTP::BreakOff() {
  // The data connection first: a server that sees the control connection go
  // may reset the data connection, and the transfer must fail as broken off,
  // not as reset.
  {
    std::lock_guard<std::mutex> guard(FChannelLock);
    FBreakingOff = true;
    if (DataChannel) DataChannel->BreakOff();
  }
  TNetTCPClient::BreakOff();
}

void TNetFTP::transferPassive(Direction direction, const std::string& commandLine, TNetStream& stream) {
  std::string announcedHost;
  int port = 0;
  RequestPassive(announcedHost, port);
  SendLine(commandLine);
  FCommandSent = true;
  auto channel = std::make_unique<TNetTCPClient>();
  DataChannelScope scope(*this, channel.get());
  channel->SocksInfo = SocksInfo;
  channel->ReadTimeout = ReadTimeout;
  ShareWorkEvents();
  // The announced host is not trusted: a hostile server could otherwise make
  // the client connect (and send the user's file) to any host it names.
  channel->Host = Endpoint.RemoteIP;
  channel->Port = port;
  try {
    channel->OpenConnection();
  } catch (const ENetSocketError&) {
    // Not after a break-off (ENetConnectionBrokenOff): that goes on at once.
    raiseRefusalOfCommand();
    throw;
  }
  const std::vector<int> preliminary =
      direction == Direction::receive ? std::vector<int>{125, 150} : std::vector<int>{110, 125, 150};
  moveData(*channel, direction, stream, &preliminary, false);
}

void TNetFTP::transferActive(Direction direction, const std::string& commandLine, TNetStream& stream) {
  auto channel = std::make_unique<TNetSimpleServer>();
  DataChannelScope scope(*this, channel.get());
  channel->ReadTimeout = ReadTimeout;
  ShareWorkEvents();
  channel->BoundIP = Endpoint.IP;
  channel->AcceptFrom = Endpoint.RemoteIP;
  channel->BoundPort = 0;
  channel->BeginListen();
  SendPortCommand(channel->Listener);
  SendLine(commandLine);
  FCommandSent = true;
  readPreliminaryReply({125, 150});
  channel->Listen();
  moveData(*channel, direction, stream, nullptr, true);
}

void TNetFTP::moveData(TNetTCPConnection& channel, Direction direction, TNetStream& stream,
                       const std::vector<int>* preliminary, bool fromStart) {
  try {
    // Before any byte of the file: the data connection is trusted first.
    FPreliminaryRead = false;
    if (Tls) startDataTls(channel, preliminary);
    if (preliminary && !FPreliminaryRead) readPreliminaryReply(*preliminary);
    FUnderWay = true;
    if (direction == Direction::receive) {
      channel.ReceiveStream(stream, -1, true);
    } else {
      try {
        channel.SendStream(stream, fromStart, false);
      } catch (const ENetSocketError& error) {
        // The data socket was closed under the transfer (an abort from
        // elsewhere); the closing reply tells how the server took it.
        if (error.SocketCode() != kErrorNotSocket) throw;
      }
      // An encrypted upload ends its stream in order before the close.
      channel.EndTlsStream();
    }
  } catch (...) {
    // In stream mode an orderly close means "end of file": a transfer that
    // did not finish must never end that way.
    channel.ResetConnection();
    throw;
  }
  // For an upload, closing the data connection is the end-of-data signal.
  channel.HangUp();
}

void TNetFTP::readPreliminaryReply(const std::vector<int>& accepted) {
  try {
    ReadReply(accepted);
  } catch (const ENetProtocolReplyError&) {
    FCommandRefused = true;
    throw;
  }
}

void TNetFTP::raiseRefusalOfCommand() {
  if (BrokenOff() || !IsConnected()) return;
  // The command went out before the data connection, so a server that
  // refuses it (no such file, no permission) has answered already or is
  // about to, and may have closed its passive listener with the refusal: its
  // reply says what went wrong, the failed connect does not. A server that
  // stays silent leaves the connect's own error.
  const int readTimeout = ReadTimeout;
  ReadTimeout = ReadTimeout == kWaitForever ? kRefusalReplyBound : std::min(ReadTimeout, kRefusalReplyBound);
  int code = 0;
  try {
    code = ReadReply();
  } catch (const ENetException&) {
    // No answer in time, or a control connection that fails here and so
    // fails the next command as well: the connect's error is the story.
  }
  ReadTimeout = readTimeout;
  if (code >= 400) {
    FCommandRefused = true;
    FailReply();
  }
  // A preliminary 1xx: the server accepted the command and waits for a data
  // connection that did not come; the transfer fails with the connect's
  // error and is aborted on the control connection.
  if (code >= 100 && code < 200) FUnderWay = true;
}

void TNetFTP::readClosingReply() {
  // A 426 is the server's word that the transfer was aborted: it fails,
  // whatever comes after it. A 226 that some servers still send then is
  // passed over by the next command.
  if (ReadReply({225, 226, 250, 426}) == 426) {
    FStrayReplies = true;
    FailReply();
  }
}

}  // namespace orvella
