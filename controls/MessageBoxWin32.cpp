/*
 * Shows a task dialog with buttons built from the caller's list when comctl32 provides
 * TaskDialogIndirect. Otherwise it uses MessageBoxW, which offers Abort, Retry and Ignore for
 * exactly that list and OK for any other. In both paths, a result that maps to no requested button
 * gives the last button.
 */
#include "controls/MessageBox.h"

#include "controls/Win32Support.h"

#include <commctrl.h>

namespace orvella {

namespace {

const wchar_t* captionOf(TMessageButton button) {
  switch (button) {
    case TMessageButton::Abort:
      return L"&Abort";
    case TMessageButton::Retry:
      return L"&Retry";
    case TMessageButton::Ignore:
      return L"&Ignore";
    case TMessageButton::Yes:
      return L"&Yes";
    case TMessageButton::No:
      return L"&No";
    case TMessageButton::NoToAll:
      return L"N&o to All";
    case TMessageButton::YesToAll:
      return L"Yes to &All";
    case TMessageButton::Ok:
      break;
  }
  return L"OK";
}

PCWSTR iconOf(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Stop:
      return TD_ERROR_ICON;
    case TMessageIcon::Question:
      return MAKEINTRESOURCEW(32514);  // the system's question mark
    case TMessageIcon::Information:
      break;
  }
  return TD_INFORMATION_ICON;
}

}  // namespace

// A task dialog offers any row of buttons; the classic message box only its
// fixed sets, so it is what is left when there is no task dialog.
TMessageButton ShowToolkitMessageBox(TMessageIcon icon, const std::string& title, const std::string& text,
                                     const TMessageButtons& buttons) {
  std::string lines;
  for (char c : text) {
    // Windows dialogs break lines at "\r\n": "a\nb" becomes "a\r\nb".
    if (c == '\n') lines += '\r';
    lines += c;
  }
  const std::wstring wideTitle = WideText(title), wideText = WideText(lines);
  HWND owner = GetActiveWindow();
  using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  // The function is looked up at run time in an already loaded comctl32; if it is absent, the code
  // falls through to the classic box.
  HMODULE common = GetModuleHandleW(L"comctl32.dll");
  auto taskDialog = common ? reinterpret_cast<TaskDialogIndirectFunction>(
                                 reinterpret_cast<void*>(GetProcAddress(common, "TaskDialogIndirect")))
                           : nullptr;
  if (taskDialog) {
    std::vector<TASKDIALOG_BUTTON> rows;
    // Button ids start at 100: three buttons get 100, 101 and 102, and id - 100 indexes `buttons`.
    for (size_t i = 0; i < buttons.size(); ++i) rows.push_back({int(100 + i), captionOf(buttons[i])});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Escape or closing the dialog yields IDCANCEL, which lies outside 100 and up, so the result
    // is the last button.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = wideTitle.c_str();
    config.pszMainIcon = iconOf(icon);
    config.pszContent = wideText.c_str();
    config.cButtons = UINT(rows.size());
    config.pButtons = rows.data();
    int pressed = 0;
    // If the task dialog fails, the code goes on to the classic message box below.
    if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) {
      if (pressed >= 100 && pressed < int(100 + buttons.size())) return buttons[size_t(pressed - 100)];
      return buttons.back();
    }
  }
  const UINT iconFlag = icon == TMessageIcon::Stop       ? MB_ICONSTOP
                        : icon == TMessageIcon::Question ? MB_ICONQUESTION
                                                         : MB_ICONINFORMATION;
  // Only the exact sequence Abort, Retry, Ignore gets those buttons; any other list shows a single
  // OK.
  const bool abortRetryIgnore = buttons.size() == 3 && buttons[0] == TMessageButton::Abort &&
                                buttons[1] == TMessageButton::Retry && buttons[2] == TMessageButton::Ignore;
  const int pressed = MessageBoxW(owner, wideText.c_str(), wideTitle.c_str(),
                                  iconFlag | (abortRetryIgnore ? MB_ABORTRETRYIGNORE : MB_OK));
  if (pressed == IDABORT) return TMessageButton::Abort;
  if (pressed == IDRETRY) return TMessageButton::Retry;
  if (pressed == IDIGNORE) return TMessageButton::Ignore;
  // OK, closing the box, or any other result gives the last requested button.
  return buttons.back();
}

}  // namespace orvella
