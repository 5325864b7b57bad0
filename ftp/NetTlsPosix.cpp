// TLS sessions through OpenSSL, over memory buffers: the connection moves the
// bytes, OpenSSL only encrypts, decrypts and checks the peer.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "ftp/NetException.h"
#include "ftp/NetStack.h"
#include "ftp/NetTls.h"

namespace orvella {

namespace {

std::string lastLibraryError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no detail";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The failure a refused certificate stands for, by OpenSSL's verify result.
ENetTlsError certificateError(long result, const std::string& hostName) {
  const std::string detail = X509_verify_cert_error_string(result);
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return ENetTlsError(TNetTlsFailure::Expired, "The server's certificate is not valid now (" + detail + ").");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ENetTlsError(TNetTlsFailure::WrongHost, "The server's certificate is not made out to " + hostName + ".");
    default:
      return ENetTlsError(TNetTlsFailure::Untrusted, "The server's certificate is not trusted (" + detail + ").");
  }
}

// The newest session the server handed out on any connection of one client:
// the one a new data connection offers to resume. A server may take each
// TLS 1.3 ticket once only, and hands out new ones on every connection.
struct LatestSession {
  ~LatestSession() { SSL_SESSION_free(session); }
  void Replace(SSL_SESSION* newer) {
    SSL_SESSION_free(session);
    session = newer;
  }
  SSL_SESSION* session = nullptr;
};

// OpenSSL's notice of a new session on a connection of the context: kept
// as the newest (1: this side now owns it).
int keepNewSession(SSL* ssl, SSL_SESSION* session) {
  auto* latest = static_cast<LatestSession*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (!latest) return 0;
  latest->Replace(session);
  return 1;
}

class OpenSslSession : public TNetTlsSession {
 public:
  explicit OpenSslSession(const std::string& hostName) : FHostName(hostName) {}

  // Separate from the constructor, so that the destructor frees what a
  // failure leaves.
  void Start(OpenSslSession* resumeFrom) {
    if (resumeFrom) {
      FContext = resumeFrom->FContext;
      SSL_CTX_up_ref(FContext);
      FLatest = resumeFrom->FLatest;
    } else {
      FContext = newContext();
      FLatest = std::make_shared<LatestSession>();
      SSL_CTX_set_app_data(FContext, FLatest.get());
    }
    FSsl = SSL_new(FContext);
    if (!FSsl) fail("Cannot start a TLS session");
    BIO* incoming = BIO_new(BIO_s_mem());
    BIO* outgoing = BIO_new(BIO_s_mem());
    if (!incoming || !outgoing) {
      BIO_free(incoming);
      BIO_free(outgoing);
      fail("Cannot start a TLS session");
    }
    SSL_set_bio(FSsl, incoming, outgoing);
    FIncoming = incoming;
    FOutgoing = outgoing;
    SSL_set_connect_state(FSsl);
    checkPeerAs(FHostName);
    if (resumeFrom) {
      // FTP servers commonly accept a data connection only in the control
      // connection's session, as proof that both come from the same client.
      SSL_SESSION* session = FLatest->session ? FLatest->session : SSL_get0_session(resumeFrom->FSsl);
      if (session) SSL_set_session(FSsl, session);
    }
  }

  ~OpenSslSession() override {
    SSL_free(FSsl);  // frees both buffers too
    // The context's notice reaches the newest session only while a session
    // that shares it lives.
    if (FContext && FLatest.use_count() == 1) SSL_CTX_set_app_data(FContext, nullptr);
    SSL_CTX_free(FContext);
  }

  bool Handshake() override {
    ERR_clear_error();
    const int result = SSL_do_handshake(FSsl);
    if (result == 1) return true;
    const int error = SSL_get_error(FSsl, result);
    if (error == SSL_ERROR_WANT_READ) return false;
    const long verified = SSL_get_verify_result(FSsl);
    if (verified != X509_V_OK) throw certificateError(verified, FHostName);
    throw ENetTlsError(TNetTlsFailure::Failed, "TLS handshake failed (" + lastLibraryError() + ").");
  }

  void Feed(const char* bytes, int64_t count) override {
    while (count > 0) {
      const int part = static_cast<int>(std::min<int64_t>(count, INT_MAX));
      if (BIO_write(FIncoming, bytes, part) != part) fail("TLS buffer failure");
      bytes += part;
      count -= part;
    }
  }

  std::string TakeOutgoing() override {
    std::string bytes(BIO_ctrl_pending(FOutgoing), '\0');
    if (!bytes.empty()) BIO_read(FOutgoing, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  int64_t Read(char* target, int64_t size) override {
    ERR_clear_error();
    const int result = SSL_read(FSsl, target, static_cast<int>(std::min<int64_t>(size, INT_MAX)));
    if (result > 0) return result;
    switch (SSL_get_error(FSsl, result)) {
      case SSL_ERROR_WANT_READ:
        return 0;
      case SSL_ERROR_ZERO_RETURN:
        return -1;
      default:
        throw ENetTlsError(TNetTlsFailure::Failed, "The encrypted connection failed (" + lastLibraryError() + ").");
    }
  }

  void Write(const char* bytes, int64_t count) override {
    ERR_clear_error();
    while (count > 0) {
      const int part = static_cast<int>(std::min<int64_t>(count, 1 << 20));
      // Memory buffers never hold a write back: it takes every byte or fails.
      if (SSL_write(FSsl, bytes, part) != part)
        throw ENetTlsError(TNetTlsFailure::Failed, "The encrypted connection failed (" + lastLibraryError() + ").");
      bytes += part;
      count -= part;
    }
  }

  void Close() override {
    ERR_clear_error();
    if (SSL_is_init_finished(FSsl)) SSL_shutdown(FSsl);
  }

 private:
  [[noreturn]] static void fail(const std::string& what) {
    throw ENetTlsError(TNetTlsFailure::Failed, what + " (" + lastLibraryError() + ").");
  }

  static SSL_CTX* newContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) throw ENetTlsError(TNetTlsFailure::Unavailable, "TLS is not available (" + lastLibraryError() + ").");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // The system's trust store, or the one SSL_CERT_FILE / SSL_CERT_DIR name.
    SSL_CTX_set_default_verify_paths(context);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, keepNewSession);
    return context;
  }

  void checkPeerAs(const std::string& hostName) {
    if (TNetStack::IsDottedQuad(hostName)) {
      if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), hostName.c_str()) != 1)
        fail("Cannot check the server's address");
      return;
    }
    SSL_set_hostflags(FSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(FSsl, hostName.c_str()) != 1) fail("Cannot check the server's name");
    SSL_set_tlsext_host_name(FSsl, hostName.c_str());
  }

  std::string FHostName;
  std::shared_ptr<LatestSession> FLatest;
  SSL_CTX* FContext = nullptr;
  SSL* FSsl = nullptr;
  BIO* FIncoming = nullptr;
  BIO* FOutgoing = nullptr;
};

}  // namespace

std::unique_ptr<TNetTlsSession> TNetTlsSession::NewClient(const std::string& hostName, TNetTlsSession* resumeFrom) {
  auto session = std::make_unique<OpenSslSession>(hostName);
  session->Start(static_cast<OpenSslSession*>(resumeFrom));
  return session;
}

}  // namespace orvella
