// The command line reaches the parameter text as the kernel hands it over:
// any bytes, any argument lengths, the last argument possibly without its
// terminator. The text must stay within its 4,096 characters, always end in
// a NUL and follow the map and benchmark rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/u_core.h"
#include "fuzz_target.h"

FUZZ_TARGET(params)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<char[]> arguments(new char[size ? size : 1]);
    std::memcpy(arguments.get(), data, size);

    char text[u_core::params_size];
    form_params(text, arguments.get(), size);

    const char* end = static_cast<const char*>(std::memchr(text, 0, sizeof text));
    if (!end)
        std::abort();
    bool benchmark = std::strstr(text, "-benchmark") != nullptr;
    if (!benchmark && !std::strstr(text, " -map "))
        std::abort();
    if (benchmark && !std::strstr(text, " -bench_runs "))
        std::abort();
    return 0;
}
