#pragma once

#include "core/archive/u_archive_storage.h"

// A property a fuzz target asserts on what a reader gave back: a violation
// stops the run like a crash, so libFuzzer keeps the input that caused it.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What a reader kept saves again without a failure: `write` writes it into
// a fresh named archive.
template <class Write>
void check_saves(Write write)
{
    u_archive_storage_ptr out = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    write(*out);
    check(!out->failed());
}
