#include <benchmark/benchmark.h>
#include "vector_builder.h"
int main(int argc, char** argv) { benchmark::Initialize(&argc, argv); benchmark::RunSpecifiedBenchmarks(); }
