#include "dbservice/DbServices.h"

#include "dbservice/DbServiceOutput.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvella {

namespace {

// Service parameter names and the codes they stand for.
struct ParamName {
  const char* name;
  std::uint8_t code;
};
constexpr ParamName kParamNames[] = {
    {"user_name", 28},         {"sys_user_name", 19}, {"sys_user_name_enc", 31},    {"password", 29},
    {"password_enc", 30},      {"command_line", 105}, {"db_name", 106},             {"verbose", 107},
    {"options", 108},          {"connect_timeout", 57}, {"dummy_packet_interval", 58}, {"sql_role_name", 60},
};
constexpr int kUserNameRow = 0;
constexpr int kPasswordRow = 3;

constexpr char kSpbVersion = 2;
constexpr char kSpbCurrentVersion = 2;
constexpr std::size_t kMaxSpbValue = 255;  // one length byte
constexpr std::size_t kMaxBufferLength = 65535;  // the library takes 16-bit lengths

// Action buffer codes of the backup.
constexpr std::uint8_t kActionBackup = 1;
constexpr std::uint8_t kBackupFile = 5;
constexpr std::uint8_t kBackupFactor = 6;
constexpr std::uint8_t kBackupLength = 7;
constexpr std::uint8_t kDbName = 106;
constexpr std::uint8_t kVerbose = 107;
constexpr std::uint8_t kOptions = 108;

// The service output query item: one line of output.
constexpr char kInfoSvcLine = 62;

TDbLoginDialog& loginDialog() {
  static TDbLoginDialog dialog;
  return dialog;
}

std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
  return text;
}

// The text after the first "=", or "" when there is none.
std::string valueOf(const std::string& line) {
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// ---- TDbStringList ----

void TDbStringList::Add(const std::string& line) {
  changing();
  FLines.push_back(line);
  changed();
}

void TDbStringList::Put(int index, const std::string& line) {
  changing();
  FLines.at(index) = line;
  changed();
}

void TDbStringList::Delete(int index) {
  FLines.at(index);  // range check before anything changes
  changing();
  FLines.erase(FLines.begin() + index);
  changed();
}

void TDbStringList::Clear() {
  if (FLines.empty()) return;
  changing();
  FLines.clear();
  changed();
}

void TDbStringList::Assign(const std::vector<std::string>& lines) {
  changing();
  FLines = lines;
  changed();
}

void SetDbLoginDialogHook(TDbLoginDialog dialog) { loginDialog() = std::move(dialog); }

// ---- TDbCustomService ----

TDbCustomService::TDbCustomService() {
  RequireClientLibrary();
  FClientLibraryLoaded = true;
  FParams.OnChanging = [this] { RequireDetached(); };
  FParams.OnChange = [this] { FParamsChanged = true; };
}

TDbCustomService::~TDbCustomService() {
  if (FClientLibraryLoaded && Active()) {
    try {
      Detach();
    } catch (...) {
      // A destructor cannot report; the handle is gone either way.
    }
  }
}

void TDbCustomService::SetActive(bool active) {
  if (FLoading) {
    FStreamedActive = active;
    return;
  }
  if (active == Active()) return;
  if (active) Attach();
  else Detach();
}

void TDbCustomService::Loaded() {
  FLoading = false;
  if (FStreamedActive && !Active()) Attach();
}

void TDbCustomService::SetServerName(const std::string& serverName) {
  if (serverName == FServerName) return;
  RequireDetached();
  FServerName = serverName;
  if (FProtocol == TProtocol::Local && !FServerName.empty()) FProtocol = TProtocol::TCP;
  else if (FProtocol != TProtocol::Local && FServerName.empty()) FProtocol = TProtocol::Local;
}

void TDbCustomService::SetProtocol(TProtocol protocol) {
  if (protocol == FProtocol) return;
  RequireDetached();
  FProtocol = protocol;
  if (FProtocol == TProtocol::Local) FServerName.clear();
}

void TDbCustomService::RequireAttached() {
  if (FStreamedActive && !Active()) Loaded();
  if (FServiceHandle == 0) RaiseClientError(dbceServiceNotAttached);
}

void TDbCustomService::RequireDetached() {
  if (FServiceHandle != 0) RaiseClientError(dbceServiceAttached);
}

void TDbCustomService::RequireServerName() {
  if (FServerName.empty() && FProtocol != TProtocol::Local) RaiseClientError(dbceServerNameMissing);
}

void TDbCustomService::dropHandleAndRaise() {
  FServiceHandle = 0;
  RaiseEngineError();
}

void TDbCustomService::releaseHandleAndRaise() {
  // The detach gets a status vector of its own, so the error to report stays
  // intact whatever the detach says; the handle is gone either way.
  TDbStatus scratch[kDbStatusVectorLength] = {};
  DbClient().isc_service_detach(scratch, &FServiceHandle);
  dropHandleAndRaise();
}

int TDbCustomService::FindParamLine(const std::string& name) const {
  for (int i = 0; i < FParams.Count(); ++i) {
    std::size_t at = FParams[i].find(name);
    if (at == 0 || at == 8) return i;
  }
  return -1;
}

std::string TDbCustomService::BuildSpb(const TDbStringList& params) {
  std::string spb{kSpbVersion, kSpbCurrentVersion};
  for (const std::string& line : params.Lines()) {
    std::size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
    if (TrimText(name).empty()) continue;
    std::string key = asciiLower(name);
    std::string value = line.substr(eq + 1);
    if (key.rfind("isc_spb_", 0) == 0) key.erase(0, 8);

    int row = -1;
    for (int r = 0; r < static_cast<int>(std::size(kParamNames)); ++r)
      if (key == kParamNames[r].name) row = r;
    if (row < 0) RaiseClientError(dbceSpbUnknown, {name});
    if (row != kUserNameRow && row != kPasswordRow) RaiseClientError(dbceSpbNotSupported, {name});
    // The length travels in one byte: a longer value would be cut and the
    // rest of it read as further items.
    if (value.size() > kMaxSpbValue) RaiseClientError(dbceSpbNotSupported, {name});
    spb += static_cast<char>(kParamNames[row].code);
    spb += static_cast<char>(value.size());
    spb += value;
  }
  if (spb.size() > kMaxBufferLength) RaiseClientError(dbceSpbNotSupported);
  return spb;
}

bool TDbCustomService::login() {
  if (OnLogin) {
    TDbStringList loginParams(FParams);
    OnLogin(*this, loginParams);
    FParams.Assign(loginParams);
    return true;
  }
  int userLine = FindParamLine("user_name");
  int passwordLine = FindParamLine("password");
  std::string userName = userLine >= 0 ? valueOf(FParams[userLine]) : std::string();
  std::string password = passwordLine >= 0 ? valueOf(FParams[passwordLine]) : std::string();
  if (!loginDialog()) return false;
  if (!loginDialog()(FServerName, userName, password)) return false;
  if (userLine >= 0) FParams.Put(userLine, "user_name=" + userName);
  else FParams.Add("user_name=" + userName);
  if (passwordLine >= 0) FParams.Put(passwordLine, "password=" + password);
  else FParams.Add("password=" + password);
  return true;
}

std::string TDbCustomService::serviceName() const {
  switch (FProtocol) {
    case TProtocol::TCP:
      return FServerName + ":service_mgr";
    case TProtocol::SPX:
      return FServerName + "@service_mgr";
    case TProtocol::NamedPipe:
      return "\\\\" + FServerName + "\\service_mgr";
    case TProtocol::Local:
      break;
  }
  return "service_mgr";
}

void TDbCustomService::Attach() {
  RequireDetached();
  RequireServerName();
  if (FLoginPrompt && !login()) RaiseClientError(dbceLoginCancelled);
  if (FParamsChanged) {
    // Build first and clear the flag only on success: a retry after a refused
    // Params list must refuse it again, not attach with an older buffer.
    std::string spb = BuildSpb(FParams);
    FParamsChanged = false;
    FSpb = std::move(spb);
    FSpbLength = static_cast<int>(FSpb.size());
  }
  const std::string name = serviceName();
  // The length travels in 16 bits: a longer name would be cut and name
  // another service.
  if (name.size() > kMaxBufferLength) RaiseClientError(dbceStartParamsMissing);
  TDbStatus result = DbClient().isc_service_attach(
      ThreadStatusVector(), static_cast<std::uint16_t>(name.size()), name.data(), &FServiceHandle,
      static_cast<std::uint16_t>(FSpbLength), FSpbLength ? FSpb.data() : nullptr);
  if (result > 0) dropHandleAndRaise();
  if (OnAttach) OnAttach(*this);
  TDbTraceHook::Instance().ServiceAttach(*this);
}

void TDbCustomService::Detach() {
  RequireAttached();
  TDbStatus result = DbClient().isc_service_detach(ThreadStatusVector(), &FServiceHandle);
  if (result > 0) dropHandleAndRaise();
  FServiceHandle = 0;
  TDbTraceHook::Instance().ServiceDetach(*this);
}

// ---- TDbControlService ----

void TDbControlService::BuildStartParams() {}

void TDbControlService::ServiceStart() {
  RequireAttached();
  BuildStartParams();
  SendStartParams();
}

void TDbControlService::AddStartParam(const std::string& text, std::uint8_t code) {
  // The length travels in 16 bits: a longer text would be cut and its rest
  // read as further items.
  if (text.size() > kMaxBufferLength) RaiseClientError(dbceStartParamsMissing);
  if (text.empty()) return;
  FStartParams += static_cast<char>(code);
  appendLittleEndian(FStartParams, static_cast<std::uint32_t>(text.size()), 2);
  FStartParams += text;
}

void TDbControlService::AddStartParam(std::int32_t value, std::uint8_t code) {
  FStartParams += static_cast<char>(code);
  appendLittleEndian(FStartParams, static_cast<std::uint32_t>(value), 4);
}

void TDbControlService::SendStartParams() {
  struct Cleanup {
    TDbControlService& service;
    ~Cleanup() {
      service.FStartBuffer.reset();
      service.FStartBufferLength = 0;
      service.FStartParams.clear();
    }
  } cleanup{*this};

  FStartBufferLength = static_cast<std::int32_t>(FStartParams.size());
  if (FStartBufferLength == 0) RaiseClientError(dbceStartParamsMissing);
  if (FStartParams.size() > kMaxBufferLength) RaiseClientError(dbceStartParamsMissing);
  FStartBuffer = std::make_unique<char[]>(FStartBufferLength);
  std::memcpy(FStartBuffer.get(), FStartParams.data(), FStartBufferLength);
  TDbStatus result = DbClient().isc_service_start(ThreadStatusVector(), &FServiceHandle, nullptr,
                                                  static_cast<std::uint16_t>(FStartBufferLength),
                                                  FStartBuffer.get());
  // A refused request still holds the connection to the server: release it,
  // so that nothing leaks, before the refusal is raised.
  if (result > 0) releaseHandleAndRaise();
  TDbTraceHook::Instance().ServiceStart(*this);
}

// ---- TDbControlAndQueryService ----

void TDbControlAndQueryService::SetBufferSize(std::int32_t size) {
  if (size == FBufferSize) return;
  FBufferSize = size;
  if (!FOutputBuffer.empty()) FOutputBuffer.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
}

bool TDbControlAndQueryService::GetNextLine(std::string& line) {
  RequireAttached();
  line.clear();
  if (FOutputEof) return false;

  // The reply needs room for its item code, a 16-bit length and the end
  // marker; the library takes the buffer size in 16 bits.
  const std::size_t size = static_cast<std::size_t>(std::clamp<std::int32_t>(FBufferSize, 64, 65535));
  if (FOutputBuffer.size() != size) FOutputBuffer.assign(size, 0);
  std::fill(FOutputBuffer.begin(), FOutputBuffer.end(), 0);

  const char request[] = {kInfoSvcLine};
  const char noItems[] = {0};
  TDbStatus result = DbClient().isc_service_query(ThreadStatusVector(), &FServiceHandle, nullptr, 0, noItems,
                                                  sizeof request, request, static_cast<std::uint16_t>(size),
                                                  FOutputBuffer.data());
  // The server reports the action's failure here.
  if (result > 0) releaseHandleAndRaise();

  const TDbServiceOutput reply =
      ParseServiceOutput(reinterpret_cast<const unsigned char*>(FOutputBuffer.data()), size);
  if (reply.Lines.empty()) {
    // No line at all (an empty line, an end marker or an answer we do not
    // read): the service has nothing more to say.
    FOutputEof = true;
    return false;
  }
  line = reply.Lines.front();
  return true;
}

std::vector<std::string> TDbControlAndQueryService::ReadOutputToEnd() {
  RequireAttached();
  std::vector<std::string> lines;
  std::string line;
  while (GetNextLine(line)) lines.push_back(line);
  return lines;
}

// ---- TDbBackupService ----

TDbBackupService::TDbBackupService() = default;

void TDbBackupService::BuildStartParams() {
  if (FDatabaseName.empty()) RaiseClientError(dbceStartParamsMissing);
  const std::int32_t options = FOptions.Bits();
  PrepareAction(kActionBackup);
  FStartParams.assign(1, static_cast<char>(kActionBackup));
  AddStartParam(FDatabaseName, kDbName);
  AddStartParam(options, kOptions);
  if (Verbose()) FStartParams += static_cast<char>(kVerbose);
  if (FBlockingFactor > 0) AddStartParam(FBlockingFactor, kBackupFactor);
  for (const std::string& line : FBackupFile.Lines()) {
    if (TrimText(line).empty()) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      AddStartParam(line, kBackupFile);
      continue;
    }
    AddStartParam(line.substr(0, eq), kBackupFile);
    AddStartParam(StrToInt(line.substr(eq + 1)), kBackupLength);
  }
}

}  // namespace orvella
