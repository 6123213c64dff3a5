#pragma once
// For test binaries that draw with OpenGL on a headless context (instead of
// sdl_video_leaks.h): Mesa's llvmpipe compiles shaders with LLVM, whose JIT
// registers unwind tables while it holds the unwinder's lock, so the full
// stack walks that sdl_video_leaks.h asks for on every allocation deadlock
// there. These binaries keep the sanitizer's fast stack walks and instead
// name the libraries whose blocks stay until the process ends: SDL, the EGL
// and GL dispatch libraries, Mesa's driver and LLVM. Every other leak is
// still reported. Such a binary keeps its last OpenGL window open until it
// exits: closing it unloads those libraries, and their blocks could then no
// longer be told by library name.
//
// These define the sanitizer's hooks: include this header in exactly one
// source file of a test binary.

// The leak check scans the thread-local blocks of libraries loaded at run
// time (Mesa's) by the ranges the sanitizer records from __tls_get_addr;
// under this glibc one such range comes out as garbage (it begins at a few
// kilobytes and spans terabytes), and the leak check's own thread faults
// on it at exit ("Tracer caught signal 11"), so no leak check runs at all.
// Without that interception those libraries' dynamic blocks are not
// scanned; the program's own thread-local data is static and still is.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libGLdispatch\n"
           "leak:libglapi\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n";
}
