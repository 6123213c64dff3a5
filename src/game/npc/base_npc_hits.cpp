// The body's hit pipeline: what a hit and a death do to every NPC body and
// the player's, between the entity's health rules (centity) and the physics
// body (npc_physics: a push of the capsule, the ragdoll).

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/cgame/cgame.h"
#include "game/name_tables.h"
#include "game/player/ps_actor_flags.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float hit_half_turn = 3.1415927f;
// Below both a hit is no hit (unless the network sent it).
constexpr float least_hit_power = 0.05f;
constexpr float least_hit_impulse = 20;
// The hit marks' kinds: a plain hit, a friend's.
constexpr int hitmark_enemy = 1, hitmark_friend = 3;
constexpr ehit_type type_burn = 0;
// The dying state's bit of a death motion playing.
constexpr u32 death_anim_bit = 2;

// The hit's initiator when it lives, else null.
const uobject* living_initiator(const hit_info& h)
{
    const uobject* by = h.initiator.get();
    return by && by->is_alive() ? by : nullptr;
}

// Nobody, a dead initiator or the body itself.
bool self_or_none(const hit_info& h, const uobject& body)
{
    const uobject* by = living_initiator(h);
    return !by || by == &body;
}

// A horizontal angle in the sixteen bits of a turn the body's classes
// compare (atan2(x, z), 0 for none), wrapped into [-pi, pi).
float quantized_heading(float x, float z)
{
    const float angle = x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
    // The scale is 65536 over a full turn with its sign reversed, and the cast to u16 wraps
    // negatives round the turn: pi/2 gives about -16384, then 49152, then 4.712, which the next
    // line brings to -1.571. The heading comes out mirrored; hit_dir copes because it quantizes
    // both headings this way and takes the size of their difference.
    const float turns = float(u16(s32(angle * -10430.378f))) * 9.58738e-5f;
    return turns - hit_half_turn >= 0 ? turns - 2 * hit_half_turn : turns;
}

// The class of a difference `d` (0 to pi) between the hit's travel and the
// facing, with the side term's sign.
u32 sector_of(float d, float side, bool four_square)
{
    using from = base_npc::hit_from;
    // A small d means the hit travels the way the body faces, so it came from behind: the low
    // sectors answer back and the high ones front.
    const u32 beside = side > 0 ? from::left : from::right;
    // A d that is not a number is unequal to itself. Without this test each comparison below would
    // fail and the hit would be classed as front.
    if (!(d == d))
        return from::unclassed;
    // Four sectors of 90 degrees, split at 45 and 135. A d of 1.0 (57 degrees) is plain beside
    // here, but back and beside in the eight-way split below.
    if (four_square)
        return d <= hit_half_turn / 4 ? from::back : d <= 3 * hit_half_turn / 4 ? beside : from::front;
    // Eight sectors of 45 degrees centred on the axes, with bounds at 22.5, 67.5, 112.5 and 157.5
    // degrees. A d equal to a bound goes to the sector nearer the back.
    if (d <= hit_half_turn / 8)
        return from::back;
    if (d <= 3 * hit_half_turn / 8)
        return from::back | beside;
    if (d <= 5 * hit_half_turn / 8)
        return beside;
    if (d <= 7 * hit_half_turn / 8)
        return from::front | beside;
    return from::front;
}

} // namespace

// ---- which hits count ----

int base_npc::check_immortal(int log) const
{
    // The first match wins, so the log names god mode even when one of the body's own flags is set
    // too. God mode is read from a global, not from this body.
    const char* reason = (ps_actor_flags & ps_actor::god_mode)                 ? "global god mode is ON"
                         : (npc_flags & base_npc_flag::vs_immortal) != 0     ? "VS immortal is ON"
                         : (npc_flags & base_npc_flag::vs_invulnerable) != 0 ? "VS invulnerable is ON"
                                                                              : nullptr;
    if (reason && log)
        rlog("%s", reason);
    return reason ? 1 : 0;
}

str_shared base_npc::delta_motion(float angle, u32 part, int critical) const
{
    // An empty name stands for no motion: play_dhp_deltas then requests no flinch.
    if (!params)
        return {};
    const bool player = const_cast<base_npc*>(this)->dcast_cplayer() != nullptr;
    return npc_params().brain.delta_motion(angle, part, critical != 0, damage_handle_preset_id(), player,
                                           [] { return float(urandom::game.draw()) / 32767.0f; });
}

bool base_npc::ai_hit_valid(const hit_info& h) const
{
    // The tests run in order and the first that holds decides, so a forced hit in a network game
    // counts before friendship is looked at.
    if (net_core::network_game() && h.has(hit_info::forced))
        return true;
    const bool own = self_or_none(h, *this);
    if (own && h.has(hit_info::explosion))
        return true;
    // Types other than 0, 1, 4 and 5 count whoever dealt them.
    if (h.type != 0 && h.type != 1 && h.type != 4 && h.type != 5)
        return true;
    if (h.type == 4 && own)
        return true;
    const uobject* by = living_initiator(h);
    // What is left is refused when four things hold together: a living initiator, this body alive,
    // the initiator no enemy of it, and friend_type not 0. A hit on a dead body, or from a dead
    // initiator, therefore counts.
    return !(by && is_alive() && !by->is_enemy(this) && friend_type != 0);
}

bool base_npc::hit_valid(const hit_info& h) const
{
    // Tested first, so this flag outranks god mode and both immortality flags here. hit still
    // turns away an unforced hit on a vs_invulnerable body before asking.
    if (ps_actor_flags & ps_actor::hits_always_valid)
        return true;
    if (check_immortal(0) || !ai_hit_valid(h))
        return false;
    const uobject* by = h.initiator.get();
    // The initiator is taken alive or dead, unlike in ai_hit_valid. A scripted body that is not a
    // player's refuses what a player deals it.
    const bool players_shot = by && const_cast<uobject*>(by)->dcast_cplayer() && by != this;
    return !(players_shot && !const_cast<base_npc*>(this)->dcast_cplayer() &&
             (npc_flags & base_npc_flag::scripted) != 0);
}

// ---- the hit ----

u32 base_npc::hit_dir(const hit_info& h) const
{
    _vec3<float> travel = compression::decompress::normal(h.direction);
    const uobject* by = living_initiator(h);
    // A hit with next to no direction is taken as travelling from its living initiator to this
    // body. Without one, travel stays as it is, and an exact zero reads as heading 0.
    if (std::sqrt(travel.x * travel.x + travel.y * travel.y + travel.z * travel.z) <= 0.001f && by) {
        travel = {xform.c.x - by->xform.c.x, xform.c.y - by->xform.c.y, xform.c.z - by->xform.c.z};
        const float square = travel.x * travel.x + travel.y * travel.y + travel.z * travel.z;
        // The smallest normal float: when both stand at one point the length is 0, and dividing by
        // it would give no number.
        if (square > 1.1754944e-38f) {
            const float length = std::sqrt(square);
            travel = {travel.x / length, travel.y / length, travel.z / length};
        }
    }
    float fx = xform.k.x, fz = xform.k.z;
    // For the level's player the facing is the camera's view flattened to the ground plane, so
    // sides follow the view and not the body's matrix.
    if (g_level && g_level->player() == this) {
        const _vector& view = engine.camera().direction;
        const float square = view.x * view.x + view.z * view.z;
        fx = view.x, fz = view.z;
        if (square > 1.1754944e-38f) {
            const float length = std::sqrt(square);
            fx /= length, fz /= length;
        }
    }
    // Wrapping the difference joins the two ends of the range: headings of 3.0 and -3.0 lie 0.28
    // apart, not 6.0.
    const float d = std::fabs(wrap_angle(quantized_heading(travel.x, travel.z) - quantized_heading(fx, fz)));
    // The sign tells the side: facing +z (fx 0, fz 1), a hit travelling towards +x gives 1, so it
    // came from the left.
    return sector_of(d, fz * travel.x - fx * travel.z, npc_params().four_square_hit);
}

bool base_npc::hit(hit_info& h)
{
    const bool networked = h.has(hit_info::forced);
    // A forced hit skips both refusals. For others, power 0.01 with impulse 10 ends here, while
    // the same power with impulse 25 goes on as a push.
    if (!networked && ((h.power < least_hit_power && h.impulse < least_hit_impulse) ||
                       (npc_flags & base_npc_flag::vs_invulnerable) != 0))
        return false;
    const bool own = h.initiator.get() == this;
    // Both verdicts, the power and the health are taken before centity::hit, because that call may
    // kill the body and ai_hit_valid asks whether it is alive: a friend's killing shot judged
    // afterwards would count. The verdicts do not stop the hit here; they gate the notices below.
    const bool valid = hit_valid(h);
    const bool ai_valid = ai_hit_valid(h);
    const float power = h.power, before = health;
    if (!centity::hit(h))
        return false;
    const float after = health;
    show_players_hitmark(h, power, before);
    // A negative bound means no bound. With a bound of 50, an impulse of 80 becomes 50 and one of
    // -5 becomes 0. The change is made in h itself, so the calls below see it; a body just killed
    // keeps the full push.
    const float bound = npc_params().hit_impulse_upper_bound;
    if (bound >= 0 && is_alive())
        h.impulse = std::max(0.0f, std::min(h.impulse, bound));
    uobject* by = h.initiator.get();
    // The initiator is told even when the hit killed this body; the body's own brain, next, just
    // while it still lives.
    if (!own && ai_valid && by && by->is_alive() && h.type != type_burn)
        by->on_hit_enemy(this, h);
    if (!own && ai_valid && is_alive())
        if (base_brain_unit* brain = base_brains())
            brain->on_hit(h);
    if (is_dying())
        dying_hit(h);
    physics_body()->hit(h);
    // What a body does to itself reaches on_hit just for burns and type 4. The power tested is the
    // one saved before the health rules ran.
    const bool own_fire = h.type == type_burn || h.type == 4;
    if (valid && (!own || own_fire) && power >= least_hit_power)
        on_hit(before, after, h.bone, hit_dir(h), h);
    return true;
}

void base_npc::show_players_hitmark(const hit_info& h, float power, float before) const
{
    // The health tested is the one ahead of the hit, so a killing shot is still marked and a shot
    // into a corpse is not.
    if (!centity::filter_hitmark(h, 0) || power < least_hit_power || before <= 0 ||
        const_cast<base_npc*>(this)->dcast_cplayer() || !g_game || !g_game->hud)
        return;
    const uobject* by = h.initiator.get();
    const _vector a = center(), b = by->center();
    const float distance = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    if (!centity::check_claymore_hitmark(h.weapon_class, distance))
        g_game->hud->show_hitmark(is_friend(by) ? hitmark_friend : hitmark_enemy, distance, power);
}

// ---- burning ----

void base_npc::reduce_health(const hit_info& h, float& value)
{
    // The common reduction runs first, so the border is compared with what this hit leaves. Once
    // dying_from is set, later burns get that reduction and nothing more.
    centity::reduce_health(h, value);
    if (h.type != type_burn || dying_from != 0)
        return;
    const static_params& p = npc_params();
    bool burnt = value < p.burn_health_border;
    // A class that gives no burning sum (0, as records without one read)
    // burns to death by the border alone: every burn would pass a sum of 0.
    if (!burnt && p.burn_health_sum > 0) {
        hit_processor.on_hit(u8(h.type), h.power, engine.timing().engine_time(), p.burn_health_falloff);
        burnt = hit_processor.damage_sum > p.burn_health_sum;
    }
    if (!burnt)
        return;
    // dying_hit sums other hits in this same processor, so burns left in it would count towards
    // interrupting the death they caused.
    hit_processor.reset();
    value = -1;
    dying_from = 1;
}

void base_npc::dying_hit(const hit_info& h)
{
    // Just hits other than burns, on a body already burning to death, are summed towards the
    // interruption.
    if (dying_from == 0 || h.type == type_burn)
        return;
    hit_processor.on_hit(u8(h.type), h.power, engine.timing().engine_time(), 0);
    if (hit_processor.damage_sum < npc_params().burn_health_interrupt)
        return;
    // At 2 the death motion's bit is cleared and dying_from stays; otherwise it drops to 0, and
    // later calls return at the first test.
    if (dying_from == 2)
        dying_mask &= ~death_anim_bit;
    else
        dying_from = 0;
}

// ---- death ----

bool base_npc::die(const hit_info& h)
{
    // Stored before centity::die runs, and kept even when that call reports no death.
    m_killer = h.initiator;
    const bool died = centity::die(h);
    if (died) {
        (void)call_zombies(h.initiator, false, false);
        (void)play_die(h);
    }
    physics_body()->die(h);
    m_add_shell.destroy_add_shell();
    // Has to follow play_die, which may start a death motion: while is_dying holds, this call
    // leaves the death unfinished.
    end_dying_once();
    if (died && !dcast_cplayer())
        if (cgame* game = g_game ? g_game->dcast_cgame() : nullptr)
            game->report_death(this, h);
    if (died)
        if (base_brain_unit* brain = base_brains())
            brain->on_death({xform.c.x, xform.c.y, xform.c.z});
    return died;
}

float base_npc::call_zombies(const object_ref& initiator, bool filter, bool suicide)
{
    refresh_zombie_bit();
    // With filter off each trigger is told and suicide has no effect, which is how die calls it.
    // With filter on, just those whose signal_on_suicide equals suicide are.
    zombie_triggers.tell([&](vs::itrigger_zombie& trigger) {
        if (!filter || trigger.signal_on_suicide() == suicide)
            trigger.begin(initiator);
    });
    refresh_zombie_bit();
    return health;
}

int base_npc::play_die(const hit_info& h)
{
    // The level's player and a body with zombie links get no death motion.
    if ((g_level && g_level->player() == this) || zombie_links() != 0)
        return 0;
    str_shared name;
    play_die_spec_request(name, h);
    if (name.size() == 0)
        return 0;
    // Set ahead of the request, so the state is in place while the motion starts, and taken back
    // if the request is refused.
    dying_mask |= death_anim_bit;
    if (request(name, false))
        return 1;
    dying_mask &= ~death_anim_bit;
    return 0;
}

void base_npc::play_die_spec_request(str_shared& name, const hit_info& h) const
{
    (void)h;
    // The name stays empty, meaning no motion, unless a graph is running, it can take the die
    // action and play_die_condition agrees.
    const scripted_control* graph = runner();
    if (graph && graph->can_request(actions()->die, 0) && play_die_condition())
        name = actions()->die;
}

void base_npc::play_dhp_deltas(int critical)
{
    const base_brain_unit* brain = base_brains();
    if (!brain)
        return;
    const str_shared motion = delta_motion(brain->hits.last_angle, brain->hits.body_part, critical);
    if (motion.size() != 0)
        flinch_request(motion);
}

void base_npc::end_dying_once()
{
    if (fully_dead || is_alive() || is_dying())
        return;
    // Set before die_end, so a call made from within it would return at the first test. resurrect
    // clears it, letting the next death finish in turn.
    fully_dead = true;
    die_end();
}

void base_npc::die_end()
{
    uobject::die_end();
}

bool base_npc::resurrect()
{
    if (is_alive())
        return false;
    // Health comes back before the brain's on_revive, so the brain wakes in a living body. The
    // marks of the old death go too, or leftovers in dying_mask and dying_from would carry into
    // the new life.
    store_health(1.0f);
    dying_mask = 0;
    fully_dead = false;
    m_killer = {};
    hit_processor.reset();
    dying_from = 0;
    m_add_shell.create_add_shell_ex(this);
    if (base_brain_unit* brain = base_brains())
        brain->on_revive();
    return true;
}

void base_npc::destroy_physics()
{
    m_add_shell.destroy_add_shell();
    centity::destroy_physics();
}

void base_npc::collision_hit_params(u16 bone, float& power, float& impulse) const
{
    // A dead body's collisions carry no power and no impulse, whatever the caller passed in.
    if (!is_alive()) {
        power = 0;
        impulse = 0;
        return;
    }
    m_add_shell.collision_hit_params(bone, power, impulse);
}
