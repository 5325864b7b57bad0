// TLS sessions through the system's Schannel over memory buffers, bound at
// run time like the socket library: secur32.dll's function table
// (InitSecurityInterfaceW) and crypt32.dll's certificate chain calls, looked
// up by name. The certificate is checked here, against the system's trust
// store and the host name, rather than left to Schannel, so that every
// refusal comes with its reason.
#define SECURITY_WIN32
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetStack.h"
#include "ftp/NetTls.h"
#include "platform/Module.h"

namespace orvella {

namespace {

// The calls this unit uses, looked up once for the process; the libraries
// stay loaded while it runs.
struct TlsLibrary {
  PSecurityFunctionTableW sspi = nullptr;
  decltype(&CertGetCertificateChain) getChain = nullptr;
  decltype(&CertVerifyCertificateChainPolicy) verifyPolicy = nullptr;
  decltype(&CertFreeCertificateChain) freeChain = nullptr;
  decltype(&CertFreeCertificateContext) freeCertificate = nullptr;
  decltype(&CertFindExtension) findExtension = nullptr;
  decltype(&CryptDecodeObjectEx) decode = nullptr;
  std::string error;  // why the calls are missing; empty when all are there
};

template <typename Function>
void bind(ModuleHandle module, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(FindModuleSymbol(module, name));
}

TlsLibrary loadLibrary() {
  TlsLibrary library;
  ModuleHandle security = LoadModule("secur32.dll");
  if (!security) {
    library.error = LastModuleError();
    return library;
  }
  ModuleHandle certificates = LoadModule("crypt32.dll");
  if (!certificates) {
    library.error = LastModuleError();
    return library;
  }
  INIT_SECURITY_INTERFACE_W init = nullptr;
  bind(security, "InitSecurityInterfaceW", init);
  bind(certificates, "CertGetCertificateChain", library.getChain);
  bind(certificates, "CertVerifyCertificateChainPolicy", library.verifyPolicy);
  bind(certificates, "CertFreeCertificateChain", library.freeChain);
  bind(certificates, "CertFreeCertificateContext", library.freeCertificate);
  bind(certificates, "CertFindExtension", library.findExtension);
  bind(certificates, "CryptDecodeObjectEx", library.decode);
  if (!init || !library.getChain || !library.verifyPolicy || !library.freeChain || !library.freeCertificate ||
      !library.findExtension || !library.decode) {
    library.error = "a call of the system's TLS library is missing";
    return library;
  }
  library.sspi = init();
  if (!library.sspi) library.error = "the system's TLS library did not start";
  return library;
}

const TlsLibrary& tlsLibrary() {
  static const TlsLibrary library = loadLibrary();
  if (!library.error.empty())
    throw ENetTlsError(TNetTlsFailure::Unavailable, "TLS is not available (" + library.error + ").");
  return library;
}

std::string statusText(SECURITY_STATUS status) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

ENetTlsError streamError(SECURITY_STATUS status) {
  return ENetTlsError(TNetTlsFailure::Failed, "The encrypted connection failed (" + statusText(status) + ").");
}

// A handshake refused by Schannel itself (it checks little, since the
// certificate is checked here, but a peer may still fail it).
ENetTlsError handshakeError(SECURITY_STATUS status) {
  switch (status) {
    case SEC_E_UNTRUSTED_ROOT:
    case SEC_E_CERT_UNKNOWN:
      return ENetTlsError(TNetTlsFailure::Untrusted, "The server's certificate is not trusted.");
    case SEC_E_CERT_EXPIRED:
      return ENetTlsError(TNetTlsFailure::Expired, "The server's certificate is not valid now.");
    case SEC_E_WRONG_PRINCIPAL:
      return ENetTlsError(TNetTlsFailure::WrongHost, "The server's certificate is not made out to this host.");
    default:
      return ENetTlsError(TNetTlsFailure::Failed, "TLS handshake failed (" + statusText(status) + ").");
  }
}

std::wstring wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<size_t>(std::max(length, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
  result.resize(result.size() - 1);
  return result;
}

// A client credentials handle, shared by a control connection's session and
// its data connections' sessions: Schannel resumes a session only under the
// same credentials and target name.
struct Credentials {
  CredHandle handle{};
  bool acquired = false;
  ~Credentials() {
    if (acquired) tlsLibrary().sspi->FreeCredentialsHandle(&handle);
  }
};

std::shared_ptr<Credentials> newCredentials() {
  const TlsLibrary& library = tlsLibrary();
  SCHANNEL_CRED data{};
  data.dwVersion = SCHANNEL_CRED_VERSION;
  data.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  auto credentials = std::make_shared<Credentials>();
  wchar_t package[] = UNISP_NAME_W;
  const SECURITY_STATUS status = library.sspi->AcquireCredentialsHandleW(
      nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &data, nullptr, nullptr, &credentials->handle, nullptr);
  if (status != SEC_E_OK)
    throw ENetTlsError(TNetTlsFailure::Unavailable, "TLS is not available (" + statusText(status) + ").");
  credentials->acquired = true;
  return credentials;
}

// SECURITY_FLAG_IGNORE_CERT_CN_INVALID of the internet headers: the chain
// policy leaves the name to the caller.
constexpr DWORD kIgnoreNameMismatch = 0x00001000;

constexpr ULONG kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                           ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                           ISC_REQ_MANUAL_CRED_VALIDATION;

class SchannelSession : public TNetTlsSession {
 public:
  SchannelSession(const std::string& hostName, SchannelSession* resumeFrom)
      : FLibrary(tlsLibrary()), FHostName(hostName), FTarget(wide(hostName)), FResuming(resumeFrom != nullptr) {
    FCredentials = resumeFrom ? resumeFrom->FCredentials : newCredentials();
  }

  ~SchannelSession() override {
    if (FHasContext) FLibrary.sspi->DeleteSecurityContext(&FContext);
  }

  bool Handshake() override {
    while (!FDone) {
      // After the first call, every step needs bytes from the peer.
      if (FHasContext && FIncoming.empty()) return false;
      const SECURITY_STATUS status = step();
      if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
      if (status == SEC_E_OK) {
        finishHandshake();
      } else if (status == SEC_I_CONTINUE_NEEDED || status == SEC_I_INCOMPLETE_CREDENTIALS) {
        // Sends what step() queued; a server's request for a client
        // certificate is answered without one.
        if (FIncoming.empty() && status == SEC_I_CONTINUE_NEEDED) return false;
      } else {
        throw handshakeError(status);
      }
    }
    return true;
  }

  void Feed(const char* bytes, int64_t count) override { FIncoming.append(bytes, static_cast<size_t>(count)); }

  std::string TakeOutgoing() override {
    std::string bytes;
    bytes.swap(FOutgoing);
    return bytes;
  }

  int64_t Read(char* target, int64_t size) override {
    for (;;) {
      if (FPlainStart < FPlain.size()) {
        const size_t n = std::min(static_cast<size_t>(size), FPlain.size() - FPlainStart);
        std::memcpy(target, FPlain.data() + FPlainStart, n);
        FPlainStart += n;
        return static_cast<int64_t>(n);
      }
      if (FEnded) return -1;
      if (FIncoming.empty() || !decryptRecord()) return 0;
    }
  }

  void Write(const char* bytes, int64_t count) override {
    while (count > 0) {
      const size_t n = std::min(static_cast<size_t>(count), static_cast<size_t>(FSizes.cbMaximumMessage));
      std::string record(FSizes.cbHeader + n + FSizes.cbTrailer, '\0');
      std::memcpy(record.data() + FSizes.cbHeader, bytes, n);
      SecBuffer buffers[4] = {
          {FSizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<ULONG>(n), SECBUFFER_DATA, record.data() + FSizes.cbHeader},
          {FSizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + FSizes.cbHeader + n},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = FLibrary.sspi->EncryptMessage(&FContext, 0, &description, 0);
      if (status != SEC_E_OK) throw streamError(status);
      FOutgoing.append(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
      bytes += n;
      count -= static_cast<int64_t>(n);
    }
  }

  void Close() override {
    if (!FDone) return;
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer token{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc description{SECBUFFER_VERSION, 1, &token};
    if (FLibrary.sspi->ApplyControlToken(&FContext, &description) != SEC_E_OK) return;
    FIncoming.clear();
    step();  // queues the close_notify
  }

 private:
  // One call of the handshake with what has arrived; queues what is to be
  // sent and keeps the bytes the call did not use.
  SECURITY_STATUS step() {
    SecBuffer input[2] = {{static_cast<ULONG>(FIncoming.size()), SECBUFFER_TOKEN, FIncoming.data()},
                          {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inputDescription{SECBUFFER_VERSION, 2, input};
    SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outputDescription{SECBUFFER_VERSION, 1, output};
    ULONG attributes = 0;
    const SECURITY_STATUS status = FLibrary.sspi->InitializeSecurityContextW(
        &FCredentials->handle, FHasContext ? &FContext : nullptr, FTarget.data(), kRequest, 0, 0,
        FHasContext ? &inputDescription : nullptr, 0, &FContext, &outputDescription, &attributes, nullptr);
    if (output[0].pvBuffer) {
      FOutgoing.append(static_cast<const char*>(output[0].pvBuffer), output[0].cbBuffer);
      FLibrary.sspi->FreeContextBuffer(output[0].pvBuffer);
    }
    if (status == SEC_E_INCOMPLETE_MESSAGE) return status;
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED || status == SEC_I_INCOMPLETE_CREDENTIALS)
      FHasContext = true;
    if (input[1].BufferType == SECBUFFER_EXTRA && input[1].cbBuffer > 0)
      FIncoming.erase(0, FIncoming.size() - input[1].cbBuffer);
    else
      FIncoming.clear();
    return status;
  }

  void finishHandshake() {
    const SECURITY_STATUS status = FLibrary.sspi->QueryContextAttributesW(&FContext, SECPKG_ATTR_STREAM_SIZES, &FSizes);
    if (status != SEC_E_OK) throw handshakeError(status);
    checkCertificate();
    FDone = true;
  }

  void checkCertificate() {
    PCCERT_CONTEXT certificate = nullptr;
    const SECURITY_STATUS status =
        FLibrary.sspi->QueryContextAttributesW(&FContext, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate);
    if (status != SEC_E_OK || !certificate) {
      // A resumed session proved that it holds the secret of one whose
      // certificate was checked; it may come without the certificate.
      if (FResuming) return;
      throw ENetTlsError(TNetTlsFailure::Untrusted, "The server sent no certificate.");
    }
    // The system's policy matches host names; an address is matched here,
    // against the certificate's IP addresses, since not every system does.
    const bool byAddress = TNetStack::IsDottedQuad(FHostName);
    try {
      checkChain(certificate, byAddress);
      if (byAddress && !namesAddress(certificate))
        throw ENetTlsError(TNetTlsFailure::WrongHost, "The server's certificate is not made out to " + FHostName + ".");
    } catch (...) {
      FLibrary.freeCertificate(certificate);
      throw;
    }
    FLibrary.freeCertificate(certificate);
  }

  void checkChain(PCCERT_CONTEXT certificate, bool byAddress) {
    char serverUsage[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverUsage};
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof chainParameters;
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!FLibrary.getChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainParameters, 0, nullptr,
                           &chain))
      throw ENetTlsError(TNetTlsFailure::Untrusted, "The server's certificate is not trusted.");
    // The chain's own status first: not every system's policy call refuses
    // a chain that ends short of any authority in the store.
    const DWORD problems = chain->TrustStatus.dwErrorStatus &
                           ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    if (problems != CERT_TRUST_NO_ERROR) {
      FLibrary.freeChain(chain);
      if (problems == (problems & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID)))
        throw ENetTlsError(TNetTlsFailure::Expired, "The server's certificate is not valid now.");
      throw ENetTlsError(TNetTlsFailure::Untrusted,
                         "The server's certificate is not trusted (" + statusText(static_cast<LONG>(problems)) + ").");
    }
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = byAddress ? kIgnoreNameMismatch : 0;
    ssl.pwszServerName = FTarget.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS result{};
    result.cbSize = sizeof result;
    const BOOL checked = FLibrary.verifyPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result);
    FLibrary.freeChain(chain);
    if (!checked) throw ENetTlsError(TNetTlsFailure::Untrusted, "The server's certificate could not be checked.");
    switch (static_cast<HRESULT>(result.dwError)) {
      case 0:
        return;
      case CERT_E_EXPIRED:
        throw ENetTlsError(TNetTlsFailure::Expired, "The server's certificate is not valid now.");
      case CERT_E_CN_NO_MATCH:
        throw ENetTlsError(TNetTlsFailure::WrongHost, "The server's certificate is not made out to " + FHostName + ".");
      default:
        throw ENetTlsError(TNetTlsFailure::Untrusted,
                           "The server's certificate is not trusted (" + statusText(result.dwError) + ").");
    }
  }

  // True when the certificate's alternative names hold the IPv4 address FHostName.
  bool namesAddress(PCCERT_CONTEXT certificate) {
    unsigned parts[4];
    char end;
    if (std::sscanf(FHostName.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4)
      return false;
    const BYTE address[4] = {static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]),
                             static_cast<BYTE>(parts[3])};
    const CERT_INFO& info = *certificate->pCertInfo;
    PCERT_EXTENSION extension = FLibrary.findExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
    if (!extension) return false;
    DWORD size = 0;
    if (!FLibrary.decode(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData, 0,
                         nullptr, nullptr, &size))
      return false;
    std::vector<BYTE> decoded(size);
    if (!FLibrary.decode(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData, 0,
                         nullptr, decoded.data(), &size))
      return false;
    const auto* names = reinterpret_cast<const CERT_ALT_NAME_INFO*>(decoded.data());
    for (DWORD i = 0; i < names->cAltEntry; ++i) {
      const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
      if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == 4 &&
          std::memcmp(entry.IPAddress.pbData, address, 4) == 0)
        return true;
    }
    return false;
  }

  // Decrypts the first whole record of FIncoming into FPlain; false when the
  // record is not whole yet.
  bool decryptRecord() {
    SecBuffer buffers[4] = {{static_cast<ULONG>(FIncoming.size()), SECBUFFER_DATA, FIncoming.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = FLibrary.sspi->DecryptMessage(&FContext, &description, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
    if (status == SEC_I_CONTEXT_EXPIRED) {
      FEnded = true;
      FIncoming.clear();
      return true;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) throw streamError(status);
    // Decrypted in place: copied out before the input is trimmed.
    FPlain.clear();
    FPlainStart = 0;
    std::string extra;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA) FPlain.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
      if (buffer.BufferType == SECBUFFER_EXTRA)
        extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
    }
    FIncoming = std::move(extra);
    // A message of the handshake after its end (a session ticket, a key
    // update) goes back to the handshake call.
    if (status == SEC_I_RENEGOTIATE) {
      const SECURITY_STATUS renewed = step();
      if (renewed != SEC_E_OK && renewed != SEC_I_CONTINUE_NEEDED) throw streamError(renewed);
    }
    return true;
  }

  const TlsLibrary& FLibrary;
  std::string FHostName;
  std::wstring FTarget;
  bool FResuming;
  std::shared_ptr<Credentials> FCredentials;
  CtxtHandle FContext{};
  bool FHasContext = false;
  bool FDone = false;
  bool FEnded = false;
  SecPkgContext_StreamSizes FSizes{};
  std::string FIncoming;  // bytes from the peer not yet used
  std::string FOutgoing;  // bytes for the peer
  std::string FPlain;     // decrypted bytes not yet read, from FPlainStart
  size_t FPlainStart = 0;
};

}  // namespace

std::unique_ptr<TNetTlsSession> TNetTlsSession::NewClient(const std::string& hostName, TNetTlsSession* resumeFrom) {
  return std::make_unique<SchannelSession>(hostName, static_cast<SchannelSession*>(resumeFrom));
}

}  // namespace orvella
