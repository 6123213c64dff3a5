/*
 * Turns the places and facings of objects into script signals, in three blocks: one driven by
 * cover events, two by a "check" input that reads positions at that moment. The cover trigger
 * works in two steps: on_pass_cover stores the character and queues a callback, and on_signal
 * later fires the event, when other blocks can fetch the character through get_target_entity. The
 * orientation trigger reduces a facing and a bearing to one relative angle and lets sector_of
 * choose the output. The move trigger compares the target's place with the one kept by its last
 * successful on_set.
 */
#include "vs_blocks/triggers/vs_cover_triggers.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/call_targets.h"

namespace vs {

// ---- trigger_take_cover ----

trigger_take_cover::~trigger_take_cover()
{
    ucover_manager->remove_listener(this);
    if (g_game)
        g_game->frame_callbacks.remove(signal_callback());
}

serializable_callback trigger_take_cover::signal_callback()
{
    // Built in one place, so that the destructor withdraws the same callback that on_pass_cover
    // queued.
    return vs_block_step(this, serializable_callback::function_of<&trigger_take_cover::on_signal>());
}

void trigger_take_cover::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(npc_ref, "NPC ref");
}

void trigger_take_cover::enumerate_output_pins(output_enumerator each)
{
    each(cover_out, "Cover");
    // The space at the end is part of the pin's name.
    each(event, "Occupied ");
}

void trigger_take_cover::link()
{
    entity_t::link();
    // Whether the trigger is on is looked at here, at linking; on_pass_cover does not ask again.
    if (!is_on() || !g_level)
        return;
    // A graph relinked without an unlink between must not listen twice:
    // each entry would fire the trigger once more.
    ucover_manager->remove_listener(this);
    if (!ucover_manager->add_listener(this))
        rlog("! script [%s]: the cover manager's listener list is full, take-cover trigger left out", dbg_script());
}

void trigger_take_cover::unlink()
{
    entity_t::unlink();
    if (g_level)
        ucover_manager->remove_listener(this);
}

bool trigger_take_cover::names_cover(const ucover::cover* cover) const
{
    // Covers are compared by address, and the first match ends the search.
    const int count = target_ref::get_covers_count(cover_out);
    for (int i = 0; i < count; ++i)
        if (target_ref::get_target_cover(cover_out, u32(i)).get() == cover)
            return true;
    return false;
}

void trigger_take_cover::on_pass_cover(const gtl::weak_ptr<ucover::cover>& cover, const gtl::weak_ptr<uobject>& object)
{
    // The null test has to come first: a cover reference that resolves to nothing also yields null
    // and would match a null cover.
    if (!cover.get() || !names_cover(cover.get()))
        return;
    // The callback is only queued, so storing the character after it is still in time for
    // on_signal. Without a game the character is remembered but nothing fires.
    if (g_game)
        g_game->frame_callbacks.add(signal_callback());
    current_npc = object;
}

entity::object_ref trigger_take_cover::get_target_entity(pin_input* pin) const
{
    (void)pin;
    // The answer is the same for whichever pin asks, and is empty until a first character has
    // passed.
    return current_npc;
}

void trigger_take_cover::load_active(u_archive& in, u16 version)
{
    entity_t::load_active(in, version);
    const u16 id = in.r_entity_link(0, "_cur").id;
    // The base state was not checked separately, so damage there also ends up here and clears the
    // character.
    if (in.failed()) {
        rlog("!G script [%s]: damaged take-cover trigger state, no character kept", dbg_script());
        current_npc = {};
        return;
    }
    u_link link(id);
    link.try_link();
    current_npc = link.object_nolink();
}

void trigger_take_cover::save_active(u_archive& out) const
{
    entity_t::save_active(out);
    const uobject* npc = current_npc.get();
    // A character that no longer exists is saved as no_id, just like none at all.
    out.w_entity_link(0, "_cur", "entity_link", npc ? uobject_link_base::id_of(*npc) : u_link::no_id);
}

// ---- trigger_orientation ----

namespace {

constexpr float pi = 3.1415927f;
constexpr float half_pi = 1.5707964f;
constexpr float two_pi = 6.2831855f;

bool within(float u, float low, float high)
{
    return u >= low && u <= high;
}

// The horizontal direction of (x, z) as an angle about the up axis; 0 for
// the zero vector.
float heading(float x, float z)
{
    // With x as the first argument, angle 0 points along +z and a quarter turn along +x: (1, 0)
    // gives 1.5708.
    return x == 0.0f && z == 0.0f ? 0.0f : std::atan2(x, z);
}

// The facing of the reference object: the camera's for the level's
// player, who turns its view apart from its body.
float facing_of(const uobject& item)
{
    if (g_level && g_level->player() == &item) {
        const _vector& view = engine.camera().direction;
        return heading(view.x, view.z);
    }
    _vec3<float> angles;
    item.dir_angles(angles);
    return angles.y;
}

// Must follow the order of the sector enum: on_check signals outputs[found], and the pin at that
// index gets its name from here.
constexpr const char* sector_names[trigger_orientation::sector_count] = {
    "fwd", "bwd", "lft", "rgt", "fwd_lft", "fwd_rgt", "bwd_lft", "bwd_rgt",
};

// Same order as the width arrays in load_dynamic and save_dynamic, which pair names and fields by
// index.
constexpr const char* width_names[4] = {"fwd_ang", "bwd_ang", "lft_ang", "rgt_ang"};

} // namespace

float quantise_angle(float radians)
{
    const float steps = radians * 10430.378f;
    // Tested after the multiplication, so a huge finite width that overflows to infinity also
    // gives 0 and never reaches the integer cast.
    if (!std::isfinite(steps))
        return 0.0f;
    // A stored width times the factor falls just short of its step for a
    // sixth of the grid in single precision: without the nudge each save and
    // load would take a step off.
    const double nudged = double(steps) + std::copysign(1.0 / 256.0, double(steps));
    // fmod keeps the sign and is exact, so this is the low 16 bits of the
    // truncated value for any magnitude, without an out-of-range cast.
    const double wrapped = std::fmod(std::trunc(nudged), 65536.0);
    // Going through s32 keeps negative values defined, and the mask wraps them: -1.5707964 gives
    // -16384, which becomes step 49152 and comes back as about 4.712.
    const u16 step = u16(s32(wrapped) & 0xFFFF);
    return float(step) * 0.0000958738f;
}

void trigger_orientation::enumerate_input_pins(input_enumerator each)
{
    each(check, "check");
}

void trigger_orientation::enumerate_output_pins(output_enumerator each)
{
    each(who, "who");
    each(target, "target");
    for (u32 i = 0; i < sector_count; ++i)
        each(outputs[i], sector_names[i]);
}

trigger_orientation::sector trigger_orientation::sector_of(float u) const
{
    // The widths are full angles, so each sector reaches half its width to either side of its
    // axis.
    const float f = fwd_ang * 0.5f;
    const float b = bwd_ang * 0.5f;
    const float l = lft_ang * 0.5f;
    const float r = rgt_ang * 0.5f;
    struct range {
        float low, high;
        sector result;
    };
    // Neighbouring ranges share their ends and the earlier entry wins. With the default widths
    // "fwd_lft" shrinks to the single point pi/4, which fwd already takes; with all widths at 1.0
    // it spans 0.5 to about 1.07. If fwd_ang is 3.0 and lft_ang the default, 1.2 lies in both fwd
    // and lft, and fwd is chosen. The backward sector needs two entries because it straddles the
    // jump from pi to -pi.
    const range ranges[] = {
        {-f, f, fwd},
        {f, half_pi - l, fwd_lft},
        {half_pi - l, half_pi + l, lft},
        {half_pi + l, pi - b, bwd_lft},
        {pi - b, pi, bwd},
        {-pi, b - pi, bwd},
        {b - pi, -half_pi - r, bwd_rgt},
        {-half_pi - r, r - half_pi, rgt},
        {r - half_pi, -f, fwd_rgt},
    };
    for (const range& each : ranges)
        if (within(u, each.low, each.high))
            return each.result;
    // A NaN angle fails every comparison and ends here, so no output fires.
    return no_sector;
}

void trigger_orientation::on_check()
{
    const gtl::weak_ptr<uobject> located = target_ref::get_target(who, 0, 0, 0);
    const gtl::weak_ptr<uobject> reference = target_ref::get_target(target, 0, 0, 0);
    const uobject* from = located.get();
    const uobject* to = reference.get();
    if (!from || !to)
        return;
    // The bearing runs from the target to the "who" object and ignores height.
    const float bearing = heading(from->xform.c.x - to->xform.c.x, from->xform.c.z - to->xform.c.z);
    // A facing of 0 and a bearing of pi/2 give -pi/2, which is rgt. A facing of 3.0 and a bearing
    // of -3.0 give 6.0, wrapped below to about -0.28, which is fwd. One turn of correction is
    // enough while both angles lie within [-pi, pi], as those from heading() do.
    float u = facing_of(*to) - bearing;
    if (u - pi >= 0.0f)
        u -= two_pi;
    if (u + pi < 0.0f)
        u += two_pi;
    const sector found = sector_of(u);
    if (found != no_sector)
        outputs[found].signal();
}

void trigger_orientation::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    // All four widths are read before any is stored, so a damaged record cannot leave a mixture of
    // old and new ones.
    float read[4];
    for (u32 i = 0; i < 4; ++i)
        read[i] = in.r_angle(0, width_names[i]);
    if (in.failed()) {
        rlog("!G script [%s]: damaged orientation trigger, widths kept", dbg_script());
        return;
    }
    float* widths[4] = {&fwd_ang, &bwd_ang, &lft_ang, &rgt_ang};
    for (u32 i = 0; i < 4; ++i)
        *widths[i] = quantise_angle(read[i]);
}

void trigger_orientation::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    const float widths[4] = {fwd_ang, bwd_ang, lft_ang, rgt_ang};
    for (u32 i = 0; i < 4; ++i)
        out.w_angle(0, width_names[i], "angle, fp32", widths[i]);
}

// ---- trigger_move ----

void trigger_move::enumerate_input_pins(input_enumerator each)
{
    each(set, "set");
    each(check, "check");
}

void trigger_move::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(stand, "stand");
    each(move, "move");
}

void trigger_move::on_set()
{
    const gtl::weak_ptr<uobject> found = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = found.get();
    if (!object)
        return;
    place = object->xform.c;
    // Copying the range also marks the place as valid. A later change of range has no effect on
    // checks until the next "set"; when no target is found, the earlier place and range stay in
    // force.
    active_range = range;
}

void trigger_move::on_check()
{
    if (active_range == not_set)
        return;
    const gtl::weak_ptr<uobject> found = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = found.get();
    // A missing or dead target fires neither output.
    if (!object || !object->is_alive())
        return;
    const _vector& now = object->xform.c;
    const float x = now.x - place.x, y = now.y - place.y, z = now.z - place.z;
    // Height counts here, and a distance equal to the range is still "stand": from (0, 0, 0) to
    // (3, 0, 4) is 5, so a range of 5 does not fire "move".
    if (std::sqrt(x * x + y * y + z * z) > active_range)
        move.signal();
    else
        stand.signal();
}

void trigger_move::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const float read = in.r_fp32(0, "range");
    if (in.failed()) {
        rlog("!G script [%s]: damaged move trigger, range kept", dbg_script());
        return;
    }
    // active_range is not touched, so on_check uses the loaded value only after the next on_set.
    range = read;
}

void trigger_move::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_fp32(0, "range", "fp32", range);
}

} // namespace vs
