// Drives the built Orvella2Upp.exe as a user would, from outside its process:
//
//   ProgramWin32Probe PROGRAM FOLDER PORT
//
// stores the settings for the FTP server on 127.0.0.1:PORT in the registry,
// starts PROGRAM in FOLDER, waits for its window, clicks "Testa" (and reads
// and answers its two messages) and "Uppgradera", then closes the window.
// Prints what it saw, one line each; exits 0 when the program answered as
// expected and ended by itself with exit code 0.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orvella {

namespace {

const wchar_t kUpgradeKey[] = L"Software\\Orvella\\F\u00f6retag 1\\Uppgradering\\";

bool storeSetting(const std::wstring& name, const std::wstring& value) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (kUpgradeKey + name).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG result = RegSetValueExW(key, L"1", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// Leaves the registry as the other tests of the run expect it: without the
// settings stored here.
void removeSettings() {
  for (const wchar_t* name : {L"ServerFTP", L"SokvagFTP", L"Start"})
    RegDeleteKeyValueW(HKEY_CURRENT_USER, (std::wstring(kUpgradeKey) + name).c_str(), L"1");
}

struct Search {
  DWORD Process;
  std::wstring Class;
  HWND Found = nullptr;
};

// A visible top-level window of `process` of the window class `windowClass`.
HWND findWindowOf(DWORD process, const std::wstring& windowClass) {
  Search search{process, windowClass};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (owner == search->Process && IsWindowVisible(window) && search->Class == name) {
          search->Found = window;
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&search));
  return search.Found;
}

template <class Find>
HWND waitFor(Find find, int seconds = 30) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (HWND window = find()) return window;
    Sleep(50);
  }
  return nullptr;
}

std::wstring textOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

struct Children {
  std::vector<HWND> Windows;
};

std::vector<HWND> descendants(HWND window) {
  Children children;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM context) -> BOOL {
        reinterpret_cast<Children*>(context)->Windows.push_back(child);
        return TRUE;
      },
      LPARAM(&children));
  return children.Windows;
}

HWND childWithText(HWND window, const std::wstring& text) {
  for (HWND child : descendants(window))
    if (textOf(child) == text) return child;
  return nullptr;
}

// Every text a message box shows, one after another.
std::wstring boxTexts(HWND box) {
  std::wstring texts;
  for (HWND child : descendants(box)) texts += textOf(child) + L" | ";
  return texts;
}

// Waits for the program's next message box, prints its texts, presses its
// first button; whether its texts hold `expected`.
bool answerBox(DWORD process, const std::wstring& expected) {
  HWND box = waitFor([&] { return findWindowOf(process, L"#32770"); });
  if (!box) {
    std::printf("no message box\n");
    return false;
  }
  Sleep(200);
  const std::wstring texts = boxTexts(box);
  std::printf("box: %ls\n", texts.c_str());
  HWND button = nullptr;
  for (HWND child : descendants(box)) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"Button") == 0 && IsWindowVisible(child)) {
      button = child;
      break;
    }
  }
  if (button) PostMessageW(button, BM_CLICK, 0, 0);
  else PostMessageW(box, WM_COMMAND, IDOK, 0);
  waitFor([&] { return IsWindow(box) ? nullptr : HWND(1); }, 10);
  return texts.find(expected) != std::wstring::npos;
}

}  // namespace

}  // namespace orvella

using namespace orvella;

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::printf("usage: ProgramWin32Probe PROGRAM FOLDER PORT\n");
    return 2;
  }
  const std::wstring program = argv[1], folder = argv[2], port = argv[3];
  bool ok = storeSetting(L"ServerFTP", L"127.0.0.1:" + port) && storeSetting(L"SokvagFTP", L"/foretag/kvalda") &&
            storeSetting(L"Start", L"False");
  if (!ok) {
    std::printf("cannot store the settings\n");
    return 1;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &started)) {
    std::printf("cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  const DWORD process = started.dwProcessId;
  HWND form = waitFor([&] { return findWindowOf(process, L"OrvellaForm"); });
  if (!form) {
    removeSettings();
    std::printf("no window\n");
    TerminateProcess(started.hProcess, 1);
    return 1;
  }
  RECT client;
  GetClientRect(form, &client);
  std::printf("window: %ld x %ld\n", client.right, client.bottom);

  // The FTP test: its announcement, then its verdict.
  HWND testButton = childWithText(form, L"Testa");
  if (!testButton) {
    std::printf("no Testa button\n");
    ok = false;
  } else {
    PostMessageW(testButton, BM_CLICK, 0, 0);
    ok = answerBox(process, L"Test av kommunikation med FTP-servern.") && ok;
    ok = answerBox(process, L"Kommunikationen med FTP-servern fungerar!") && ok;
  }

  // The upgrade; the click returns once the download is done.
  HWND upgradeButton = childWithText(form, L"Uppgradera");
  if (!upgradeButton) {
    std::printf("no Uppgradera button\n");
    ok = false;
  } else {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(upgradeButton, BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &ignored);
    for (HWND child : descendants(form))
      if (textOf(child).find(L"Uppgradering") == 0) std::printf("progress: %ls\n", textOf(child).c_str());
  }

  PostMessageW(form, WM_CLOSE, 0, 0);
  const DWORD ended = WaitForSingleObject(started.hProcess, 30000);
  removeSettings();
  if (ended != WAIT_OBJECT_0) {
    std::printf("the program did not end\n");
    TerminateProcess(started.hProcess, 1);
    return 1;
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(started.hProcess, &exitCode);
  std::printf("exit code: %lu\n", exitCode);
  return ok && exitCode == 0 ? 0 : 1;
}
