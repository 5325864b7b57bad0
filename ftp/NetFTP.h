// The FTP client: a control session (greeting, login, transfer type, system
// query, change of directory) and passive or active data transfers.
//
// Typical use, as the program does it:
//
//   TNetFTP ftp;
//   ftp.Host = "ftp.example.org";   // a name or a dotted address
//   ftp.Port = 2121;                 // 21 unless set
//   ftp.User = "name";               // also reachable as ftp.Username
//   ftp.Password = "secret";
//   ftp.Passive = true;
//   ftp.UseTls = true;               // encrypted control and data, or nothing
//   ftp.OnWorkEnd = [](TNetComponent* sender, TWorkMode mode) { ... };
//   ftp.OpenSession();                       // user, pass, type I, syst
//   if (!ftp.Connected()) ...                // same as IsConnected()
//   ftp.ChangeDirectory("incoming");         // "CWD incoming", 250 only
//   ftp.TransferType(ftBinary);              // sends nothing when unchanged
//   ftp.DownloadFile("file.bin", "file.bin", true);
//   ftp.UploadFile("local.zip", "remote.zip", /*append=*/false);   // STOR
//   ftp.HangUp();                            // no QUIT is sent
//
// Every refused reply raises ENetProtocolReplyError (ReplyNumber() is the code,
// the message the server's last line). A transfer whose command the server
// refuses while closing its passive listener (the data connection cannot be
// opened) raises that refusal too, not the failed connect. Network failures
// raise ENetSocketError or ENetConnClosedGracefully (NetException.h). A
// server that stays silent for ReadTimeout (NetTCPConnection.h; 120 s unless
// set) fails the operation with ENetReadTimeout, on the control and the data
// connection alike.
//
// Order of events of a transfer: the data connection's OnWorkBegin / OnWork /
// OnWorkEnd (the handlers bound to this client are called with the data
// connection as Sender) all come before the server's closing reply is read.
// A transfer returns normally only after that closing reply was read and
// accepted (225, 226 or 250); otherwise it raises. A 426 (the server aborted
// the transfer) fails it at once, whatever follows. A transfer that does not
// finish on the client's side (a failure, a read timeout, a break-off) ends
// its data connection with a reset, never an orderly close (which would mean
// "end of file"), and then, when the server had accepted its command and the
// control connection still answers, sends "ABOR" and reads the answers for
// at most kAbortReplyBound. Replies of such a transfer that come late are passed over
// by the next command. A
// handler of OnWorkEnd may HangUp this client: the transfer then still reads
// the closing reply when it already arrived, and raises
// ENetConnClosedGracefully otherwise.
//
// Encryption: with UseTls, OpenSession asks for TLS ("AUTH TLS", RFC 4217)
// right after the greeting, checks the server's certificate against the
// trust store and against Host (NetTls.h), and has data connections protected
// too ("PBSZ 0", "PROT P"); each data connection is a TLS client connection
// that resumes the control connection's session. Nothing else is sent before
// that succeeded: a server without TLS, a certificate refused on the control
// or a data connection, or a refused "PROT P" raises ENetTlsError (Reason()
// says which) and closes the session, so neither the name nor the password
// nor a file's bytes ever go out unprotected.
//
// Threading: a client is used by one thread at a time; its events run on that
// thread. Several clients may work on different threads at once. BreakOff
// (NetTCPConnection.h) and BreakOffTransfer may be called from any thread;
// both break off the data connection of a running transfer.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/NetSimpleServer.h"
#include "ftp/NetTCPClient.h"

namespace orvella {

enum TNetFTPTransferType { ftBinary = 0, ftASCII = 1 };

// How long the client waits for the answers to "ABOR" after a transfer that
// did not finish, in milliseconds (less when ReadTimeout is shorter).
constexpr int kAbortReplyBound = 1500;
// How long the client waits for the server's answer to a transfer's command
// when the data connection could not be opened, in milliseconds (less when
// ReadTimeout is shorter).
constexpr int kRefusalReplyBound = 1500;
// How many replies of a transfer that ended badly the next command passes over.
constexpr int kMaxStrayReplies = 3;

class TNetFTP : public TNetTCPClient {
 public:
  TNetFTP();
  ~TNetFTP() override;

  std::string User;             // the login name
  std::string& Username = User;  // the same field under another name
  bool Passive = false;         // true: the client opens data connections (PASV)
  bool UseTls = false;          // true: TLS on the control and data connections, or no session
  std::string Password;
  std::string SystemDescription;  // the text after the code of the "syst" reply, or "Unknown"
  // The file layer of DownloadFile and UploadFile; tests put a wrapper in front.
  FileSystem* LocalFiles = &SystemFileSystem();
  // The data connection of the transfer in progress, or nullptr. Set and
  // cleared by the transfer only.
  TNetTCPConnection* DataChannel = nullptr;

  TNetFTPTransferType TransferType() const { return FTransferType; }
  // Stores the type and, when connected, sends "type I" / "type A" at once.
  // Nothing happens when the value is unchanged or a transfer is running; a
  // closed client sends the type at its next login.
  void TransferType(TNetFTPTransferType value);

  // Connects to Host:Port, reads the 220 greeting and, with login, sends
  // "user " (230 or 331), "pass " (only after 331; 230), the transfer type and
  // "syst" (200, 215 or 500). Any failure closes the connection and raises
  // (ENetSocketError, ENetProtocolReplyError, ENetConnClosedGracefully,
  // ENetAlreadyConnected when a session is still open).
  void OpenSession(bool login = true);
  // "CWD " + directory, accepting 250 only. The session stays open when refused.
  void ChangeDirectory(const std::string& directory);
  // "PWD", accepting 257: the server's current directory, read from the
  // quoted text of its reply (NetFTPReplies.h). A reply without one raises
  // ENetException with the reply line.
  std::string CurrentDirectory();
  void SendTransferType();
  // "SIZE " + remotePath: the file's size in bytes when the server answers
  // 213 with a byte count, or -1 for any other answer (a server that does not
  // know the command, or refuses it for that file). Connection failures raise.
  int64_t FileSize(const std::string& remotePath);
  // "DELE " + remotePath, accepting 250 only.
  void Delete(const std::string& remotePath);
  // Sends "ABOR" without reading a reply and drops the data connection.
  virtual void AbortTransfer();
  virtual void DropDataChannel();
  // Breaks off the control connection and the data connection of a running
  // transfer; the transfer raises ENetConnectionBrokenOff.
  void BreakOff() override;
  // From any thread: during a transfer, breaks off its data connection only
  // (reset), so that the transfer raises ENetConnectionBrokenOff while the
  // control connection stays for what must follow (ABOR, and a caller's
  // DELE of a partial file); a wait on the control connection then ends when
  // the server answers or when BreakOff comes. Outside a transfer (while
  // connecting, logging in, between commands) the same as BreakOff. Later
  // transfers are not affected.
  void BreakOffTransfer();
  // True when the last transfer's command (RETR, STOR, APPE, STOU) went out
  // and the server did not refuse it: the server may then hold a file of
  // that transfer, whole or in part.
  bool TransferMayHaveStarted() const { return FCommandSent && !FCommandRefused; }

  // As TNetTCPConnection::SendCommand, but first passes over the late
  // replies of a transfer that ended badly (225, 226, 425, 426; a few at most).
  using TNetTCPClient::SendCommand;
  int SendCommand(const std::string& text, const std::vector<int>& accepted) override;

  // Downloads remotePath ("retr ") into the local file, which is created or
  // emptied first. Raises ENetFTPFileAlreadyExists when the file exists and
  // mayOverwrite is false, and EFCreateError when it cannot be created; in
  // both cases nothing is sent. The file is closed in every case and never
  // deleted: after a failure it holds what had arrived. A file the system
  // could not complete (a write, flush or close failure) raises EWriteError:
  // a download returns normally only with every byte on the disk.
  // REQUIRES: an open, logged-in session.
  void DownloadFile(const std::string& remotePath, const std::string& localFileName, bool mayOverwrite = false);
  // Downloads remotePath into the stream at its position.
  void DownloadStream(const std::string& remotePath, TNetStream& stream);
  // Uploads a local file (EFOpenError when it cannot be opened; nothing is
  // sent then) under remoteName: "APPE " with append, "STOR " without, and
  // "STOU " (server-chosen name) when remoteName is empty.
  // REQUIRES: an open, logged-in session.
  void UploadFile(const std::string& localFileName, const std::string& remoteName, bool append = false);
  // Uploads the stream from its position to its end.
  void UploadStream(TNetStream& stream, const std::string& remoteName, bool append = false);

  // Sends "PASV" (227 only) and reads the announced address: the fields
  // between "(" and ")", or after the last blank. Raises EConvertError when the
  // port fields are no integers. The data connection is opened to the control
  // connection's peer with the announced port; the announced host is
  // returned for information only.
  void RequestPassive(std::string& host, int& port);

 protected:
  void ReceiveData(const std::string& commandLine, TNetStream& stream);
  void SendData(const std::string& commandLine, TNetStream& stream);
  void ShareWorkEvents();
  void SendPortCommand(const TNetSocketHandle& listener);

 private:
  enum class Direction { receive, send };
  void transfer(Direction direction, const std::string& commandLine, TNetStream& stream);
  void transferPassive(Direction direction, const std::string& commandLine, TNetStream& stream);
  void transferActive(Direction direction, const std::string& commandLine, TNetStream& stream);
  // Reads the preliminary reply (when given), moves the bytes, and hangs the
  // data connection up in every case.
  void moveData(TNetTCPConnection& channel, Direction direction, TNetStream& stream,
                const std::vector<int>* preliminary, bool fromStart);
  // The reply to the transfer's command; a refusal is remembered.
  void readPreliminaryReply(const std::vector<int>& accepted);
  void readClosingReply();
  // After a passive data connection that could not be opened: reads the
  // server's answer to the transfer's command, waiting at most
  // kRefusalReplyBound, and raises it as ENetProtocolReplyError when it is a
  // refusal (4xx, 5xx); otherwise returns, and the connect's error goes on.
  void raiseRefusalOfCommand();
  // After a transfer that did not finish: "ABOR" and its answers, bounded by
  // kAbortReplyBound; a control connection that does not answer is closed.
  void abortOnControl();
  // "AUTH TLS", the handshake, "PBSZ 0" and "PROT P".
  void startControlTls();
  // The handshake of a data connection, in the control connection's session.
  // preliminary: the codes that accept the transfer's command when its
  // answer is still to be read; a refusal that comes during the handshake,
  // or after it failed for another reason than the certificate, is raised
  // (a server that refuses a transfer drops or ignores the data connection).
  void startDataTls(TNetTCPConnection& channel, const std::vector<int>* preliminary);
  static bool isStrayReply(int code);
  void markTransfer(bool running);
  friend struct TransferScope;
  // Sets DataChannel under FChannelLock, so that BreakOff from another thread
  // never reaches a data connection that is being freed.
  void attachDataChannel(TNetTCPConnection* channel);
  friend struct DataChannelScope;

  std::mutex FChannelLock;
  bool FBreakingOff = false;  // guarded by FChannelLock
  bool FInTransfer = false;   // guarded by FChannelLock
  bool FTransferBreakingOff = false;  // guarded by FChannelLock; the running transfer only
  bool FCommandSent = false;
  bool FCommandRefused = false;
  bool FUnderWay = false;  // the server accepted the transfer's command
  bool FPreliminaryRead = false;  // the answer to it was read during the data handshake
  // The control connection may hold late replies of a failed transfer.
  bool FStrayReplies = false;

  TNetFTPTransferType FTransferType = ftBinary;
};

}  // namespace orvella
