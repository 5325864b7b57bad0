// The FTP control session and its data transfers.
#include "ftp/NetFTP.h"

#include "ftp/NetException.h"
#include "ftp/NetFTPReplies.h"
#include "platform/Files.h"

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
  if (DataChannel) DataChannel->DropConnection();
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

void TNetFTP::transfer(Direction direction, const std::string& commandLine, TNetStream& stream) {
  if (Passive) transferPassive(direction, commandLine, stream);
  else transferActive(direction, commandLine, stream);
  readClosingReply();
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
  if (channel && FBreakingOff) channel->BreakOff();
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
  auto channel = std::make_unique<TNetTCPClient>();
  DataChannelScope scope(*this, channel.get());
  channel->SocksInfo = SocksInfo;
  channel->ReadTimeout = ReadTimeout;
  ShareWorkEvents();
  // The announced host is not trusted: a hostile server could otherwise make
  // the client connect (and send the user's file) to any host it names.
  channel->Host = Endpoint.RemoteIP;
  channel->Port = port;
  channel->OpenConnection();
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
  SendCommand(commandLine, {125, 150});
  channel->Listen();
  moveData(*channel, direction, stream, nullptr, true);
}

void TNetFTP::moveData(TNetTCPConnection& channel, Direction direction, TNetStream& stream,
                       const std::vector<int>* preliminary, bool fromStart) {
  try {
    if (preliminary) ReadReply(*preliminary);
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
    }
  } catch (...) {
    channel.HangUp();
    throw;
  }
  // For an upload, closing the data connection is the end-of-data signal.
  channel.HangUp();
}

void TNetFTP::readClosingReply() {
  if (ReadReply({225, 226, 250, 426}) == 426) readReplyAfterAbort();
}

void TNetFTP::readReplyAfterAbort() {
  // Some servers follow 426 with 226; others send 426 alone when they broke a
  // transfer off. Waiting for a 226 that never comes would hold the thread for
  // good, so ask with NOOP: replies come in order, and a 226 still on its way
  // arrives before the NOOP's answer.
  // Blank lines are no reply: a 426 followed by an empty line must still ask.
  const bool replyBuffered = HasNonBlankLine(InputBuffer.Data(), static_cast<size_t>(InputSize()));
  if (replyBuffered || !IsConnected()) {
    ReadReply({226});
    return;
  }
  const std::vector<std::string> abortLines = ReplyLines;
  SendLine("NOOP");
  if (ReadReply() == 226) {
    ReadReply();  // the NOOP's answer
    return;
  }
  // That was the NOOP's answer (whatever its code): the transfer was aborted
  // for good, and the 426 is what the caller needs to see.
  ReplyLines = abortLines;
  ReplyCode = 426;
  FailReply();
}
