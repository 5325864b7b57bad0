// Puts one of the fake client libraries behind the binding for the life of
// the object and gives the test its control interface: scripted failures,
// service output and the bytes it received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbservice/DbClientLib.h"
#include "platform/Module.h"

namespace orvella {

inline std::string fakeLibraryPath(const std::string& variant) {
#ifdef _WIN32
  return std::string(ORV_FAKE_LIB_DIR) + "/lib" + variant + ".dll";
#else
  return std::string(ORV_FAKE_LIB_DIR) + "/lib" + variant + ".so";
#endif
}

// The binding's library names as they were, restored on destruction.
class BindingNames {
 public:
  BindingNames() : FLibrary(ClientLibraryName()), FOptional(OptionalLibraryName()) { FreeClientLibrary(); }
  ~BindingNames() {
    FreeClientLibrary();
    SetClientLibraryName(FLibrary);
    SetOptionalLibraryName(FOptional);
  }

 private:
  std::string FLibrary, FOptional;
};

class FakeClient {
 public:
  explicit FakeClient(const std::string& variant = "fake_client") {
    const std::string path = fakeLibraryPath(variant);
    // Our own reference keeps the fake (and its recordings) alive across
    // FreeClientLibrary, and gives us its control functions.
    FHandle = LoadModule(path);
    if (!FHandle) throw std::runtime_error("cannot load " + path + ": " + LastModuleError());
    SetClientLibraryName(path);
    SetOptionalLibraryName("liborvella-no-optional-library.so");
    FReset = symbol<void (*)()>("fake_reset");
    FFail = symbol<void (*)(const char*, long, int, const char* const*, int)>("fake_fail");
    FSetOutput = symbol<void (*)(const char* const*, int)>("fake_set_output");
    FRecorded = symbol<const char* (*)(const char*, std::size_t*)>("fake_recorded");
    FCalls = symbol<int (*)(const char*)>("fake_calls");
    FVector = symbol<const void* (*)(const char*)>("fake_vector");
    if (FReset) FReset();
  }
  ~FakeClient() {
    FreeClientLibrary();
    FreeModule(FHandle);
  }
  FakeClient(const FakeClient&) = delete;
  FakeClient& operator=(const FakeClient&) = delete;

  // The next calls of `call` ("attach", "detach", "start", or "query" at the
  // end of the output) fail with this code, SQL code and messages.
  void fail(const char* call, long code, int sqlCode, const std::vector<std::string>& messages) {
    std::vector<const char*> texts;
    for (const std::string& m : messages) texts.push_back(m.c_str());
    FFail(call, code, sqlCode, texts.data(), static_cast<int>(texts.size()));
  }
  void setOutput(const std::vector<std::string>& lines) {
    std::vector<const char*> texts;
    for (const std::string& l : lines) texts.push_back(l.c_str());
    FSetOutput(texts.data(), static_cast<int>(texts.size()));
  }
  // "service_name", "spb", "action", "query_request", "query_buffer_length", ...
  std::string recorded(const char* what) const {
    std::size_t length = 0;
    const char* bytes = FRecorded(what, &length);
    return std::string(bytes, length);
  }
  int calls(const char* call) const { return FCalls(call); }
  const void* vectorOf(const char* call) const { return FVector(call); }

 private:
  template <typename F>
  F symbol(const char* name) {
    return reinterpret_cast<F>(FindModuleSymbol(FHandle, name));
  }

  BindingNames FNames;
  ModuleHandle FHandle = nullptr;
  void (*FReset)() = nullptr;
  void (*FFail)(const char*, long, int, const char* const*, int) = nullptr;
  void (*FSetOutput)(const char* const*, int) = nullptr;
  const char* (*FRecorded)(const char*, std::size_t*) = nullptr;
  int (*FCalls)(const char*) = nullptr;
  const void* (*FVector)(const char*) = nullptr;
};

// Bytes written as a list of numbers and texts, for expected buffers.
struct Bytes {
  std::string value;
  Bytes& operator<<(int byte) {
    value += static_cast<char>(byte);
    return *this;
  }
  Bytes& operator<<(const std::string& text) {
    value += text;
    return *this;
  }
  Bytes& operator<<(const char* text) { return *this << std::string(text); }
};

// Prints byte strings readably when an expectation fails.
inline std::string showBytes(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    if (c >= 33 && c < 127) out += static_cast<char>(c);
    else out += std::to_string(c);
  }
  return out;
}

}  // namespace orvella
