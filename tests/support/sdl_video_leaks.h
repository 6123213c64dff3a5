#pragma once
// For test binaries that open SDL windows headless: Mesa and the EGL loader
// that SDL opens keep a few blocks until the process ends. Attributing them
// to SDL needs full stacks; then they are suppressed, and every other leak
// is still reported.
//
// These define the sanitizer's hooks: include this header in exactly one
// source file of a test binary. SDL's window loads Mesa here too, so the
// leak check leaves its dynamic thread-local blocks alone (gl_leaks.h says
// why).

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}
