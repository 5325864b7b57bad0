// A scripted FTP peer for protocol tests: it listens on 127.0.0.1, accepts one
// control connection and runs a script on its own thread that sends replies,
// reads and records the client's command lines, and serves passive data
// connections. It does what a real server will not do on request: odd
// greetings, odd passive replies, 426 then 226, replies that arrive together.
//
// Every read waits at most a few seconds, so a script and a client waiting for
// each other end the test instead of hanging it. Mismatches are collected in
// errors() and checked by the test after finish().
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvella {

class TNetFTP;

class ScriptedFtpPeer {
 public:
  using Script = std::function<void(ScriptedFtpPeer&)>;

  explicit ScriptedFtpPeer(Script script);
  ~ScriptedFtpPeer();

  int port() const { return FPort; }
  // Waits for the script to end (the control connection is then closed).
  void finish();
  // After finish(): the command lines the client sent, without CR LF.
  const std::vector<std::string>& commands() const { return FCommands; }
  const std::vector<std::string>& errors() const { return FErrors; }

  // --- Script steps, called on the peer's thread.
  void send(const std::string& text);          // raw text on the control connection
  std::string command();                       // the next command line; "<closed>" when none came
  void expect(const std::string& line);        // command() must equal line
  void reply(const std::string& line, const std::string& text) {  // expect(line), then send(text)
    expect(line);
    send(text);
  }
  // The standard login: greeting, user/331, pass/230, type I/200, syst/215.
  void login();
  // Opens a data listener on 127.0.0.1 and returns its port.
  int openData();
  void acceptData();
  // Closes the data listener: a connect to its port is refused from then on.
  void closeDataListener();
  // A passive transfer's start: PASV answered with a new data listener, then
  // `command` expected, then the data connection accepted.
  void passiveTransfer(const std::string& command) {
    reply("PASV", passiveReply(openData()));
    expect(command);
    acceptData();
  }
  // Active mode: connects the data connection to the client's port from the
  // loopback address `from` (any 127.x.y.z works on Linux).
  void connectData(int port, const std::string& from = "127.0.0.1");
  // True when the client closed the data connection without sending a byte.
  bool dataClosedByClient();
  // The port of a "PORT h1,h2,h3,h4,p1,p2" line, -1 when it has none.
  static int portOfPortCommand(const std::string& line);
  void sendData(const std::string& bytes);
  std::string receiveDataUntilClosed();
  // Reads the data connection until it ends and tells how: "end of data"
  // (the client closed it in order), "reset", or "open" when it did not end
  // within the wait. afterFirstBytes, when given, runs once bytes arrived.
  std::string dataEnding(const std::function<void()>& afterFirstBytes = {});
  void closeData();
  // Records the client's remaining command lines and "<closed>" once it
  // closes the control connection; false when it did not within the wait.
  bool waitForClientClose();
  // A loopback port that nothing listens on.
  static int unusedPort();
  void fail(const std::string& message);

  // A loopback listener whose queue is full: a connect to it waits, since the
  // kernel answers no further SYN, until drain() makes room.
  class FullListener {
   public:
    FullListener();
    ~FullListener();
    int port() const { return FPort; }
    // Accepts every connection that arrives within the given time (the
    // kernel retries a dropped SYN after about 1 s, then 3 s), or until done.
    void drain(int milliseconds, const std::function<bool()>& done = {});

   private:
    int FListener = -1;
    int FPort = 0;
    std::vector<int> FFillers;
  };

  // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)." for the given host and port.
  static std::string passiveReply(int port, const std::string& host = "127,0,0,1");

 private:
  std::string readLine(int socket);

  int FListener = -1;
  int FControl = -1;
  int FDataListener = -1;
  int FData = -1;
  int FPort = 0;
  std::string FPending;  // control bytes read past the last line
  std::vector<std::string> FCommands;
  std::vector<std::string> FErrors;
  std::thread FThread;
};

// Points a client at a peer on 127.0.0.1:port with the program's fixed
// account and passive transfers.
void setUpClient(TNetFTP& ftp, int port);
inline void setUpClient(TNetFTP& ftp, const ScriptedFtpPeer& peer) { setUpClient(ftp, peer.port()); }

}  // namespace orvella
