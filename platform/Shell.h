// Starting another program the way the desktop would open a file. On Linux
// the file is run directly when it is executable, otherwise it is handed to
// `xdg-open`; on Windows the shell opens it with its "open" verb.
//
// Threading: any thread. The started process is detached from this one (its
// own session, never waited for by the caller) and outlives it.
#pragma once

#include <string>

// Starts `file` (a path, relative names resolved against the current
// directory). The outcome is not reported: a file that cannot be started
// simply does not start. Never raises.
void ShellOpen(const std::string& file);
