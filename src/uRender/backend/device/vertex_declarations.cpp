// The vertex declarations: how the bound vertex buffer (and, for instanced
// draws, the instance data in the dynamic stream) feeds the attribute
// locations of the vertex shader. Each routine enables and sets the
// locations it uses and disables the ones its shaders must not read.

#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"

using namespace gl;

namespace urender {

namespace {

enum class kind { floats, normalized, integer };

// One shader input: its location, the number and OpenGL type of its components, and its byte
// offset inside one vertex or one instance.
struct attribute {
    u32 location;
    s32 components;
    u32 type;
    kind as;
    u32 offset;
};

// Describes the list against the buffer bound to GL_ARRAY_BUFFER at the time of the call, since
// OpenGL records that binding with each pointer. The right buffer must therefore be bound first.
void set_attributes(const attribute* list, u32 count, u32 stride, u32 base, u32 divisor)
{
    for (u32 i = 0; i < count; ++i) {
        const attribute& a = list[i];
        glEnableVertexAttribArray(a.location);
        // With a buffer bound, OpenGL reads this pointer as a byte offset: base 256 and offset 16
        // give 272.
        const void* at = reinterpret_cast<const void*>(uintptr_t(base + a.offset));
        if (a.as == kind::integer)
            glVertexAttribIPointer(a.location, a.components, a.type, GLsizei(stride), at);
        else
            glVertexAttribPointer(a.location, a.components, a.type, a.as == kind::normalized ? GL_TRUE : GL_FALSE,
                                  GLsizei(stride), at);
        // Set even when 0, because a location keeps its divisor between declarations: location 7
        // is per instance in skin_instance and per vertex in xft8. A divisor of 1 advances the
        // attribute once per instance.
        glVertexAttribDivisor(a.location, divisor);
    }
}

template <u32 N>
void per_vertex(const attribute (&list)[N], u32 stride)
{
    set_attributes(list, N, stride, 0, 0);
}

// An instance record takes 64 bytes in each of the three instance tables, so the stride is fixed.
// instance_offset is where the first record starts in the bound buffer.
template <u32 N>
void per_instance(const attribute (&list)[N], u32 instance_offset)
{
    set_attributes(list, N, 64, instance_offset, 1);
}

// Both ends are included: disable(7, 10) turns off four locations.
void disable(u32 first, u32 last)
{
    for (u32 location = first; location <= last; ++location)
        glDisableVertexAttribArray(location);
}

// Seven attributes packed into 32 bytes; the last, two shorts at 28, ends exactly at the stride
// given in dclv_model_skin.
constexpr attribute skin[] = {
    {0, 4, GL_SHORT, kind::integer, 0},           {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 8},
    {2, 4, GL_UNSIGNED_BYTE, kind::normalized, 12}, {3, 4, GL_UNSIGNED_BYTE, kind::normalized, 16},
    {4, 4, GL_UNSIGNED_BYTE, kind::integer, 20},  {5, 4, GL_UNSIGNED_BYTE, kind::normalized, 24},
    {6, 2, GL_SHORT, kind::integer, 28},
};
constexpr attribute model_static[] = {
    {0, 3, GL_FLOAT, kind::floats, 0},             {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 12},
    {2, 4, GL_UNSIGNED_BYTE, kind::normalized, 16}, {3, 4, GL_UNSIGNED_BYTE, kind::normalized, 20},
    {4, 2, GL_FLOAT, kind::floats, 24},
};
// Matches model_static up to byte 24; the last 8 bytes are four integer shorts here instead of two
// floats.
constexpr attribute level[] = {
    {0, 3, GL_FLOAT, kind::floats, 0},             {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 12},
    {2, 4, GL_UNSIGNED_BYTE, kind::normalized, 16}, {3, 4, GL_UNSIGNED_BYTE, kind::normalized, 20},
    {4, 4, GL_SHORT, kind::integer, 24},
};
constexpr attribute xyz[] = {{0, 3, GL_FLOAT, kind::floats, 0}};
constexpr attribute xyzc[] = {{0, 3, GL_FLOAT, kind::floats, 0}, {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 12}};
constexpr attribute xyzt[] = {{0, 3, GL_FLOAT, kind::floats, 0}, {1, 2, GL_FLOAT, kind::floats, 12}};
constexpr attribute xyzct[] = {{0, 3, GL_FLOAT, kind::floats, 0},
                               {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 12},
                               {2, 2, GL_FLOAT, kind::floats, 16}};
constexpr attribute xfct[] = {{0, 4, GL_FLOAT, kind::floats, 0},
                              {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 16},
                              {2, 2, GL_FLOAT, kind::floats, 20}};
constexpr attribute p4t4[] = {{0, 4, GL_FLOAT, kind::floats, 0}, {1, 4, GL_FLOAT, kind::floats, 16}};
// Nine four-float vectors, 9 * 16 = 144 bytes.
constexpr attribute xft8[] = {
    {0, 4, GL_FLOAT, kind::floats, 0},   {1, 4, GL_FLOAT, kind::floats, 16}, {2, 4, GL_FLOAT, kind::floats, 32},
    {3, 4, GL_FLOAT, kind::floats, 48},  {4, 4, GL_FLOAT, kind::floats, 64}, {5, 4, GL_FLOAT, kind::floats, 80},
    {6, 4, GL_FLOAT, kind::floats, 96},  {7, 4, GL_FLOAT, kind::floats, 112},
    {8, 4, GL_FLOAT, kind::floats, 128},
};
constexpr attribute particle[] = {{0, 1, GL_UNSIGNED_INT, kind::integer, 0}};
constexpr attribute soft_vertex[] = {
    {0, 3, GL_FLOAT, kind::floats, 0},
    {1, 4, GL_UNSIGNED_BYTE, kind::normalized, 12},
    {2, 3, GL_FLOAT, kind::floats, 16},
    {3, 2, GL_SHORT, kind::integer, 28},
};
// Starts at location 7 because skin fills 0 to 6; the two tables together use 0 to 10 without
// overlap.
constexpr attribute skin_instance[] = {{7, 4, GL_FLOAT, kind::floats, 0},
                                       {8, 4, GL_FLOAT, kind::floats, 16},
                                       {9, 4, GL_FLOAT, kind::floats, 32},
                                       {10, 4, GL_FLOAT, kind::floats, 48}};
// Starts at location 5, right after the five locations of model_static.
constexpr attribute static_instance[] = {{5, 4, GL_FLOAT, kind::floats, 0},
                                         {6, 4, GL_FLOAT, kind::floats, 16},
                                         {7, 4, GL_FLOAT, kind::floats, 32},
                                         {8, 4, GL_FLOAT, kind::floats, 48}};
// Location 0 stays with the per-vertex integer of particle. The mixed types still fill 64 bytes:
// the last four bytes start at 60.
constexpr attribute particle_instance[] = {
    {1, 4, GL_FLOAT, kind::floats, 0},
    {2, 4, GL_FLOAT, kind::floats, 16},
    {3, 4, GL_UNSIGNED_SHORT, kind::normalized, 32},
    {4, 2, GL_UNSIGNED_SHORT, kind::normalized, 40},
    {5, 2, GL_UNSIGNED_SHORT, kind::integer, 44},
    {6, 4, GL_UNSIGNED_SHORT, kind::normalized, 48},
    {7, 4, GL_UNSIGNED_BYTE, kind::normalized, 56},
    {8, 4, GL_UNSIGNED_BYTE, kind::normalized, 60},
};

// Locations 7 to 10 may still be enabled from an instanced draw, so they are turned off here.
void dclv_model_skin()
{
    per_vertex(skin, 32);
    disable(7, 10);
}

void dclv_model_static()
{
    per_vertex(model_static, 32);
    disable(5, 10);
}

void dclv_level()
{
    per_vertex(level, 32);
    disable(5, 10);
}

// Leaves locations 7 to 10 as they are; idclv_model_skin_inst sets them from the instance data.
void dclv_model_skin_inst()
{
    per_vertex(skin, 32);
}

void idclv_model_skin_inst(u32 instance_offset)
{
    per_instance(skin_instance, instance_offset);
}

// Sets only 0 to 4. The instanced routine sets 5 to 8 and disables 9 and 10, so both calls are
// needed for a complete layout.
void dclv_model_static_inst()
{
    per_vertex(model_static, 32);
}

void idclv_model_static_inst(u32 instance_offset)
{
    per_instance(static_instance, instance_offset);
    disable(9, 10);
}

void dclv_XYZ()
{
    per_vertex(xyz, 12);
    disable(1, 10);
}

void dclv_XYZC()
{
    per_vertex(xyzc, 16);
    disable(2, 10);
}

void dclv_XYZT()
{
    per_vertex(xyzt, 20);
    disable(2, 10);
}

void dclv_XYZCT()
{
    per_vertex(xyzct, 24);
    disable(3, 8);
}

void dclv_XFCT()
{
    per_vertex(xfct, 28);
    disable(3, 10);
}

void dclv_P4T4()
{
    per_vertex(p4t4, 32);
    disable(2, 10);
}

void dclv_XFT8()
{
    per_vertex(xft8, 144);
    disable(9, 10);
}

void dclv_particle()
{
    per_vertex(particle, 4);
}

void idclv_particle(u32 instance_offset)
{
    per_instance(particle_instance, instance_offset);
    disable(9, 10);
}

void dclv_soft_vertex()
{
    per_vertex(soft_vertex, 32);
    disable(4, 10);
}

// The id is the index into m_plain. The size is only stored by v_register; the routines pass their
// own strides, and the two can differ: id 7 has size 96 but stride 32.
struct plain_entry {
    u32 id;
    void (*routine)();
    u32 size;
};

// Ids 0 and 12 have no entry, and 3 and 4 share one routine.
constexpr plain_entry plain_table[] = {
    {1, dclv_model_skin, 32},         {2, dclv_model_static, 32},      {3, dclv_level, 32},
    {4, dclv_level, 32},              {5, dclv_model_skin_inst, 80},   {6, dclv_model_skin_inst, 80},
    {7, dclv_model_static_inst, 96},  {8, dclv_XYZ, 12},               {9, dclv_XYZC, 16},
    {10, dclv_XYZT, 20},              {11, dclv_XYZCT, 24},            {13, dclv_XFCT, 28},
    {14, dclv_P4T4, 32},              {15, dclv_XFT8, 144},            {16, dclv_particle, 68},
    {17, dclv_soft_vertex, 32},
};

struct instanced_entry {
    u32 id;
    void (*routine)(u32);
};

constexpr instanced_entry instanced_table[] = {
    {5, idclv_model_skin_inst},
    {6, idclv_model_skin_inst},
    {7, idclv_model_static_inst},
    {16, idclv_particle},
};

} // namespace

void cbackend_OGL::v_register()
{
    // Cleared first, so ids without an entry keep a null routine, which the apply functions test
    // for.
    for (declaration& d : m_plain)
        d = {};
    for (declaration& d : m_instanced)
        d = {};
    for (const plain_entry& entry : plain_table)
        m_plain[entry.id] = {entry.routine, nullptr, entry.size};
    // 64 is the stride that per_instance uses.
    for (const instanced_entry& entry : instanced_table)
        m_instanced[entry.id] = {nullptr, entry.routine, 64};
    // One more than the highest id of each table, 17 and 16. An entry with a higher id needs its
    // count raised too, or the apply functions ignore it.
    m_plain_count = 18;
    m_instanced_count = 17;
}

// An id out of range or without a routine changes nothing, so the attributes of the previous
// declaration stay in force.
void cbackend_OGL::apply_declaration(u32 id)
{
    if (id < m_plain_count && m_plain[id].plain)
        m_plain[id].plain();
}

// The buffer with the instance data must be bound to GL_ARRAY_BUFFER before this call;
// instance_offset counts bytes from its start.
void cbackend_OGL::apply_instanced_declaration(u32 id, u32 instance_offset)
{
    if (id < m_instanced_count && m_instanced[id].instanced)
        m_instanced[id].instanced(instance_offset);
}

} // namespace urender
