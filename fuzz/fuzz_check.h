#pragma once

#include <vector>

#include "core/archive/u_archive.h"
#include "core/archive/u_archive_storage.h"
#include "core/fs/storage.h"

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

// The bytes `write` puts into a plain archive (options 0); empty when the
// storage failed.
template <class Write>
std::vector<u8> saved_bytes(Write write)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        write(*out);
    }
    if (storage->failed())
        return {};
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}
