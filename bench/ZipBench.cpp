// Placeholder until the engine lands.
#include "bench/BenchCommands.h"
#include <cstdio>
int benchZip(const BenchArgs&) { std::fprintf(stderr, "not built yet\n"); return 1; }
