// TLS sessions through the system's Schannel.
#include "ftp/NetException.h"
#include "ftp/NetTls.h"

std::unique_ptr<TNetTlsSession> TNetTlsSession::NewClient(const std::string&, TNetTlsSession*) {
  throw ENetTlsError(TNetTlsFailure::Unavailable, "TLS is not available.");
}
