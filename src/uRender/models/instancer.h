#pragma once
// instancer: instanced drawing of repeated models, one object made by crender
// at start-up. The material-sorted drawing binds the instanced vertex format
// of a batch's first model, pushes every item of an instanced technique
// between begin and end, and end draws them: items of one mesh together,
// in push order, one instanced draw (backend opcode 0x0E) per group of up
// to the model's batch size (0 meaning 256), meshes in the order of their
// first item. Each item gets one 64-byte record in the backend's per-frame
// dynamic vertex stream: rows 0-2 its transform (followed by the view
// transform in the main phases 0 and 1; world space in the shadow and depth
// phases), row 3 the owner's ambient sample in the main phases, else zero.
//
// Skins are instanced too: a one-bone skin folds its bone's skinning
// transform into rows 0-2 (stream_NB, stream_SB); a skin of several bones
// keeps the plain rows (stream_NBx, stream_SBx) and the group's palettes,
// each item's bones in order, go after the records as "sbones_array" with
// "sbones_istep" the row step between two items (3 x the bone count). A
// skin's batch size (80 / bones) keeps the group's palette within 80 bones.
//
// Threads: the recording (main) thread; no lock.

#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "uRender/gather/render_items.h"

namespace vformat {

// One instance record: four rows of four floats.
struct v_instance_data {
    float rows[4][4];
};
static_assert(sizeof(v_instance_data) == 64);

} // namespace vformat

namespace urender {

class instancer {
public:
    static constexpr u32 max_group = 256;
    using group = u_svector<r_item_std*, max_group>;

    void begin() {}
    // The item lives until end.
    void push(r_item_std& item);
    // Groups and draws every pushed item; the list is empty afterwards.
    void end();
    // Writes the group's records, issues its draw and empties it.
    void render(group& items);

    // The record layouts of static meshes: main phases (transform then
    // view, ambient sample) and the shadow and depth phases (world
    // transform, zero).
    static void stream_NS(vformat::v_instance_data* out, const group& items, const _matrix& view);
    static void stream_SS(vformat::v_instance_data* out, const group& items);
    // The skin layouts: one bone folded in (NB, SB), or palettes (NBx, SBx).
    static void stream_NB(vformat::v_instance_data* out, const group& items, const _matrix& view);
    static void stream_NBx(vformat::v_instance_data* out, const group& items, const _matrix& view);
    static void stream_SB(vformat::v_instance_data* out, const group& items);
    static void stream_SBx(vformat::v_instance_data* out, const group& items);
    // The group's palettes and row step (skins of several bones).
    static void upload_palettes(const group& items);

    // The draws issued so far and the instances they drew (for tests and
    // statistics).
    u32 draws() const { return m_draws; }
    u32 instances() const { return m_instances; }

private:
    u_vector<r_item_std*> m_items;
    u32 m_draws = 0;
    u32 m_instances = 0;
};

} // namespace urender
