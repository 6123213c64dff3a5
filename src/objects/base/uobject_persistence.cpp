// The world object's two archive layers: spawn data (placed by the level
// editor, also saved) and state (saves only), and bringing the object into
// and out of the world around them. Game thread.

#include <cfloat>
#include <cmath>

#include "objects/base/ai_engine.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/fx.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "objects/base/net_relevance.h"
#include "objects/base/object_scripts.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Bits of the spawn data's "oflags".
constexpr u8 oflag_render_option0 = 1u << 0;
constexpr u8 oflag_render_option1 = 1u << 1;
constexpr u8 oflag_ghost = 1u << 2;
constexpr u8 oflag_casts_shadow = 1u << 3;
constexpr u8 oflag_fixed_sector = 1u << 4;
constexpr u8 oflag_never_sleeps = 1u << 5;
constexpr u8 oflag_force_realtime = 1u << 6;
constexpr u8 oflag_dao = 1u << 7;
// Bits of "sflags".
constexpr u8 sflag_net_relevant = 1u << 0;
constexpr u8 sflag_keep_in_save_base = 1u << 1;
// Bits of the state's "control_type".
constexpr u8 control_animated = 1u << 0;
constexpr u8 control_scripted = 1u << 1;
constexpr u8 control_fx = 1u << 2;
constexpr u8 control_root_mover = 1u << 3;
constexpr u8 control_root_mover_option = 1u << 4;

constexpr u64 render_option0 = u64(1) << 47;
constexpr u64 render_option1 = u64(1) << 48;
// Render models of objects whose scale differs from 1.
constexpr u32 spawn_model_scaled = 3;
constexpr u32 spawn_model_plain = 1;
constexpr u16 unknown_sector = 0xFFFF;

// A value that is not a number has no place in the packed fields.
float finite_or_zero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// 1/sqrt(x) refined by one Newton step.
float reciprocal_root(float x)
{
    const float y = 1.0f / std::sqrt(x);
    return y * (1.5f - 0.5f * x * y * y);
}

void set_word_bit(std::atomic<u64>& word, u64 bit, bool on)
{
    if (on)
        word.fetch_or(bit);
    else
        word.fetch_and(~bit);
}

void set_query_flag(std::atomic<u16>& mask, u16 bit, bool on)
{
    if (on)
        mask.fetch_or(bit, std::memory_order_relaxed);
    else
        mask.fetch_and(u16(~bit), std::memory_order_relaxed);
}

u8 oflags_of(const uobject& object)
{
    const u16 query = object.query_flags();
    u8 bits = 0;
    bits |= (object.render_word0 & render_option0) ? oflag_render_option0 : 0;
    bits |= (object.render_word0 & render_option1) ? oflag_render_option1 : 0;
    bits |= (query & query_flag::ghost) ? oflag_ghost : 0;
    bits |= (query & query_flag::no_shadow) ? 0 : oflag_casts_shadow;
    bits |= (query & query_flag::fixed_sector) ? oflag_fixed_sector : 0;
    bits |= (object.object_flags & object_flag::never_sleeps) ? oflag_never_sleeps : 0;
    bits |= (object.object_flags & object_flag::force_realtime) ? oflag_force_realtime : 0;
    bits |= (object.render_word0 & renderable::dao_dynamic) ? oflag_dao : 0;
    return bits;
}

void w_flag_byte(u_archive& out, const char* name, u8 bits)
{
    const auto bit = [bits](u32 i) { return (bits & (1u << i)) != 0; };
    out.w_bool8(0, name, "bool8",
                {{"b0", bit(0)}, {"b1", bit(1)}, {"b2", bit(2)}, {"b3", bit(3)}, {"b4", bit(4)}, {"b5", bit(5)},
                 {"b6", bit(6)}, {"b7", bit(7)}});
}

void load_flags(uobject& object, u8 oflags, u8 sflags)
{
    set_word_bit(object.render_word0, render_option0, (oflags & oflag_render_option0) != 0);
    set_word_bit(object.render_word0, render_option1, (oflags & oflag_render_option1) != 0);
    set_query_flag(object.type_flags, query_flag::ghost, (oflags & oflag_ghost) != 0);
    set_query_flag(object.type_flags, query_flag::no_shadow, (oflags & oflag_casts_shadow) == 0);
    set_query_flag(object.type_flags, query_flag::fixed_sector, (oflags & oflag_fixed_sector) != 0);
    object.set_object_flag(object_flag::never_sleeps, (oflags & oflag_never_sleeps) != 0);
    object.set_object_flag(object_flag::force_realtime, (oflags & oflag_force_realtime) != 0);
    object.set_object_flag(object_flag::net_relevant, (sflags & sflag_net_relevant) != 0);
    object.set_object_flag(object_flag::keep_in_save_base, (sflags & sflag_keep_in_save_base) != 0);
}

// Unit rows of the identity replace rows of zero length, which have no
// direction to keep (and would otherwise become infinities).
_matrix normalised_axes(const _matrix& pose)
{
    _matrix out = pose;
    _vector* rows[3] = {&out.i, &out.j, &out.k};
    const _vector* units[3] = {&m4f_identity.i, &m4f_identity.j, &m4f_identity.k};
    for (u32 k = 0; k < 3; ++k) {
        const float r = object_math::length2(*rows[k]);
        *rows[k] = r >= 1e-14f ? object_math::scaled(*rows[k], reciprocal_root(r)) : *units[k];
    }
    return out;
}

void place_from_pose(uobject& object, _matrix pose)
{
    if (!object_math::finite_pose(pose)) {
        rlog("! %s: the placed transform is not finite, the identity is used", object.name().c_str());
        pose = m4f_identity;
    }
    object.scale = {1, 1, 1};
    if (!object_math::unit_axes(pose)) {
        const _vec3<float> s = {std::sqrt(object_math::length2(pose.i)), std::sqrt(object_math::length2(pose.j)),
                                std::sqrt(object_math::length2(pose.k))};
        if (object.scale_allowed() && s.x >= 1e-7f && s.y >= 1e-7f && s.z >= 1e-7f)
            object.scale = s;
        else
            pose = normalised_axes(pose);
    }
    object.force_transform(pose, 1);
    object.spatial_invalidate_saved();
}

void load_model(uobject& object, const str_shared& read)
{
    str_shared wanted = read;
    if (wanted.size() == 0)
        wanted = object.dlc_model_name();
    else
        object.dlc_model_name(wanted);
    if (wanted.size() == 0 || !g_render) {
        object.model.reset();
        return;
    }
    object.model =
        g_render->model_create(wanted, nullptr, object.is_scaled() ? spawn_model_scaled : spawn_model_plain);
}

void load_dao(renderable& object, u16 percent)
{
    float q = float(percent) / 100.0f * 65535.0f;
    q = q < 0.0f ? 0.0f : (q > 65535.0f ? 65535.0f : q);
    const u64 value = u64(u32(q));
    object.change_word0([value](u64 word) {
        return (word & ~(renderable::dao_current_bits | renderable::dao_target_bits)) |
               (value << renderable::dao_current_shift) | (value << renderable::dao_target_shift);
    });
}

// A saved root mover: made (with its saved mode, local mode off) when the
// object has none, then its saved fields.
void load_root_mover(uobject& object, u_archive& in, u16 version, u8 kinds)
{
    if (!object.root_mover) {
        object.create_rootmover((kinds & control_root_mover_option) != 0, 0);
        object.clear_ideal_params();
        object.update_once();
        object.scheduler_rtp_enable("root-mover motion startup");
        object.still_count(0);
    }
    object.root_mover->load_active(in, version);
}

// The players' states follow "control_type" only for the players the saver
// had. A saved state carries no length, so one this control cannot read (a
// player it lacks, fx it cannot make) cannot be stepped over: the archive
// fails there, and the rest of the record reads as defaults instead of
// being misread from that state's bytes.
void load_control_state(uobject& object, u_archive& in, u16 version, uskeleton::skeleton& control)
{
    const u8 kinds = in.r_bool8(0, "control_type");
    control.game_mtl_override = in.r_u8(0, "game_mtl_override");
    animated_control* animated = control.is_animated();
    scripted_control* scripted = control.is_scripted();
    if (((kinds & control_animated) && !animated) || ((kinds & control_scripted) && !scripted)) {
        in.fail("%s: the saved animation state does not fit the model's players", object.name().c_str());
        return;
    }
    if (animated) {
        if (kinds & control_animated)
            animated->load_active(in, version);
        // The mover's fields are saved after the animated player's.
        if ((kinds & control_root_mover) && (kinds & control_animated))
            load_root_mover(object, in, version, kinds);
        else if (object.root_mover)
            object.delete_rootmover();
    }
    if (scripted && (kinds & control_scripted))
        scripted->load_active(in, version);
    if (!(kinds & control_fx))
        return;
    if (object.try_create_fx())
        control.is_fx()->load_active(in, version);
    else
        in.fail("%s: the saved facial animation has no fx to load it", object.name().c_str());
}

} // namespace

// ---- spawn data ---------------------------------------------------------------

void uobject::load_dynamic(u_archive& in, u16 version)
{
    bones_frame = 0xFFFFFFFF;
    bounding_box = {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}};
    att_bone_id = no_bone;
    att_offset = m43f_identity;

    const str_shared read_name = archive_fields::r_reference(in, 0, "name", "name");
    if (name().size() == 0)
        name(read_name);
    const u8 oflags = in.r_bool8(0, "oflags");
    const u8 sflags = in.r_bool8(0, "sflags");
    load_flags(*this, oflags, sflags);

    place_from_pose(*this, in.r_pose(0, ""));
    load_model(*this, archive_fields::r_reference(in, 0, "visual", "ref_model"));
    object_flags &= ~object_flag::visible;
    on_create_model();
    const u64 dynamic = (oflags & oflag_dao) ? dao_dynamic : 0;
    change_word0([dynamic](u64 word) { return (word & ~(dao_dynamic | dao_request)) | dao_request | dynamic; });

    load_dao(*this, in.r_u16(0, "dao_val"));
    const _vec4<float> aux = in.r_color_vec4f(0, "render_aux_val");
    aux_values({finite_or_zero(aux.x), finite_or_zero(aux.y), finite_or_zero(aux.z)});
    load_vs_vs(vs_graph, in, vss_ver(), this, version);
    in.r_bool(0, "vs_active");
    on_load_dynamic();
    entry().sector = in.r_u16(0, "spatial_sector");
    if (entry().sector != unknown_sector)
        set_query_flag(type_flags, query_flag::sector_dirty, false);
    update_use_flags();
}

void uobject::save_dynamic(u_archive& out)
{
    out.w_str(0, "name", "name", name());
    w_flag_byte(out, "oflags", oflags_of(*this));
    const u8 sflags = u8(((object_flags & object_flag::net_relevant) ? sflag_net_relevant : 0) |
                         ((object_flags & object_flag::keep_in_save_base) ? sflag_keep_in_save_base : 0));
    w_flag_byte(out, "sflags", sflags);
    out.w_pose(0, "", "pose, matrix", xform);
    out.w_str(0, "visual", "ref_model", model ? model->name() : str_shared());
    const double target = double((render_word0 & dao_target_bits) >> dao_target_shift);
    out.w_u16(0, "dao_val", "u16", u16(std::floor(target * 100.0 / 65535.0 + 0.5)));
    out.w_color_vec4f(0, "render_aux_val", "color, vec4f",
                      {aux_decode(render_word1, 0), aux_decode(render_word1, 1), aux_decode(render_word1, 2), 0.0f});
    save_vs_vs(vs_graph, out, vss_ver(), this);
    out.w_bool(0, "vs_active", "bool", true);
    out.w_u16(0, "spatial_sector", "u16", unknown_sector);
}

// The box comes first: once registered, the object's update may run on a
// worker at once, and it writes the box itself.
void uobject::on_load_dynamic()
{
    update_bounding_box();
    set_query_flag(type_flags, query_flag::transient, false);
    spatial_register();
    const object_ref self(this);
    g_entity_scheduler.register_(self);
    scheduler_rtp_enable("spawn");
    g_entity_scheduler.run_twice(self);
}

void uobject::unload_dynamic()
{
    aux_data_clear();
    // A relink still waiting on the game's list would call into the graph
    // that clear_vs_vs deletes.
    if (vs_graph && g_game)
        g_game->link_callbacks.remove(relink_callback(vs_graph));
    clear_vs_vs();
    while (!children.empty()) {
        const u32 before = children.size();
        destroy_child(&children.back());
        // A kind whose remove_child keeps the entry must not hold this loop.
        if (children.size() == before)
            children.erase(before - 1);
    }
    const object_ref self(this);
    net_relevant_unregister(self);
    if (uobject* living = parent.get()) {
        living->remove_child(this, parent_context{parent_context::kind_destroy});
        parent.reset();
    }
    on_delete_model();
    if (agent)
        delete_agents();
    if (g_uai_server)
        g_uai_server->on_object_unload(this);
    g_entity_scheduler.unregister_(self);
    spatial_unregister(0);
    set_query_flag(type_flags, query_flag::transient, false);
    set_query_flag(type_flags, query_flag::fast_explosion, false);
    name(str_shared());
    {
        // A sound's owner read may come from a loading frame meanwhile.
        const gtl::intrusive_base::owner_lock hold(*this);
        xform = m4f_identity;
    }
    if (g_level && g_level->controlled_entity() == this)
        g_level->control_entity(nullptr);
    if (g_level && g_level->viewed_entity() == this)
        g_level->view_entity(nullptr);
}

// ---- state ----------------------------------------------------------------------

void uobject::load_active(u_archive& in, u16 version)
{
    const u16 own_id = id;
    const u32 props0 = in.r_u32(0, "_props0");
    object_flags = in.r_u32(0, "_props1");
    base_id = u16(props0 >> 16);
    id = own_id;
    object_flags &= ~object_flag::net_registered;
    // Collidable as parenting keeps it: an object with a form that lies in
    // the world; a carried one is not, whatever form it keeps for when it
    // is dropped.
    set_object_flag(object_flag::collidable, cform.get() != nullptr && !parent.get());

    in.r_u32(0, "vs");
    vs_callback_list graphs;
    enum_vs(graphs);
    for (const named_vs& entry : graphs)
        if (entry.graph)
            entry.graph->load_active(in, version);

    if (uskeleton::skeleton* control = skeleton())
        load_control_state(*this, in, version, *control);
}

void uobject::save_active(u_archive& out)
{
    out.w_u32(0, "_props0", "u32", u32(id) | (u32(base_id) << 16));
    out.w_u32(0, "_props1", "u32", object_flags & ~object_flag::still_count);
    vs_callback_list graphs;
    enum_vs(graphs);
    out.w_u32(0, "vs", "u32", graphs.size());
    for (const named_vs& entry : graphs)
        if (entry.graph)
            entry.graph->save_active(out);

    uskeleton::skeleton* control = skeleton();
    if (!control)
        return;
    u8 kinds = 0;
    kinds |= control->is_animated() ? control_animated : 0;
    kinds |= control->is_scripted() ? control_scripted : 0;
    kinds |= control->is_fx() ? control_fx : 0;
    kinds |= root_mover ? control_root_mover : 0;
    kinds |= (root_mover && root_mover->root_movement()) ? control_root_mover_option : 0;
    w_flag_byte(out, "control_type", kinds);
    out.w_u8(0, "game_mtl_override", "u8", u8(control->game_mtl_override));
    if (animated_control* animated = control->is_animated()) {
        animated->save_active(out);
        if (root_mover)
            root_mover->save_active(out);
    }
    if (scripted_control* scripted = control->is_scripted())
        scripted->save_active(out);
    if (uskeleton::fx* fx = control->is_fx())
        fx->save_active(out);
}
