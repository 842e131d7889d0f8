#pragma once

// Each fuzz target defines the entry point libFuzzer calls with one input. Built with clang and
// -fsanitize=fuzzer (./test --fuzz), libFuzzer drives it; in the plain build CorpusRunner.cpp drives
// it over every file of its corpus once, so that an input that once crashed stays a test.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
