#pragma once

#include <cstddef>
#include <cstdint>

// Why a target names its entry after itself: the targets' sources are
// compiled in unity batches, a folder's sources at a time, into one library
// (fuzz/CMakeLists.txt), which no two definitions of libFuzzer's own entry
// could share. Each executable adds a one-line entry source that CMake
// writes, FUZZ_ENTRY(name) or FUZZ_ENTRY_INITIALIZED(name), whose
// libFuzzer functions call its target's; the linker then takes from the
// library only the batch that defines them.

// Opens the definition of a target's input function; the parameter list
// and body follow: FUZZ_TARGET(dds_file)(const uint8_t* data, size_t size).
#define FUZZ_TARGET(name)                                                                                         \
    namespace fuzz_##name {                                                                                       \
    int test_one_input(const uint8_t* data, size_t size);                                                         \
    }                                                                                                             \
    int fuzz_##name::test_one_input

// Likewise for a target that prepares its world before the first input:
// FUZZ_INITIALIZE(uber_shader)(int*, char***).
#define FUZZ_INITIALIZE(name)                                                                                     \
    namespace fuzz_##name {                                                                                       \
    int initialize(int* argc, char*** argv);                                                                      \
    }                                                                                                             \
    int fuzz_##name::initialize

// The entry of executable fuzz_<name>.
#define FUZZ_ENTRY(name)                                                                                          \
    namespace fuzz_##name {                                                                                       \
    int test_one_input(const uint8_t* data, size_t size);                                                         \
    }                                                                                                             \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                       \
    {                                                                                                             \
        return fuzz_##name::test_one_input(data, size);                                                           \
    }

// The entry of a target with an initialiser.
#define FUZZ_ENTRY_INITIALIZED(name)                                                                              \
    FUZZ_ENTRY(name)                                                                                              \
    namespace fuzz_##name {                                                                                       \
    int initialize(int* argc, char*** argv);                                                                      \
    }                                                                                                             \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                  \
    {                                                                                                             \
        return fuzz_##name::initialize(argc, argv);                                                               \
    }
