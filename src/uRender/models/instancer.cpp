/*
 * Collects pushed items, sorts them into groups that share a mesh and turns each group into a
 * single instanced draw. Control runs from end, which forms the groups, to render, which picks a
 * record layout from the first item's kind and bone count and from the current phase. The layout
 * writers then fill the locked stream memory, one record per item in group order. Skins of several
 * bones also need their palettes sent before the draw.
 */
#include "uRender/models/instancer.h"

#include <cstring>

#include "animation/skeleton/bone_math.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/renderable.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/model_skin.h"
#include "uRender/models/model_std.h"

namespace urender {

namespace {

constexpr u32 record_size = sizeof(vformat::v_instance_data);
constexpr u32 instanced_triangle_list = 4;

void write_rows(vformat::v_instance_data& record, const matrix_43T& rows, const _vector& last)
{
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            record.rows[r][c] = rows.m[r][c];
    record.rows[3][0] = last.x;
    record.rows[3][1] = last.y;
    record.rows[3][2] = last.z;
    record.rows[3][3] = last.w;
}

// The kind test is what makes the downcast valid; a null result sends the caller down the static
// mesh path.
const model_skin* skin_of(const r_item_std& item)
{
    return item.model->kind() == model_kind::skin ? static_cast<const model_skin*>(item.model) : nullptr;
}

// The skinning transform of a one-bone skin's bone; null when the skin has
// no skeleton to read.
const matrix_43T* single_bone(const r_item_std& item)
{
    // A null return also covers an empty bone list and a bone index beyond the skeleton; the
    // callers then use the item's transform alone.
    const model_skin* skin = skin_of(item);
    const cskeleton* control = skin ? skin->skeleton() : nullptr;
    if (!control || skin->bones().empty() || skin->bones()[0] >= control->bone_count())
        return nullptr;
    return &control->bones()[skin->bones()[0]].render;
}

// The result never exceeds the capacity of a group: a batch size of 26 stays 26, while 0 and 300
// both give 256.
u32 limit_of(model_base& model)
{
    const u32 size = model.batch_size();
    return size == 0 || size > instancer::max_group ? instancer::max_group : size;
}

} // namespace

void instancer::push(r_item_std& item) { (void)m_items.push_back(&item); }

void instancer::end()
{
    // Each pass takes the first item's mesh and packs the items of other meshes to the front of
    // the list, in order. With meshes A B A C the first pass draws both A items and leaves B C.
    // The first item always matches its own mesh, so every pass shortens the list and the loop
    // ends.
    group items;
    while (!m_items.empty()) {
        model_base* lead = m_items[0]->model;
        const model_mesh* mesh = lead->mesh().get();
        const u32 limit = limit_of(*lead);
        u32 kept = 0;
        for (u32 i = 0; i < m_items.size(); ++i) {
            r_item_std* item = m_items[i];
            if (item->model->mesh().get() != mesh) {
                m_items[kept++] = item;
                continue;
            }
            (void)items.push_back(item);
            // Drawing at the limit empties the group, so the next push has room.
            if (items.size() >= limit)
                render(items);
        }
        m_items.truncate(kept);
        if (!items.empty())
            render(items);
    }
}

void instancer::render(group& items)
{
    // The cast is unchecked: only items whose model is a model_std may reach this point.
    const model_std& lead = static_cast<const model_std&>(*items[0]->model);
    // The items of a group share one mesh pointer, so a first item without a mesh means that none
    // has one.
    if (!lead.mesh()) {
        items.clear();
        return;
    }
    const u32 phase = rimpl.phase();
    const model_skin* skin = skin_of(*items[0]);
    const bool palette = skin && skin->bones().size() >= 2;
    u32 first = 0;
    auto* records = static_cast<vformat::v_instance_data*>(backend_mt.vb_lock(items.size(), record_size, first));
    // When the stream gives no memory the group is dropped undrawn and the counters stay as they
    // are.
    if (records) {
        if (!skin)
            phase <= 1 ? stream_NS(records, items, backend_mt.v()) : stream_SS(records, items);
        else if (!palette)
            phase <= 1 ? stream_NB(records, items, backend_mt.v()) : stream_SB(records, items);
        else
            phase <= 1 ? stream_NBx(records, items, backend_mt.v()) : stream_SBx(records, items);
        backend_mt.vb_unlock(items.size(), record_size);
        if (palette)
            upload_palettes(items);
        u32 first_index = 0, triangles = 0;
        lead.index_range(phase, first_index, triangles);
        const model_mesh& mesh = *lead.mesh();
        // The lock reports its position in records and the draw takes bytes: record 10 starts at
        // byte 640.
        backend_mt.draw_instanced(instanced_triangle_list, mesh.first_vertex, mesh.vertex_count, first_index, triangles,
                                  first * record_size, items.size(), record_size, palette);
        ++m_draws;
        m_instances += items.size();
    }
    // Reached after a failed lock too, since end goes on filling the same group.
    items.clear();
}

void instancer::stream_NS(vformat::v_instance_data* out, const group& items, const _matrix& view)
{
    for (u32 i = 0; i < items.size(); ++i) {
        const r_item_std& item = *items[i];
        // The item's transform applies first and the view second; swapping the operands would
        // misplace every instance.
        const matrix_43T placed = to_43T(mul(from_43T(*item.xform), view));
        write_rows(out[i], placed, item.owner ? dao_sample(*item.owner) : _vector{0, 0, 0, 0});
    }
}

void instancer::stream_SS(vformat::v_instance_data* out, const group& items)
{
    for (u32 i = 0; i < items.size(); ++i)
        write_rows(out[i], *items[i]->xform, {0, 0, 0, 0});
}

void instancer::stream_NB(vformat::v_instance_data* out, const group& items, const _matrix& view)
{
    for (u32 i = 0; i < items.size(); ++i) {
        const r_item_std& item = *items[i];
        const matrix_43T* bone = single_bone(item);
        const _matrix placed = mul(from_43T(*item.xform), view);
        // The bone transform goes in front of the item's, so a vertex passes through bone, item
        // and view in that order.
        write_rows(out[i], to_43T(bone ? mul(from_43T(*bone), placed) : placed),
                   item.owner ? dao_sample(*item.owner) : _vector{0, 0, 0, 0});
    }
}

void instancer::stream_NBx(vformat::v_instance_data* out, const group& items, const _matrix& view)
{
    stream_NS(out, items, view);
}

void instancer::stream_SB(vformat::v_instance_data* out, const group& items)
{
    for (u32 i = 0; i < items.size(); ++i) {
        const r_item_std& item = *items[i];
        const matrix_43T* bone = single_bone(item);
        write_rows(out[i], bone ? uskeleton::mul_43T(*bone, *item.xform) : *item.xform, {0, 0, 0, 0});
    }
}

void instancer::stream_SBx(vformat::v_instance_data* out, const group& items) { stream_SS(out, items); }

void instancer::upload_palettes(const group& items)
{
    // A bone takes three rows, so the array holds the palettes of max_bones bones.
    constexpr u32 max_rows = 3 * model_skin::max_bones;
    alignas(16) _vector rows[max_rows];
    u32 used = 0;
    // The first skin sets the step for the whole group, so the others must have as many bones.
    // With 4 bones the step is 12 and the third item's palette starts at row 24.
    const u32 step = 3 * skin_of(*items[0])->bones().size();
    for (u32 i = 0; i < items.size(); ++i) {
        const model_skin* skin = skin_of(*items[i]);
        const cskeleton* control = skin ? skin->skeleton() : nullptr;
        for (u32 b = 0; b < step / 3 && used + 3 <= max_rows; ++b, used += 3) {
            const u32 bone = skin ? skin->bones()[b] : 0;
            // A missing skeleton or bone still fills its three rows, with the identity; skipping
            // them would shift the palettes of all later items.
            const matrix_43T& m = control && bone < control->bone_count() ? control->bones()[bone].render : m43f_identity;
            std::memcpy(&rows[used], &m, sizeof m);
        }
    }
    backend_mt.cvar_set_array(model_skin::sbones_array, rows, used);
    backend_mt.cvar_set_int(model_skin::sbones_istep, s32(step));
}

} // namespace urender
