// The gameplay entity's data model: construction, small queries, per-frame
// hooks, static parameters and persistence. Hits, use and physics live in
// centity_hit.cpp, centity_use.cpp and centity_physics.cpp.

#include "objects/kinds/centity.h"
#include "objects/kinds/centity_listeners_local.h"

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/network_interp.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "sound/sound_fields.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

// Bits of the spawn data's "physics_flags" (P) and "add_physics_flags" (A)
// bytes and the entity_flags bit each one fills.
struct flag_bit {
    u8 byte_bit;
    u32 entity_bit;
};
// These bits are taken from the byte whatever the others say; the table below counts only when the
// physics bit is set.
constexpr flag_bit physics_bits_always[] = {
    {1u << 0, entity_flag::physics},
    {1u << 1, entity_flag::runtime_shell},
    {1u << 6, entity_flag::collision_form},
};
constexpr flag_bit physics_bits_with_shell[] = {
    {1u << 2, entity_flag::sleeping},
    {1u << 3, entity_flag::shell_option1},
    {1u << 4, entity_flag::kinematic_on_detach},
    {1u << 5, entity_flag::shell_type1},
};
// Bit 7 has no entity_flags counterpart: loading passes it to block_ai_los, and saving takes it
// from the query flags.
constexpr u8 physics_blocks_ai_los = 1u << 7;
constexpr flag_bit add_bits_always[] = {
    {1u << 0, entity_flag::collision_exists},
    {1u << 2, entity_flag::xform_motions},
};
constexpr flag_bit add_bits_with_shell[] = {
    {1u << 1, entity_flag::shell_option2},
};

// The item kind of bone names in string arrays.
constexpr str_shared::str_type bone_name_type = 20;
// Data older than this holds a "no_collision" bool in place of the group number.
constexpr u16 first_group_version = 3;
// From this version on the skeleton's checksum and bone count stand beside the model's; older data
// has the model's alone.
constexpr u16 skeleton_match_version = 4;
// The old bool maps to these two groups: true gives 4, false gives 1.
constexpr u16 no_collision_group = 4;
constexpr u16 default_collision_group = 1;

// Each row's flag is set or cleared, and flags outside the table keep their value. With
// physics_bits_always, byte 0x41 sets physics and collision_form and clears runtime_shell.
template <size_t N>
void fill_bits(u32& flags, u8 byte, const flag_bit (&table)[N])
{
    for (const flag_bit& row : table)
        flags = (byte & row.byte_bit) ? flags | row.entity_bit : flags & ~row.entity_bit;
}

// The inverse of fill_bits for one table: physics and collision_form set give 0x41 again. Callers
// join the bytes of two tables with |, which works because their byte bits don't overlap.
template <size_t N>
u8 byte_of(u32 flags, const flag_bit (&table)[N])
{
    u8 byte = 0;
    for (const flag_bit& row : table)
        if (flags & row.entity_bit)
            byte |= row.byte_bit;
    return byte;
}

template <size_t N>
void clear_bits(u32& flags, const flag_bit (&table)[N])
{
    for (const flag_bit& row : table)
        flags &= ~row.entity_bit;
}

// Mode 0 forces the flag off and 2 forces it on; other modes leave what the spawn data said.
void apply_mode(u32& flags, u32 bit, int mode)
{
    if (mode == 0)
        flags &= ~bit;
    else if (mode == 2)
        flags |= bit;
}

// Stands in when an entity has no parameter record, so entity_params can always return a
// reference.
const centity::static_params default_params;

} // namespace

// ---- model identity ------------------------------------------------------------

namespace {

// Null when the object has no skeleton or the skeleton has no model behind it; callers test for
// that before they touch bones.
const uskeleton::skeleton_value* skeleton_def(const uobject& object)
{
    const uskeleton::skeleton* control = object.skeleton();
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// The model's name, its skeleton definition and bone count, as the saved
// shell is matched against them: any change of the definition's bones
// changes the second value.
struct model_identity {
    // Zero in any of the three means there is nothing to compare, and load_dynamic doesn't take
    // zeros for a match in data of the current layout.
    u32 model = 0;
    u32 skeleton = 0;
    u32 bones = 0;
};

model_identity identity_of(const uobject& object)
{
    model_identity id;
    if (object.model)
        id.model = compression::crc32(object.model->name().c_str(), object.model->name().size());
    if (const uskeleton::skeleton_value* def = skeleton_def(object)) {
        // The checksum runs on over the definition's name and then the bone names in order, so
        // renaming, adding or reordering bones alters it. The start value and the final ~ are the
        // usual framing of CRC-32.
        u32 state = compression::crc32_inc(def->name.c_str(), def->name.size(), 0xFFFFFFFFu);
        // The + 1 takes in the closing zero byte, which keeps neighbouring names apart: "ab", "c"
        // and "a", "bc" would otherwise feed the same bytes.
        for (const uskeleton::bone_def& bone : def->bones)
            state = compression::crc32_inc(bone.name.c_str(), bone.name.size() + 1, state);
        id.skeleton = ~state;
        id.bones = def->bones.size();
    }
    return id;
}

} // namespace

// ---- static parameters ---------------------------------------------------------------

void centity::static_params::load(u_archive& in, u16 version)
{
    uobject::static_params::load(in, version);
    collision_sound = in.r_str(0, "collision_sound");
    collision_track = archive_fields::r_reference(in, 0, "collision_track", "camera_track, str_shared");
    // A track that is named is precached while the parameters load; an empty name is skipped.
    if (collision_track.size() != 0)
        camera_manager::precache_track(collision_track, false);
    collision_interval = in.r_u32(0, "collision_interval");
    collision_move = in.r_fp32(0, "collision_move");
    attach_threshold = in.r_fp32(0, "attach_threshold");
    attach_armor = in.r_fp32(0, "attach_armor");
}

void centity::static_params::save(u_archive& out) const
{
    uobject::static_params::save(out);
    out.w_str(0, "collision_sound", "stringz", collision_sound);
    out.w_str(0, "collision_track", "camera_track, str_shared", collision_track);
    out.w_u32(0, "collision_interval", "u32", collision_interval);
    out.w_fp32(0, "collision_move", "fp32", collision_move);
    out.w_fp32(0, "attach_threshold", "fp32", attach_threshold);
    out.w_fp32(0, "attach_armor", "fp32", attach_armor);
}

// The cast isn't checked: `params` of a centity must point to centity::static_params or a type
// derived from it.
const centity::static_params& centity::entity_params() const
{
    return params ? static_cast<const static_params&>(*params) : default_params;
}

// ---- construction -------------------------------------------------------------------

centity::centity() = default;

centity::~centity()
{
    // The shell normally went with unload_dynamic; one left by a load that
    // never became an unload goes here.
    cphysics_shell::destroy(physics_shell, 0);
}

// The shell goes before the base's data. The death sound is stopped only if it is still playing,
// but its feedback is released in both cases.
void centity::unload_dynamic()
{
    destroy_physics_shell();
    uobject_effect::unload_dynamic();
    if (usound::play_feedback* feedback = break_sound_death.feedback.get()) {
        if (feedback->state() != usound::play_feedback::state_finished)
            break_sound_death.stop();
        break_sound_death.feedback.reset();
    }
}

// Rewrites a link whose id was renumbered: with 12 mapped to 40, a link to 12 becomes one to 40.
// An id without an entry keeps its link.
void centity::correct_link(u_link& link, const u_map<u16, u16>& id_map)
{
    const auto* moved = id_map.find(link.id());
    if (moved != id_map.end())
        link = u_link(moved->second);
}

// ---- small queries ----------------------------------------------------------------------

const gtl::weak_ptr<cplayer>& centity::vs_user() const
{
    // The result is a reference, so the empty answer for no user or a dead one needs an object
    // that outlives the call.
    static const gtl::weak_ptr<cplayer> nobody;
    const cplayer* living = user.get();
    return living && living->is_alive() ? user : nobody;
}

// Lookers are counted, and the ai_target flag changes only at the edges: the first one sets it,
// and the last one to leave clears it. Two lookers and one leaving keep it set.
void centity::looking_at_you(const uobject*)
{
    if (looking_count++ == 0)
        type_flags.fetch_or(query_flag::ai_target, std::memory_order_relaxed);
}

void centity::not_looking_at_you(const uobject*)
{
    // An unmatched call is ignored; without this test the count would drop below zero and the flag
    // would no longer follow it.
    if (looking_count == 0)
        return;
    if (--looking_count == 0)
        type_flags.fetch_and(u16(~query_flag::ai_target), std::memory_order_relaxed);
}

// Type 0 is nobody's enemy, not even that of a hostile_to_all entity. Otherwise hostile_to_all on
// either side makes enemies, and so do differing types: 1 and 2 are enemies, 1 and 1 aren't.
bool centity::is_enemy(const uobject* other) const
{
    if (!other || other == this)
        return false;
    const centity* entity = const_cast<uobject*>(other)->dcast_centity();
    if (!entity)
        return false;
    const u32 a = entity->friend_type, b = friend_type;
    if (a == 0 || b == 0)
        return false;
    return a == hostile_to_all || b == hostile_to_all || a != b;
}

// This is not the opposite of is_enemy: where either side has type 0, both answer false. Unlike
// there, an entity can be its own friend, as `other == this` isn't ruled out.
bool centity::is_friend(const uobject* other) const
{
    if (!other)
        return false;
    const centity* entity = const_cast<uobject*>(other)->dcast_centity();
    if (!entity)
        return false;
    const u32 a = entity->friend_type, b = friend_type;
    return a != 0 && b != 0 && a != hostile_to_all && b != hostile_to_all && a == b;
}

float centity::calc_velocity() const
{
    const _vec3<float> v = lin_vel();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

_vec3<float> centity::lin_vel() const
{
    // A shell, when there is one, is the source of the velocity; calc_velocity and the velocity
    // triggers follow this choice.
    return physics_shell ? physics_shell->lin_vel() : uobject::lin_vel();
}

void centity::update_flags()
{
    uobject::update_flags();
    // While everything is being destroyed the listeners aren't consulted, so only the base's flags
    // are updated.
    if (g_entities && g_entities->destroying_all.load(std::memory_order_relaxed))
        return;
    if (!interest_listeners.empty())
        type_flags.fetch_or(query_flag::visible_for_ai, std::memory_order_relaxed);
    // One listener that answers yes to filter_info(0) is enough for the flag, so the search stops
    // there.
    for (const vs::itrigger_hit* listener : hit_listeners)
        if (listener->filter_info(0)) {
            type_flags.fetch_or(query_flag::fast_explosion, std::memory_order_relaxed);
            break;
        }
}

void centity::add_child(uobject* child, const parent_context& context)
{
    uobject::add_child(child, context);
    // An inventory item among the children turns blinking off for this entity: blink_off is set
    // and dao_blink cleared.
    if (child && child->dcast_inventory_item()) {
        render_word0 |= blink_off;
        render_word0 &= ~dao_blink;
    }
}

// ---- per-frame hooks ---------------------------------------------------------------------

void centity::update_xform(u32 dt, _matrix& out)
{
    // The steps run from weakest to strongest: the base's transform, then the shell's
    // interpolation, then on a client the network position, which overrides the position of the
    // others.
    uobject_effect::update_xform(dt, out);
    // With no time passed the base's result stands, and neither the shell nor the network touches
    // it.
    if (dt == 0)
        return;
    if (physics_shell) {
        // Root motion needs a kinematic shell. On any other the mover is deleted with a log line,
        // and the shell's transform is used from then on.
        if (root_mover && !physics_shell->read_flag(cphysics_shell::phf_kinematic)) {
            rlog("#!G rootmover animation is played on non-kinematic entity [%s]", name().c_str());
            delete_rootmover();
        }
        // The shell takes seconds while dt is in milliseconds: 16 becomes 0.016.
        physics_shell->interpolate_transform(out, float(dt) / 1000.0f);
    }
    if (engine.network_mode != 0 && unet && unet->is_client())
        network_xform(dt, out);
}

// Being parented isn't enough: the parent must be alive and the entity fixed to one of its bones.
bool centity::hangs_on_live_parent() const
{
    const uobject* up = parent.get();
    return up && up->is_alive() && att_bone_id != no_bone;
}

// Returns false and leaves `out` alone when there is no buffer, no interpolated state, or a live
// parent's bone that already places the entity.
bool centity::network_xform(u32, _matrix& out)
{
    const network_interp_typed<network_params>* buffer = network_interp_of<network_params>(network_interp);
    if (!buffer || hangs_on_live_parent())
        return false;
    network_params base, result;
    int extrapolated = 0;
    if (!buffer->interpolate(base, result, extrapolated, 0))
        return false;
    // Only the position comes from the network here; the rotation rows keep what the earlier steps
    // of update_xform gave them.
    out.c = {result.position.x, result.position.y, result.position.z, 1.0f};
    return true;
}

void centity::update_state(u32 dt)
{
    uobject::update_state(dt);
    check_ph_sleeping();
    update_vs_triggers();
    // The walk over nearby objects is skipped when nobody listens; update_type tests the same
    // condition to choose its bits.
    if (!velocity_listeners.empty() || !close_watches.empty())
        notify_object_is_close();
}

void centity::update_vs_triggers()
{
    if (velocity_listeners.empty())
        return;
    // The speed is worked out once, so each listener is tested against the same value.
    const float speed = std::fabs(calc_velocity());
    for_each_listener(velocity_listeners, [speed](vs::trigger_velocity* listener) { listener->test_velocity(speed); });
}

u32 centity::update_type() const
{
    u32 type = uobject_effect::update_type();
    // An awake shell adds 0x0004 in both cases, joined by 0x8000 with a root mover and by 0x4000
    // without one.
    if (physics_shell && physics_shell->awake_count)
        type |= root_mover ? 0x8004u : 0x4004u;
    // The network bit is for clients with interpolation data whose entity isn't under a live
    // parent.
    if (network_interp && engine.network_mode != 0 && unet && unet->is_client()) {
        const uobject* up = parent.get();
        if (!up || !up->is_alive())
            type |= 0x1000u;
    }
    // This step comes last because it also removes a bit: 0x2000 set by the base is cleared here
    // before 0x0010 goes in.
    if (!velocity_listeners.empty() || !close_watches.empty())
        type = (type & ~0x2000u) | 0x0010u;
    return type;
}

void centity::attached_xform(const _matrix& parent_xform, u32 dt)
{
    uobject::attached_xform(parent_xform, dt);
    if (!physics_shell)
        return;
    // The first call with a parent transform attaches the shell; once its flag is set, later calls
    // just carry it along.
    if (physics_shell->read_flag(cphysics_shell::phf_attached))
        physics_shell->attached_xform(parent_xform);
    else
        physics_shell->attach(parent_xform);
}

void centity::force_transform(const _matrix& m, int flag)
{
    uobject_effect::force_transform(m, flag);
    // The base call goes first, as the shell is then placed at the entity's stored `xform`, not at
    // the argument.
    if (physics_shell)
        physics_shell->force_global_pose(xform);
}

// ---- spawn data ---------------------------------------------------------------------------

void centity::load_dynamic(u_archive& in, u16 version)
{
    // These values aren't part of the spawn data, so they are reset here to keep an earlier life
    // from showing through. load_active may set the user, the borders and the vs flags afterwards.
    use_flags_time = no_time;
    user.reset();
    looking_count = 0;
    vs_low_health_border = vs_high_health_border = -1.0f;
    vs_flags = 0;

    // Health, stamina and the mask stand before the base's fields in the data. From here to the
    // links at the end, the reads must follow the order of save_dynamic.
    health = in.r_fp32(0, "health");
    stamina = in.r_fp32(0, "stamina");
    dying_mask = in.r_u32(0, "dying_mask");
    uobject_effect::load_dynamic(in, version);

    // Held until the physics byte has been read as well, because whether its shell bits count
    // depends on the physics flag there.
    const u8 add = in.r_bool8(0, "add_physics_flags");
    friend_type = in.r_u8(0, "friend_type");
    m_reaction_type = in.r_u8(0, "reaction_type");
    u_vector16<str_shared> fixed_bones;
    in.do_r_str_array(0, "fixed_bones", fixed_bones, bone_name_type);
    const u8 physics = in.r_bool8(0, "physics_flags");
    fill_bits(entity_flags, physics, physics_bits_always);
    fill_bits(entity_flags, add, add_bits_always);
    // Shell options mean something only with physics on; without it they are cleared, whatever the
    // two bytes say.
    if (entity_flags & entity_flag::physics) {
        fill_bits(entity_flags, physics, physics_bits_with_shell);
        fill_bits(entity_flags, add, add_bits_with_shell);
    } else {
        clear_bits(entity_flags, physics_bits_with_shell);
        clear_bits(entity_flags, add_bits_with_shell);
    }
    block_ai_los((physics & physics_blocks_ai_los) ? 1 : 0);
    break_impulse_threshold = in.r_fp32(0, "break_impulse_threshold");
    // A version 3 record gives the group directly, while a version 2 record with no_collision true
    // ends up in group 4.
    if (version >= first_group_version)
        collision_group(in.r_u8(0, "collisions_group"));
    else
        collision_group(in.r_bool(0, "no_collision") ? no_collision_group : default_collision_group);
    for (str_shared* name : {&break_particles_break, &break_particles_death}) {
        str_shared effect = archive_fields::r_reference(in, 0, name == &break_particles_break
                                                                   ? "break_particles_break"
                                                                   : "break_particles_death",
                                                        "particles, str_shared");
        vfs_trace_particle_system(effect, 0);
        *name = effect;
    }
    break_sound_death.feedback.reset();
    break_sound_death = r_sound(in, 0, "break_sound_death");

    // The modes are applied after the spawn flags and so override them. The physics mode is kept,
    // as 0 calls for more clearing once the shell's data has been read.
    const int ph_mode = get_ph_mode();
    apply_mode(entity_flags, entity_flag::physics, ph_mode);
    apply_mode(entity_flags, entity_flag::collision_form, get_cform_mode());

    const model_identity current = identity_of(*this);
    // Braces evaluate their values from left to right, so the three reads happen in file order;
    // plain function arguments would give no such promise.
    const model_identity saved{in.r_u32(0, "ph_shell_model_src"),
                               version >= skeleton_match_version ? in.r_u32(0, "ph_shell_skltn_src") : 0,
                               version >= skeleton_match_version ? in.r_u32(0, "ph_shell_skltn_bcount") : 0};
    const bool written = in.r_bool(0, "ph_shell_writed");
    // Tells whether the saved shell state belongs to the current model. Older data compares the
    // model's checksum alone; newer data needs all three values non-zero and equal, so a skeleton
    // whose bone was renamed since the save doesn't match.
    const bool match = written && (version < skeleton_match_version
                                       ? current.model != 0 && current.model == saved.model
                                       : current.model != 0 && current.skeleton != 0 && current.bones != 0 &&
                                             current.model == saved.model && current.skeleton == saved.skeleton &&
                                             current.bones == saved.bones);
    bool consumed = false;
    // The shell is built when a flag asks for it and a skeleton exists. It gets the archive
    // because its saved data, if written, comes next.
    if ((entity_flags & (entity_flag::physics | entity_flag::runtime_shell)) && skeleton_def(*this)) {
        create_physics_shell_ex(0, collision_group(), fixed_bones, match, written, &in, version);
        consumed = physics_shell != nullptr;
    }
    // Shell data was written but no shell was wanted or made. One is created to read that data,
    // then destroyed, so the archive stands at the links afterwards.
    if (!physics_shell && written && !in.failed()) {
        create_physics_shell_ex(0, collision_group(), fixed_bones, match, written, &in, version);
        consumed = physics_shell != nullptr;
        destroy_physics_shell();
    }
    // Data that is still unread would be taken for the fields after it, so the load is marked as
    // failed and ends here.
    if (written && !consumed && !in.failed()) {
        in.fail("entity %s: saved physics shell data that no shell reads", name().c_str());
        return;
    }
    // A form from before the shell is dropped, and create_cform runs once it is settled whether
    // there is a shell.
    if (cform && physics_shell)
        destroy_cform();
    create_cform();
    // Physics mode 0 also takes away the break threshold, the effects and the collision group.
    // This waits until now because the shell above was made with the group that was loaded.
    if (ph_mode == 0) {
        break_impulse_threshold = 0;
        entity_flags &= ~(entity_flag::sleeping | entity_flag::shell_option1 | entity_flag::kinematic_on_detach |
                          entity_flag::shell_type1);
        collision_group(no_collision_group);
        break_particles_break = break_particles_death = str_shared("");
    }
    load_physics_links(in);
}

// Links need this entity's shell, so without one the records are left alone. With one, each record
// becomes a request to g_entities, which gets the target as an id; nothing is looked up here.
void centity::load_physics_links(u_archive& in)
{
    auto records = in.r_array(0, "ph_links", "rec_%04d");
    if (!records || !physics_shell)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        u_archive& fields = **record;
        const archive_link target = fields.r_entity_link(0, "dst_obj");
        const str_shared src_bone = archive_fields::r_reference(fields, 0, "src_bone", "locator_id");
        const str_shared dst_bone = archive_fields::r_reference(fields, 0, "dst_bone", "locator_id");
        const float distance = fields.r_fp32(0, "pref_dist");
        // Tested after the last field and before registering, so a record cut short doesn't become
        // a link with made-up values.
        if (fields.failed())
            return;
        if (g_entities)
            g_entities->register_physics_link(object_ref(this), src_bone, dst_bone, distance, nullptr, target.id);
    }
}

// Writes the newest layout: the collision group as a number and all three identity values.
// load_dynamic still takes older ones by version.
void centity::save_dynamic(u_archive& out)
{
    out.w_fp32(0, "health", "fp32", health);
    out.w_fp32(0, "stamina", "fp32", stamina);
    out.w_u32(0, "dying_mask", "u32", dying_mask);
    uobject_effect::save_dynamic(out);
    // Two tables share this byte, and load_dynamic splits it again with the same pair.
    out.w_bool8_bits(0, "add_physics_flags", "bool8",
                     u8(byte_of(entity_flags, add_bits_always) | byte_of(entity_flags, add_bits_with_shell)));
    out.w_u8(0, "friend_type", "u8", u8(friend_type));
    out.w_u8(0, "reaction_type", "u8", m_reaction_type);
    save_fixed_bones(out);
    const u8 physics = u8(byte_of(entity_flags, physics_bits_always) | byte_of(entity_flags, physics_bits_with_shell) |
                          ((query_flags() & query_flag::block_ai_los) ? physics_blocks_ai_los : 0));
    out.w_bool8_bits(0, "physics_flags", "bool8", physics);
    out.w_fp32(0, "break_impulse_threshold", "fp32", break_impulse_threshold);
    out.w_u8(0, "collisions_group", "u8", u8(collision_group()));
    out.w_str(0, "break_particles_break", "particles, str_shared", break_particles_break);
    out.w_str(0, "break_particles_death", "particles, str_shared", break_particles_death);
    out.w_str(0, "break_sound_death", "sound", break_sound_death.name());
    // The identity is taken at the time of saving, beside the shell state it describes, so that a
    // later load can tell whether the model has changed.
    const model_identity current = identity_of(*this);
    out.w_u32(0, "ph_shell_model_src", "u32", current.model);
    out.w_u32(0, "ph_shell_skltn_src", "u32", current.skeleton);
    out.w_u32(0, "ph_shell_skltn_bcount", "u32", current.bones);
    // This bool tells the loader whether shell data follows directly; the two must agree, or the
    // reads after them go astray.
    out.w_bool(0, "ph_shell_writed", "bool", physics_shell != nullptr);
    if (physics_shell)
        physics_shell->save_dynamic(out);
    save_physics_links(out);
}

// Bones are saved by name, taken from the shell's list of originally kinematic bones. An index the
// definition doesn't have is written as an empty name, and without a shell the array is empty.
void centity::save_fixed_bones(u_archive& out)
{
    u_vector16<str_shared> names;
    const uskeleton::skeleton_value* def = skeleton_def(*this);
    if (physics_shell && physics_shell->orig_kinematic)
        for (u16 bone : *physics_shell->orig_kinematic)
            if (!names.push_back(def && bone < def->bones.size() ? def->bones[bone].name : str_shared("")))
                break;
    out.do_w_str_array(0, "fixed_bones", "str_array16", names);
}

// Savers may run on pool jobs while the game changes links: the list is
// read under the shell's read lock.
void centity::save_physics_links(u_archive& out)
{
    if (!physics_shell) {
        // The empty array is still written, because load_physics_links opens it whether or not
        // there is a shell.
        out.w_array(0, "ph_links", "rec_%04d", 0);
        return;
    }
    ph_read_lock hold(*physics_shell);
    // The number of rows must be known before the first is written, so the links are counted in a
    // pass of their own. Links to the world and those whose `shell` is another one are left out.
    u32 count = 0;
    for (const shell_link& link : physics_shell->links)
        count += link.shell == physics_shell && link.kind != shell_link::kind_world;
    if (auto records = out.w_array(0, "ph_links", "rec_%04d", count)) {
        for (const shell_link& link : physics_shell->links) {
            // The same condition as in the count, turned round. Should the two differ, the loop
            // would ask for more or fewer rows than announced.
            if (link.shell != physics_shell || link.kind == shell_link::kind_world)
                continue;
            u_archive& fields = **records->next();
            uobject* other = static_cast<uobject*>(cphysics_shell::link_target(link));
            // A link whose target gives no object is written with no_id, and its target bone is
            // named without a model.
            fields.w_entity_link(0, "dst_obj", "entity_link", other ? other->id : no_id);
            w_locator(fields, 0, "src_bone", "locator_str", model, link.bone);
            w_locator(fields, 0, "dst_bone", "locator_str", other ? other->model : nullptr, link.target_bone);
            fields.w_fp32(0, "pref_dist", "fp32", link.distance);
        }
    }
}

// ---- save-game data -----------------------------------------------------------------------

void centity::load_active(u_archive& in, u16 version)
{
    uobject_effect::load_active(in, version);
    const u16 group = in.r_u16(0, "last_collisions_group");
    // 0xFFFF is what save_active writes for an entity without a shell, so it isn't a group to set.
    if (physics_shell && group != 0xFFFF)
        physics_shell->set_collision_group(group);
    // The user is saved as an id and looked up again, so the player must already be registered
    // with g_entities. An id that isn't found, or belongs to something other than a player, leaves
    // no user.
    const u16 user_id = in.r_u16(0, "_entity_user");
    const object_ref found_ref = g_entities && user_id != no_id ? g_entities->e_find(user_id, nullptr) : object_ref();
    uobject* found = found_ref.get();
    cplayer* player = found ? found->dcast_cplayer() : nullptr;
    user = player;
    vs_low_health_border = in.r_fp32(0, "_vs_low_health_border");
    vs_high_health_border = in.r_fp32(0, "_vs_high_health_border");
    vs_flags = in.r_u32(0, "_vs_flags");
    // With 100 bytes unread, at most 100 / 6 = 16 pairs are accepted. The max with 0 keeps a
    // negative remainder from turning into a huge unsigned number.
    const u32 count = in.r_u32(0, "_object_is_close");
    // A pair takes six bytes at least: a count beyond the data is damage.
    if (count > u32(std::max(in.unread(), 0)) / 6) {
        in.fail("entity %s: %u object-is-close distances in %d bytes", name().c_str(), count, in.unread());
        return;
    }
    // The pairs only fill in distances for watches that already exist. One without a matching
    // watch is read and dropped, which keeps the reader in step.
    for (u32 i = 0; i < count; ++i) {
        const u16 object_id = in.r_u16(0, "object");
        const float distance = in.r_fp32(0, "distance_sq");
        for (vs_object_is_close& watch : close_watches) {
            const uobject* watched = watch.object.get();
            if (watched && watched->id == object_id) {
                watch.last_distance_sq = distance;
                break;
            }
        }
    }
}

void centity::save_active(u_archive& out)
{
    uobject_effect::save_active(out);
    out.w_u16(0, "last_collisions_group", "u16", physics_shell ? physics_shell->get_clg() : u16(0xFFFF));
    const cplayer* player = user.get();
    // A dead user is saved as none, in line with vs_user, which doesn't hand out dead players
    // either.
    out.w_u16(0, "_entity_user", "u16", player && player->is_alive() ? player->id : no_id);
    out.w_fp32(0, "_vs_low_health_border", "fp32", vs_low_health_border);
    out.w_fp32(0, "_vs_high_health_border", "fp32", vs_high_health_border);
    out.w_u32(0, "_vs_flags", "u32", vs_flags);
    // The count goes out before the pairs, so it uses the same test as the loop below: the object
    // still exists and the distance isn't negative. Of three watches with distances 4, -1 and 9,
    // two are written.
    u32 count = 0;
    for (const vs_object_is_close& watch : close_watches)
        count += watch.object.get() && watch.last_distance_sq >= 0;
    out.w_u32(0, "_object_is_close", "u32", count);
    for (const vs_object_is_close& watch : close_watches) {
        const uobject* watched = watch.object.get();
        if (!watched || watch.last_distance_sq < 0)
            continue;
        out.w_u16(0, "object", "u16", watched->id);
        out.w_fp32(0, "distance_sq", "fp32", watch.last_distance_sq);
    }
}
