/*
 * Keeps a main-memory copy of the shader constants, grouped in blocks, and uploads those blocks to
 * OpenGL uniform buffers. The construct step lays a fixed table out as consecutive rows of four
 * floats and gives each constant a handle made of its block number and first row; it must run
 * before anything is set. Setters turn a small index into a handle, write the rows and mark the
 * handle. At commit, the blocks that are both dirty and named in the program's mask are sent.
 */
#include "uRender/backend/buffers/cbuffer_manager.h"

#include <cstring>

#include "core/log/log.h"
#include "uRender/backend/device/gl_api.h"

using namespace gl;

cbuffer_manager g_cbuffers;

// Each entry carries its own index, so the order of the list is free: pp_gasmask with 21 stands
// before g_color with 20. A name must match one in the block tables below exactly, or its index
// resolves to handle 0.
const scene_constant_name scene_constant_names[scene_constant_count] = {
    {"fade_params", 0},      {"fog_color", 1},         {"fog_height", 2},       {"envmap_color", 3},
    {"sph_r", 4},            {"sph_g", 5},             {"sph_b", 6},            {"sky_color", 7},
    {"clouds_dir", 8},       {"ambient", 9},           {"timers", 10},          {"eye_position", 11},
    {"depth_xform", 12},     {"m_screen", 13},         {"rtdim", 14},           {"entity_instance", 15},
    {"sbones_array", 16},    {"sbones_istep", 17},     {"clipplanes", 18},      {"pp_dof", 19},
    {"pp_gasmask", 21},      {"pp_gasmask_c", 22},     {"g_color", 20},         {"mblur_current", 23},
    {"mblur_previous", 24},  {"mblur_blur", 25},       {"sun_position", 26},    {"sun_direction", 27},
    {"sun_color", 28},       {"sun_shadow_near", 29},  {"sun_shadow_mid", 30},  {"sun_shadow_far", 31},
    {"gi_bbox", 32},         {"Ldynamic_pos", 33},     {"Ldynamic_color", 34},  {"Ldynamic_params", 35},
    {"Ldynamic_triC", 36},   {"m_shadow", 37},         {"m_lmap", 38},          {"light_xform_inv", 39},
    {"eye_pos_lxfi", 40},    {"water_color", 41},      {"water_blend", 42},     {"water_transition", 43},
    {"water_move", 44},      {"water_filter", 45},     {"water_ssrefl", 46},    {"sbones_array_prev", 47},
    {"prev_xform", 48},      {"ddof_params", 49},      {"lshafts_color", 50},   {"surf_scale", 51},
    {"sbody_params", 52},    {"particles_T", 53},      {"particles_R", 54},     {"particles_U", 55},
    {"particles_params", 56}, {"particles_flags", 57}, {"particles_vel_scale", 58}, {"particles_angle", 59},
};

namespace {

// A row is one vector of four floats, 16 bytes.
struct constant_layout {
    const char* name;
    u32 rows;
};

struct block_layout {
    const char* name;
    const constant_layout* constants;
    u32 count;
};

// The first constant here gets block 0 and row 0, so its handle is 0, the value that also means no
// such constant. Nothing that is set by index may take this first place.
constexpr constant_layout main_matrices0[] = {{"m_W", 3}, {"m_iW", 3}, {"m_WV", 3}, {"m_WVP", 4}};
constexpr constant_layout main_matrices1[] = {{"m_V", 3},  {"m_iV", 3}, {"m_P", 4},
                                              {"m_iP", 4}, {"m_VP", 4}, {"m_iVP", 4}};
constexpr constant_layout screen[] = {{"rtdim", 1}, {"depth_xform", 1}, {"envmap_color", 1},
                                      {"sph_r", 3}, {"sph_g", 3},       {"sph_b", 3}};
constexpr constant_layout misc_0[] = {{"fog_color", 1},  {"fog_height", 1},   {"sky_color", 1},
                                      {"clouds_dir", 1}, {"ambient", 1},      {"pp_dof", 1},
                                      {"pp_gasmask", 1}, {"pp_gasmask_c", 1}, {"g_color", 1},
                                      {"m_screen", 4},   {"ddof_params", 1},  {"gi_bbox", 3}};
constexpr constant_layout misc_1[] = {{"eye_position", 1}, {"timers", 1}, {"clipplanes", 6}};
constexpr constant_layout surface[] = {{"fade_params", 1}, {"surf_params", 1}, {"surf_color", 1}, {"surf_scale", 1}};
constexpr constant_layout sun[] = {{"sun_direction", 1},   {"sun_position", 1},   {"sun_color", 1},
                                   {"sun_shadow_near", 4}, {"sun_shadow_mid", 4}, {"sun_shadow_far", 4},
                                   {"lshafts_color", 4}};
constexpr constant_layout mblur[] = {{"mblur_current", 4}, {"mblur_previous", 4}, {"mblur_blur", 1}};
constexpr constant_layout bones[] = {{"sbones_istep", 1}, {"sbones_array", 240}};
constexpr constant_layout water[] = {{"water_color", 1}, {"water_blend", 1},  {"water_transition", 1},
                                     {"water_move", 1},  {"water_filter", 1}, {"water_ssrefl", 4}};
constexpr constant_layout particles[] = {{"particles_T", 1},     {"particles_R", 1},         {"particles_U", 1},
                                         {"particles_params", 1}, {"particles_flags", 1},
                                         {"particles_vel_scale", 1}, {"particles_angle", 1}};
constexpr constant_layout instance[] = {{"entity_instance", 1}, {"sbody_params", 1}};
constexpr constant_layout light[] = {{"Ldynamic_pos", 1},    {"Ldynamic_color", 1}, {"Ldynamic_params", 1},
                                     {"m_shadow", 4},        {"m_lmap", 1},         {"light_xform_inv", 4},
                                     {"eye_pos_lxfi", 1},    {"Ldynamic_triC", 3}};
constexpr constant_layout bones_prev[] = {{"prev_xform", 3}, {"sbones_array_prev", 240}};

// The count is deduced from the array, so it cannot drift from the table.
template <u32 N>
constexpr block_layout block(const char* name, const constant_layout (&constants)[N])
{
    return {name, constants, N};
}

// A block's place in this array is its number: the upper half of its handles, its bit in the
// program mask and its uniform buffer binding point. Moving an entry changes all three.
constexpr block_layout layout[cbuffer_manager::block_count] = {
    block("cb_main_matrices0", main_matrices0), block("cb_main_matrices1", main_matrices1),
    block("cb_screen", screen),                 block("cb_misc_0", misc_0),
    block("cb_misc_1", misc_1),                 block("cb_surface", surface),
    block("cb_sun", sun),                       block("cb_mblur", mblur),
    block("cb_bones", bones),                   block("cb_water", water),
    block("cb_particles", particles),           block("cb_instance", instance),
    block("cb_light", light),                   block("cb_bones_prev", bones_prev),
};

constexpr u32 layout_rows()
{
    u32 rows = 0;
    for (const block_layout& b : layout)
        for (u32 i = 0; i < b.count; ++i)
            rows += b.constants[i].rows;
    return rows;
}
static_assert(layout_rows() == 622, "the blocks' constants take 622 rows");

} // namespace

void cbuffer_manager::construct_cbuffer_begin(const char* name)
{
    if (m_block_count < max_blocks)
        m_blocks[m_block_count++] = {name, m_cursor};
}

void cbuffer_manager::construct_cbuffer_var(const char* name, u32 rows)
{
    // The block number goes in the upper 16 bits and the first row in the lower. The first block
    // takes 13 rows, so m_V, which opens block 1, gets 1 << 16 | 13 = 65549.
    if (m_constant_count < max_constants && m_block_count > 0)
        m_constants[m_constant_count++] = {name, u32(m_block_count - 1) << 16 | m_cursor};
    // The size is kept only at the constant's first row, where the setters look it up to bound
    // their writes. It is stored in a byte; the largest constant, of 240 rows, fits.
    if (m_cursor < row_count)
        m_rows[m_cursor] = u8(rows);
    m_cursor += rows;
}

void cbuffer_manager::construct_cbuffer_end()
{
    if (m_block_count == 0 || m_block_count > block_count)
        return;
    const u32 block = m_block_count - 1u;
    const block_entry& entry = m_blocks[block];
    m_block_data[block] = m_data + entry.first_row;
    // The cursor stands just past the block's last constant, so the difference is its size in
    // rows: 13 for cb_main_matrices0, logged as 208 bytes.
    m_block_size[block] = m_cursor - entry.first_row;
    rlog("%4d bytes, %s", int(16 * m_block_size[block]), entry.name);
    rlog("start: %3d, size: %3d [%s]", int(entry.first_row), int(m_block_size[block]), entry.name);
}

void cbuffer_manager::construct(bool with_buffers)
{
    m_block_count = 0;
    m_constant_count = 0;
    m_cursor = 0;
    m_dirty = 0;
    for (const block_layout& b : layout) {
        construct_cbuffer_begin(b.name);
        for (u32 i = 0; i < b.count; ++i)
            construct_cbuffer_var(b.constants[i].name, b.constants[i].rows);
        construct_cbuffer_end();
    }
    // Without buffers the layout and the handles are still made, and no OpenGL call is needed.
    if (with_buffers)
        glGenBuffers(block_count, m_buffers);
    std::memset(m_index, 0, sizeof(m_index));
    std::memset(m_reported, 0, sizeof(m_reported));
    // Has to follow the layout loop, since get_handle searches the constants recorded there.
    // Indices absent from the list keep the zero from the memset and are ignored by the setters.
    for (const scene_constant_name& entry : scene_constant_names)
        m_index[entry.index] = get_handle(entry.name);
    for (const _vector*& mark : m_end_mark)
        mark = nullptr;
}

void cbuffer_manager::release_buffers()
{
    // The names are generated together, so the first stands for them all. Zeroing them afterwards
    // lets a second call do nothing.
    if (m_buffers[0])
        glDeleteBuffers(block_count, m_buffers);
    std::memset(m_buffers, 0, sizeof(m_buffers));
}

u32 cbuffer_manager::get_handle(const char* name) const
{
    for (u32 i = 0; i < m_constant_count; ++i)
        if (std::strcmp(m_constants[i].name, name) == 0)
            return m_constants[i].handle;
    return 0;
}

u32 cbuffer_manager::handle_for(u32 index)
{
    // Keeps the low eight bits, so index 300 is looked up as 44.
    index &= 0xFF;
    const u32 handle = m_index[index];
    if (handle == 0) {
        // One bit per index, so a bad index is logged once and not on every call until construct
        // clears the bits: index 70 is bit 6 of word 2.
        u32& word = m_reported[index / 32];
        const u32 bit = 1u << (index % 32);
        if (!(word & bit)) {
            word |= bit;
            rlog("!P [render] shader constant index %u names no constant: ignored", index);
        }
    }
    return handle;
}

void cbuffer_manager::set_matrix(u32 handle, const _matrix& m)
{
    const u32 first = handle & 0xFFFF;
    // A constant of three rows drops the fourth component of each matrix vector. Three rows are
    // the least written, so the handle must name a constant with at least that many.
    const u32 rows = m_rows[first] >= 4 ? 4 : 3;
    const float* r0 = &m.i.x;
    const float* r1 = &m.j.x;
    const float* r2 = &m.k.x;
    const float* r3 = &m.c.x;
    // Transposes: row k gathers component k of i, j, k and c. With c.x = 5 and an identity
    // rotation, row 0 becomes 1, 0, 0, 5, so the translation ends up in the w column.
    for (u32 k = 0; k < rows; ++k)
        m_data[first + k] = {r0[k], r1[k], r2[k], r3[k]};
    mark(handle);
}

void cbuffer_manager::set_vector(u32 handle, const _vector& v)
{
    // Writes the constant's first row only, however many it has.
    m_data[handle & 0xFFFF] = v;
    mark(handle);
}

void cbuffer_manager::cvar_set_matrix(u32 index, const _matrix& m)
{
    if (const u32 handle = handle_for(index))
        set_matrix(handle, m);
}

void cbuffer_manager::cvar_set_vector(u32 index, const _vector& v)
{
    if (const u32 handle = handle_for(index))
        set_vector(handle, v);
}

void cbuffer_manager::cvar_set_int(u32 index, s32 value)
{
    if (const u32 handle = handle_for(index)) {
        // The integer's bits are copied unconverted into all four components: 1 is stored as the
        // bit pattern 0x00000001, not as 1.0f.
        const u32 word = u32(value);
        _vector& row = m_data[handle & 0xFFFF];
        std::memcpy(&row.x, &word, 4);
        std::memcpy(&row.y, &word, 4);
        std::memcpy(&row.z, &word, 4);
        std::memcpy(&row.w, &word, 4);
        mark(handle);
    }
}

void cbuffer_manager::cvar_set_array(u32 index, const _vector* rows, u32 count)
{
    const u32 handle = handle_for(index);
    if (!handle)
        return;
    const u32 first = handle & 0xFFFF;
    // Cuts a long array to the constant's own size, so it cannot run into the next one: 300 rows
    // for sbones_array become 240.
    if (count > m_rows[first])
        count = m_rows[first];
    std::memcpy(static_cast<void*>(m_data + first), rows, count * sizeof(_vector));
    mark(handle);
    const u32 block = handle >> 16;
    const _vector* end = m_data + first + count;
    // Keeps the furthest end written since the last upload, so a shorter array later does not cut
    // off a longer one. The other setters leave this mark alone, so an array filled in part
    // belongs last in its block, as both bone arrays do.
    if (!m_end_mark[block] || m_end_mark[block] < end)
        m_end_mark[block] = end;
}

void cbuffer_manager::commit_data(u32 program_mask)
{
    const u32 mask = program_mask & m_dirty;
    for (u32 block = 0; block < block_count; ++block) {
        if (!(mask & (1u << block)))
            continue;
        // With a mark, only the rows up to it are sent: 30 rows in sbones_array after the one row
        // of sbones_istep make 31 rows, 496 bytes. Without one the whole block goes.
        const u32 rows = m_end_mark[block] ? u32(m_end_mark[block] - m_block_data[block]) : m_block_size[block];
        // The mark counts for one upload; the next starts again from the full block.
        m_end_mark[block] = nullptr;
        // Binding to the indexed point also binds the buffer to the general target, which the next
        // call fills.
        glBindBufferBase(GL_UNIFORM_BUFFER, block, m_buffers[block]);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(16 * rows), m_block_data[block], GL_DYNAMIC_DRAW);
    }
}
