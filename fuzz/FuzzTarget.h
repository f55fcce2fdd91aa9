#pragma once
// The entry point every fuzz target defines. libFuzzer calls it in the fuzz
// build; FuzzReplay.cpp calls it for each kept input in the ordinary build, so
// the seeds and the regression inputs run with the rest of the suite.
#include <cstddef>
#include <cstdint>

/// Runs one input; returns 0 (libFuzzer reserves other values). A fault aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
