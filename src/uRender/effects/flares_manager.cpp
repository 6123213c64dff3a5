// The flares manager's descriptions, their file, and its queue of new
// instances.

#include <cmath>
#include <cstdio>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "uRender/front/flares.h"
#include "vEdiroz/engine/cengine.h"

namespace flares {

namespace {

// Both arrays of the file hold at most this many records.
constexpr u32 largest_count = 0xFFFF;

// Bits 0-2 and 3-4 of "flags0" are all the element keeps.
constexpr u8 flags0_bits = 0x1F;

// Whether the array's count fits 16 bits; otherwise the archive fails with
// a "!" line (it already refuses counts beyond its data).
template <class Rows>
bool fits(const Rows& rows, u_archive& in, const char* what)
{
    // A null array passes, and the callers then skip their loops over it.
    if (!rows || rows->count() <= largest_count)
        return true;
    // For a flare's elements, `in` is the description's own row, so the failure makes
    // manager::load discard that description and stop.
    in.fail("flares: %u %s are more than %u", rows->count(), what, largest_count);
    return false;
}

} // namespace

// ---- the file ------------------------------------------------------------------------

void element::load(u_archive& in)
{
    // Higher bits are dropped on reading: 0xE1 is kept as 0x01. The five bits that remain are the
    // five that save names.
    flags0 = in.r_bool8(0, "flags0") & flags0_bits;
    (void)in.r_str_borrowed(0, "caption");
    color = in.r_color_vec4f(0, "color");
    size = in.r_vec2f(0, "size");
    offset = in.r_vec2f(0, "offset");
    position = in.r_fp32(0, "position");
    rotation = in.r_angle(0, "rotation");
    size_to_src = in.r_fp32(0, "size_to_src");
    // Two bits are kept, so the value is 0 to 3 and a stored 5 becomes 1. cone_fade and
    // distance_fade are cut the same way.
    fade_to_src = in.r_u8(0, "fade_to_src") & 3;
    fade_to_src_start = in.r_fp32(0, "fade_to_src_start");
    fade_to_src_end = in.r_fp32(0, "fade_to_src_end");
    cone_fade = in.r_u8(0, "cone_fade") & 3;
    cone_fade_start = in.r_angle(0, "cone_fade_start");
    cone_fade_end = in.r_angle(0, "cone_fade_end");
    // Columns and rows keep five bits each, 0 to 31, while tf_num keeps its whole byte.
    tf_columns = in.r_u8(0, "tf_columns") & 0x1F;
    tf_rows = in.r_u8(0, "tf_rows") & 0x1F;
    tf_num = in.r_u8(0, "tf_num");
}

void element::save(u_archive& out) const
{
    out.w_bool8(0, "flags0", "bool8",
                {{"drawn", (flags0 & 0x01) != 0},
                 {"flag1", (flags0 & 0x02) != 0},
                 {"flag2", (flags0 & 0x04) != 0},
                 {"flag3", (flags0 & 0x08) != 0},
                 {"flag4", (flags0 & 0x10) != 0}});
    // load reads the caption and discards it, so an empty one is written to keep the field in its
    // place.
    out.w_str(0, "caption", "stringz", str_shared::empty);
    out.w_color_vec4f(0, "color", "color, vec4f", color);
    out.w_vec2f(0, "size", "vec2f", size);
    out.w_vec2f(0, "offset", "vec2f", offset);
    out.w_fp32(0, "position", "fp32", position);
    out.w_angle(0, "rotation", "angle, fp32", rotation);
    out.w_fp32(0, "size_to_src", "fp32", size_to_src);
    out.w_u8(0, "fade_to_src", "u8", fade_to_src);
    out.w_fp32(0, "fade_to_src_start", "fp32", fade_to_src_start);
    out.w_fp32(0, "fade_to_src_end", "fp32", fade_to_src_end);
    out.w_u8(0, "cone_fade", "u8", cone_fade);
    out.w_angle(0, "cone_fade_start", "angle, fp32", cone_fade_start);
    out.w_angle(0, "cone_fade_end", "angle, fp32", cone_fade_end);
    out.w_u8(0, "tf_columns", "u8", tf_columns);
    out.w_u8(0, "tf_rows", "u8", tf_rows);
    out.w_u8(0, "tf_num", "u8", tf_num);
}

void def::load(u_archive& in)
{
    name = in.r_str(0, "name");
    (void)in.r_str_borrowed(0, "description");
    texture_name = archive_fields::r_reference(in, 0, "texture_name", "texture, str_shared");
    shader_name = archive_fields::r_reference(in, 0, "shader_name", "shader, str_shared");
    fade_in_time = in.r_fp32(0, "fade_in_time");
    fade_out_time = in.r_fp32(0, "fade_out_time");
    // The angle waits in a local because the member holds its cosine, set at the end of this
    // method.
    const float fade_angle = in.r_angle(0, "fade_to_camera");
    distance_fade = in.r_u8(0, "distance_fade") & 3;
    distance_fade_start = in.r_fp32(0, "distance_fade_start");
    distance_fade_end = in.r_fp32(0, "distance_fade_end");
    occ_scale = in.r_fp32(0, "occ_scale");
    cull_distance = in.r_fp32(0, "cull_distance");
    // Loading into a description already filled replaces its elements and does not add to them.
    elements.clear();
    auto rows = in.r_array(0, "elements", "element_%02d");
    if (fits(rows, in, "elements of a flare"))
        for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
            element read;
            read.load(**row);
            // An element is kept if it is flagged as drawn and its row was read without failure;
            // others are passed over and the loop goes on. It ends early only when the list cannot
            // grow. A later save therefore writes just the kept elements.
            if ((read.flags0 & element_flags::drawn) && !(*row)->failed() && !elements.push_back(read))
                break;
        }
    // The shader stays null unless both names are given.
    shader = nullptr;
    if (shader_name.size() && texture_name.size()) {
        char textures[300];
        // After "t_base=" and the closing zero, 292 characters remain for the name; snprintf cuts
        // off what is beyond them.
        std::snprintf(textures, sizeof(textures), "t_base=%s", texture_name.c_str());
        urender::create_shader(shader, shader_name.c_str(), textures, nullptr, urender::new_variation, "flares");
    }
    // An angle of 60 degrees is kept as 0.5, and save turns it back with the arc cosine.
    fade_to_camera = std::cos(fade_angle);
}

void def::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    out.w_str(0, "description", "stringz", str_shared::empty);
    out.w_str(0, "texture_name", "texture, str_shared", texture_name);
    out.w_str(0, "shader_name", "shader, str_shared", shader_name);
    out.w_fp32(0, "fade_in_time", "fp32", fade_in_time);
    out.w_fp32(0, "fade_out_time", "fp32", fade_out_time);
    // The clamp keeps a cosine slightly outside -1..1 from giving NaN. A NaN member comes out of
    // fmin as 1 and is saved as angle 0.
    out.w_angle(0, "fade_to_camera", "angle, fp32", std::acos(std::fmax(-1.0f, std::fmin(1.0f, fade_to_camera))));
    out.w_u8(0, "distance_fade", "u8", distance_fade);
    out.w_fp32(0, "distance_fade_start", "fp32", distance_fade_start);
    out.w_fp32(0, "distance_fade_end", "fp32", distance_fade_end);
    out.w_fp32(0, "occ_scale", "fp32", occ_scale);
    out.w_fp32(0, "cull_distance", "fp32", cull_distance);
    // The count is given up front, so the loop must take exactly one row for each element.
    auto rows = out.w_array(0, "elements", "element_%02d", elements.size());
    for (const element& e : elements)
        e.save(**rows->next());
}

void manager::load()
{
    char path[] = "content\\scripts\\flares.bin";
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    // A missing file and an empty one both leave `in` null and end in the same message.
    u_archive_ptr in = chunk && chunk->size() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in) {
        rlog("! flares: \"%s\" is missing; no flare descriptions", path);
        return;
    }
    load(*in);
}

void manager::load(u_archive& in)
{
    auto rows = in.r_array(0, "descriptions", "");
    if (!fits(rows, in, "flare descriptions"))
        return;
    for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
        // Each description is allocated on its own and the list holds pointers, so the addresses
        // find_def hands out stay valid while the list grows.
        def* read = new def;
        read->load(**row);
        // The damaged description is not in the list yet, so it is deleted here, after its name
        // has been logged.
        if ((*row)->failed()) {
            rlog("! flares: the description '%s' is damaged; the descriptions before it are kept",
                 read->name.c_str());
            delete read;
            return;
        }
        if (m_defs.size() >= largest_count || !add_def(read))
            return;
    }
}

void manager::save(u_archive& out) const
{
    auto rows = out.w_array(0, "descriptions", "Item %04d", m_defs.size());
    for (const def* description : m_defs)
        description->save(**rows->next());
    if (m_defs.size() > 0)
        rlog("Flares successfully saved.");
}

// ---- descriptions and instances ------------------------------------------------------

manager::~manager() { manager::unload(); }

void manager::unload()
{
    {
        // The lock guards the queue that create fills, and is let go before the rest is torn down.
        threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
        m_new.clear();
    }
    // Instances go before the descriptions because each points to one through desc. After this
    // call, no handle from create may be used to reach its description.
    m_live.clear();
    for (def* description : m_defs)
        delete description;
    m_defs.clear();
}

// Takes ownership whatever the outcome: when the list cannot grow the description is deleted, so a
// caller must not touch the pointer after false.
bool manager::add_def(def* description)
{
    if (m_defs.push_back(description))
        return true;
    delete description;
    return false;
}

const def* manager::find_def(const str_shared& name) const
{
    // A linear search in load order; of two descriptions with the same name, the first is found.
    for (const def* description : m_defs)
        if (description->name == name)
            return description;
    return nullptr;
}

instance_ptr manager::create(const str_shared& name)
{
    // The descriptions are read without a lock, so create must not run while they are being loaded
    // or unloaded.
    const def* description = find_def(name);
    if (!description)
        return nullptr;
    instance_ptr made(new instance);
    // The description is set before the instance enters the queue, so whoever takes it from there
    // finds it complete.
    made->desc = description;
    threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
    // If the queue cannot grow the caller gets null, the same answer as for an unknown name. On
    // success the queue and the caller hold the same instance.
    if (!m_new.push_back(made))
        return nullptr;
    return made;
}

} // namespace flares
