#pragma once
// The renderer's mesh server for the render fuzz targets: its shared buffers
// made once, 1 MiB each, as main-memory copies off the context thread; and
// the parts of an input that holds several files.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "uRender/models/mesh_server.h"

inline urender::mesh_server& fuzz_mesh_server()
{
    static urender::mesh_server& made = []() -> urender::mesh_server& {
        urender::meshes()._construct(1u << 20, 1u << 20);
        return urender::meshes();
    }();
    return made;
}

// The next part of the input behind its u32 length, as its own heap block
// (null when the input ends first).
inline urender::reader_ptr next_part(const uint8_t*& data, size_t& size)
{
    if (size < 4)
        return nullptr;
    u32 length;
    std::memcpy(&length, data, 4);
    data += 4;
    size -= 4;
    if (length > size)
        length = u32(size);
    void* copy = memory().main_realloc(nullptr, length ? length : 1, 16, "fuzz");
    std::memcpy(copy, data, length);
    data += length;
    size -= length;
    return urender::reader_ptr(new vfs::autofree_reader(copy, s32(length)));
}
