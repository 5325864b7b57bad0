// Placeholder until the engine lands.
#include "bench/BenchCommands.h"
#include <cstdio>
int benchFtpGet(const BenchArgs&) { std::fprintf(stderr, "not built yet\n"); return 1; }
int benchFtpPut(const BenchArgs&) { std::fprintf(stderr, "not built yet\n"); return 1; }
