#pragma once
// Shader constant blocks.
//
// Every shader constant of the renderer lives in one of 14 uniform blocks
// ("cb_main_matrices0" to "cb_bones_prev") whose layout is fixed here, not
// read from the shaders. The manager `g_cbuffers` keeps all blocks in one
// main-memory area of 640 rows of 16 bytes (622 used), hands out handles
// for named constants, marks blocks dirty when a constant changes and
// uploads the blocks a program uses before a draw; block i is bound to
// uniform binding point i.
//
// A handle: bits 0 to 15 the constant's first row, bits 16 and up its block.
// The stream's constant commands name constants by scene-constant index
// (0 to 59, scene_constant_names); the index table maps them to handles.
// An index with no constant behind it is ignored with one "!P" line.
//
// Threads: only the replay (under backend_lock) and the device's start-up.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

class cbuffer_manager {
public:
    static constexpr u32 block_count = 14;
    static constexpr u32 max_blocks = 16;
    static constexpr u32 max_constants = 128;
    static constexpr u32 row_count = 640;
    static constexpr u32 index_count = 256;

    // Builds the block table, looks the scene constants up by name and, when
    // `with_buffers` is set, makes the blocks' OpenGL buffers (the caller
    // owns the context).
    void construct(bool with_buffers);
    // Deletes the blocks' OpenGL buffers.
    void release_buffers();

    // The building steps of construct; excess blocks and constants are not
    // recorded while the row cursor still advances.
    void construct_cbuffer_begin(const char* name);
    void construct_cbuffer_var(const char* name, u32 rows);
    void construct_cbuffer_end();

    // The handle of the first constant called `name`; 0 when none is.
    u32 get_handle(const char* name) const;
    // The handle behind a scene-constant index; 0 for none.
    u32 index_handle(u32 index) const { return m_index[index & 0xFF]; }

    // The setters by scene-constant index. A matrix is stored transposed
    // (three rows, or four for a 4x4 constant); an integer in all four
    // lanes; an array is cut to its constant's rows and moves the block's
    // upload end mark.
    void cvar_set_matrix(u32 index, const _matrix& m);
    void cvar_set_vector(u32 index, const _vector& v);
    void cvar_set_array(u32 index, const _vector* rows, u32 count);
    void cvar_set_int(u32 index, s32 value);
    // The same by handle (the device's own constants).
    void set_matrix(u32 handle, const _matrix& m);
    void set_vector(u32 handle, const _vector& v);

    // Uploads the dirty blocks among `program_mask` (bit i: block i). A
    // block stays dirty once marked; an end mark narrows one upload to the
    // rows up to it.
    void commit_data(u32 program_mask);

    u32 dirty_mask() const { return m_dirty; }
    // Marks blocks dirty (bit i: block i), so the next commit uploads them.
    void mark_blocks(u32 mask) { m_dirty |= mask; }
    const _vector* row(u32 index) const { return &m_data[index]; }
    u32 rows_of(u32 handle) const { return m_rows[handle & 0xFFFF]; }
    u32 block_first_row(u32 block) const { return m_blocks[block].first_row; }
    // The uniform block's name in the shaders ("cb_main_matrices0" ...).
    const char* block_name(u32 block) const { return m_blocks[block].name; }
    u32 block_size(u32 block) const { return m_block_size[block]; }
    u32 buffer(u32 block) const { return m_buffers[block]; }
    u32 rows_used() const { return m_cursor; }
    u32 constant_count() const { return m_constant_count; }
    // Constant i of the table, in building order.
    const char* constant_name(u32 i) const { return m_constants[i].name; }
    u32 constant_handle(u32 i) const { return m_constants[i].handle; }

private:
    struct block_entry {
        const char* name;
        u32 first_row;
    };
    struct constant_entry {
        const char* name;
        u32 handle;
    };

    // The handle of an index, or 0 with one "!P" line per index.
    u32 handle_for(u32 index);
    void mark(u32 handle) { m_dirty |= 1u << (handle >> 16); }

    u32 m_dirty = 0;
    _vector* m_block_data[block_count] = {};
    u32 m_block_size[block_count] = {};
    const _vector* m_end_mark[block_count] = {};
    alignas(16) _vector m_data[row_count] = {};
    u8 m_rows[row_count] = {};
    u32 m_buffers[block_count] = {};
    u32 m_cursor = 0;
    block_entry m_blocks[max_blocks] = {};
    u16 m_block_count = 0;
    constant_entry m_constants[max_constants] = {};
    u16 m_constant_count = 0;
    u32 m_index[index_count] = {};
    u32 m_reported[index_count / 32] = {};
};

extern cbuffer_manager g_cbuffers;

// The scene constants, in their registration order: name and index.
struct scene_constant_name {
    const char* name;
    u32 index;
};
constexpr u32 scene_constant_count = 60;
extern const scene_constant_name scene_constant_names[scene_constant_count];
