#include <benchmark/benchmark.h>
// placeholder: to be written
BENCHMARK_MAIN();
