// The jobs without the window, for a scheduler (cron, the Windows task
// scheduler): each runs to its end, in the order given, with the settings
// the window keeps in the registry store, and says what it did in lines:
//
//   --sakerhetskopiera: gbak: writing data for table ...          (progress, sparingly)
//   --sakerhetskopiera: Databasen är kopierad till: /srv/backup
//   --sand: Fel har uppstått! Databasen kunde inte sändas (Login incorrect.)
//
// The backup waits for the server's end and takes its verdict; --sand sends
// the day's backup, so after --sakerhetskopiera the one just made. An
// unattended upgrade never starts the product. No window, message box or
// display is used: the archiver's question for a backup it cannot read is
// answered Abort (and the line says so).
//
// Threading: the calling thread waits for each job.
#pragma once

#include "app/CommandLine.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvella {

using TLineWriter = std::function<void(const std::string&)>;

// How often a job's progress is written.
inline constexpr std::chrono::milliseconds kUnattendedProgressInterval{5000};

class FileSystem;

// Runs `jobs`; returns 0 when every job succeeded, else 1. The upgrade works
// through `files` (the system's when null).
int RunUnattended(const std::vector<TUnattendedJob>& jobs, const TLineWriter& write, FileSystem* files = nullptr);

}  // namespace orvella
