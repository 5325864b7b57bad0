// Placeholder until the engine lands.
#include "bench/BenchCommands.h"
#include <cstdio>
int benchBackup(const BenchArgs&) { std::fprintf(stderr, "not built yet\n"); return 1; }
