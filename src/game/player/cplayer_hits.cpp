// The player takes hits and dies: the scaling of a hit for the player (the
// ramp after a load, the difficulty, the apply speed, bullets flying by),
// the body's pipeline and the player's answer to it, the damage lists of a
// network game, and the steps of death, the end of dying and revival.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "game/cgame/hit_stats.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/throwables/loot/heap.h"
#include "game/items/inventory.h"
#include "game/items/medkit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/name_tables.h"
#include "game/weapons/weapon.h"
#include "game/player/player_static_params.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "sound/sound_manager.h"
#include "u_character/mov_control.h"
#include "objects/base/object_sounds.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The clock behind the timers here: the ramp after a load, the collision interval and the pause
// between blood effects all compare against it.
u32 hits_now()
{
    return engine.timing().engine_time();
}

bool single_play()
{
    return engine.network_mode == 0;
}

// False without a level. Death handles that case itself and treats a player with no level as the
// controlled one.
bool controls(const cplayer& player)
{
    return g_level && g_level->controlled_entity() == &player;
}

// The weapons whose hits are shotgun hits (the apply-speed floor).
bool shotgun_class(u32 class_id)
{
    static constexpr u32 shotguns[] = {
        CLSID_WEAPON_DUPLET, CLSID_WEAPON_DUPLET_2B, CLSID_WEAPON_DUPLET_3B, CLSID_WEAPON_DUPLET_4B,
        CLSID_WEAPON_ABZAC,  CLSID_WEAPON_UBOYNICHEG, CLSID_WEAPON_ASHOT,    CLSID_WEAPON_SAIGA,
        CLSID_WEAPON_NOOB_SHOTGUN, CLSID_WEAPON_BIGUN,
    };
    return std::find(std::begin(shotguns), std::end(shotguns), class_id) != std::end(shotguns);
}

// The current difficulty's balance, the defaults (every factor 1) before
// the class record is attached.
const cplayer::static_params::balance_set_rec& hit_balance(const cplayer& player)
{
    // Static, since the function hands out a reference that has to outlive the call.
    static const cplayer::static_params::balance_set_rec defaults;
    const cplayer::static_params* record = player.player_params();
    return record && !record->balance_sets.empty() ? record->balance_set(player.difficulty_id()) : defaults;
}

const uobject* living_target(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found && found->is_alive() ? found : nullptr;
}

chudmanager* game_hud_manager()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

// Carrying a mask is not enough, it must also be activated.
bool wears_gasmask(const cplayer& player)
{
    const gasmask* mask = player.gasmask_item();
    return mask && mask->activated;
}

// The items of the slots all there.
bool holds_all(const inventory* items, std::initializer_list<u32> slots)
{
    if (!items)
        return false;
    for (u32 slot : slots)
        if (!items->get_item(slot, 0))
            return false;
    return true;
}

uobject* slot_object(const inventory* items, u32 slot)
{
    inventory_item* item = items ? items->get_item(slot, 0) : nullptr;
    return item ? item->item_object() : nullptr;
}

weapon* slot_weapon(const inventory* items, u32 slot)
{
    uobject* object = slot_object(items, slot);
    return object ? object->dcast_weapon() : nullptr;
}

constexpr u32 medkit_slot = 7;

// The three-weapon checks below index arrays of 3 in step with this list, so its length and theirs
// must change together.
constexpr u32 weapon_slots[] = {1, 2, 16};

} // namespace

// Scales h.power in place and then hands the same record to base_hit, so all later steps see the
// scaled power. Forced hits skip every scaling. Hits from a living player get the load ramp but
// neither the fly-by draw nor the difficulty factors.
bool cplayer::hit(hit_info& h)
{
    if (h.has(hit_info::forced))
        return base_hit(h);
    const u32 now = hits_now();
    const u32 ramp_end = after_load_damage_restore;
    if (single_play() && now < ramp_end && m_params) {
        // The damage grows from nothing to full over the ramp after a load.
        const u32 ramp = std::max(m_params->after_load_damage_restore_timeout, 1u);
        // Cannot wrap, because the branch runs only while now is below ramp_end. With a ramp of
        // 4000 ending at 10000, a hit at 7000 has 3000 left and keeps (4000 - 3000) / 4000 = 0.25
        // of its power.
        const u32 left = ramp_end - now;
        // The first case also guards the unsigned ramp - left, which would wrap to a huge factor
        // when more time is left than the ramp lasts.
        h.power *= left >= ramp ? 0.0f : float(ramp - left) / float(ramp);
    }
    uobject* initiator = h.initiator.get();
    const bool initiator_alive = initiator && initiator->is_alive();
    if (initiator_alive && initiator->dcast_cplayer())
        return base_hit(h);
    // A bullet turned into a fly-by ends here: it returns false and never reaches the body, so no
    // health is lost.
    if ((single_play() || engine.network_mode == 3) && !process_flyby(h))
        return false;
    if (!h.has(hit_info::scripted)) {
        const auto& balance = hit_balance(*this);
        const bool monster = initiator_alive && initiator->use_monster_hit_power();
        // Balance values are in units of 1/128: 128 leaves the power as it is, 64 halves it. A
        // living initiator that uses monster hit power selects the monster factor, everything else
        // the general one.
        h.power *= float(monster ? balance.monster_power : balance.hit_power) / 128.0f;
        if (single_play()) {
            // The brain's hit-handling stamp stays 0: the factor follows the
            // engine time from its start.
            const float floor = shotgun_class(h.weapon_class) ? 0.8f : 0.1f;
            // Milliseconds become seconds, so an apply speed of 128 gives 0.5 at 500 ms and
            // reaches the cap of 1 at one second. At 500 ms a shotgun hit is lifted to its floor
            // of 0.8; at 50 ms another weapon's 0.05 is lifted to 0.1.
            const float speed = float(balance.hit_apply_speed) / 128.0f * float(now) * 0.001f;
            h.power *= std::clamp(speed, floor, 1.0f);
        }
    }
    return base_hit(h);
}

// Returns true when the hit should go on to the body and false when the bullet misses. Only
// unscripted bullets can miss.
bool cplayer::process_flyby(hit_info& h)
{
    if (h.type != hit_info::type_bullet || h.has(hit_info::scripted))
        return true;
    // The balance value is the share of bullets that miss: 96 gives a limit of 0.75, so a draw of
    // 0.5 flies by and a draw of 0.8 hits.
    if (flyby_random.unit() >= float(hit_balance(*this).bullets) / 128.0f)
        return true;
    usound::sound& flyby = sounds[snd_bullet_fly_by];
    usound::play_feedback* last = flyby.feedback.get();
    // A fly-by sound that has played more than 15% is cut to make room for the next. One that has
    // barely begun is left alone, and then no new sound starts, so a burst does not keep
    // restarting it.
    if (last && !last->finished()) {
        const float total = last->time_total();
        if (total > 0 && last->time_current() / total > 0.15f)
            last->stop(0);
    }
    // Asked again after the possible stop above: the new sound starts only if the old one now
    // reports that it has finished.
    if (!last || last->finished()) {
        _vec3<float> at = {0, 0, 0};
        if (g_game && g_game->cameras)
            at = {g_game->cameras->_position.x, g_game->cameras->_position.y, g_game->cameras->_position.z};
        // Scatters the sound up to 0.75 along each axis around the camera, so successive bullets
        // do not all come from one point.
        at.x += urandom::game.range(-0.75f, 0.75f);
        at.y += urandom::game.range(-0.75f, 0.75f);
        at.z += urandom::game.range(-0.75f, 0.75f);
        usound::play_params params = free_play_params(object_ref(this), at, 0, 0, 0.0f);
        params.flags |= usound::play_flag::positioned;
        params.position = at;
        g_sound->play(flyby, params);
    }
    // The triggers hear of the miss whether or not a sound was started.
    notify_hit_triggers(h, 1);
    return false;
}

// Runs the body's pipeline and then the player's reactions. The result says whether the hit
// counts, which is stricter than the body having accepted it: a weak hit may take health and still
// return false.
bool cplayer::base_hit(hit_info& h)
{
    uobject* initiator = h.initiator.get();
    if (initiator && initiator->is_alive())
        initiator->trans_hit_type(h.type);
    // Kept from before the pipeline, which changes health; the regeneration delay and the voice
    // reactions below both need the old value.
    const float before = health;
    if (!base_npc::hit(h))
        return false;
    // Any real change of health starts the wait before regeneration afresh, even when the hit
    // turns out too weak to count.
    if (std::fabs(health - before) >= 1e-7f && m_params)
        regen_pending = m_params->health_restore_pending;
    // A bullet of power 0.02 counts in a network game, where the limit is 0.005, but not in single
    // play, where it is 0.05.
    const float weak_limit = h.type == hit_info::type_bullet && !single_play() ? 0.005f : 0.05f;
    const bool counts = h.power >= weak_limit;
    // A player killed by this hit skips all the reactions below, but the caller still learns
    // whether the hit counted.
    if (!is_alive())
        return counts;
    // The monster's callback and the mask damage come before the test of counts, so weak hits
    // reach them too.
    if (ziruver_female* monster = initiator && initiator->is_alive() ? initiator->dcast_ziruver_female() : nullptr)
        monster->on_hit_player(this, h);
    damage_gasmask(h, initiator && initiator->is_alive() && initiator->use_monster_hit_power());
    if (!counts)
        return false;
    stop_on_hit();
    // The voices are for players this machine does not control, and need an initiator and health
    // left before the hit. At most one reaction is chosen, in order: a fall from full health to
    // 0.3 gives 18, not 19, because the full-health test comes first.
    if (controls(*this) || before <= 0 || !initiator)
        return true;
    // Another player object hears the hit: the voice reactions.
    if (!is_friend(initiator) && g_level && initiator != g_level->controlled_entity())
        initiator->danger_activity(16, 0, 0);
    else if (is_friend(initiator) && g_level && initiator == g_level->controlled_entity())
        danger_activity(23, 0, 0);
    else if (std::fabs(before - 1.0f) < 1e-5f)
        danger_activity(18, 0, 0);
    else if (health < 0.4f)
        danger_activity(19, 0, 0);
    return true;
}

// Relies on hit_dir as stored by on_hit, so it has to run after the body's pipeline has dealt with
// the hit.
void cplayer::damage_gasmask(const hit_info& h, bool monster)
{
    gasmask* mask = gasmask_item();
    // Hits from the front and the sides reach the mask.
    if (!mask || !mask->activated || (hit_dir != 1 && hit_dir != 3 && hit_dir != 9))
        return;
    // In a network game every hit that reaches the mask is passed on, with no random draw.
    if (!single_play()) {
        mask->on_hit(h);
        return;
    }
    const float draw = urandom::game.unit();
    // The share scales the probability from the player's parameters: a balance value of 64 and a
    // probability of 0.4 give 0.5 * 0.4 = 0.2, so draws below 0.2 damage the mask.
    const float mask_share = float(hit_balance(*this).mask) / 128.0f;
    // Stays 0 for a hit that is neither a monster's nor a bullet, so the mask is spared. A
    // monster's hit uses the monster probability even when its type is bullet.
    float probability = 0;
    if (monster && m_params)
        probability = m_params->monster_probability_hit;
    else if (h.type == hit_info::type_bullet && m_params)
        probability = m_params->bullet_probability_hit;
    if (draw < mask_share * probability)
        mask->on_hit(h);
}

void cplayer::stop_on_hit()
{
    // In the air or on a ladder the hit does not stop the player.
    mov_control* control = physics_body() ? physics_body()->controller() : nullptr;
    // Depends on the order of the environment values: those below env_fall are the ones where the
    // player is stopped. A new value has to be placed on the right side of it.
    if (control && control->env() < mov_control::env_fall)
        control->vel({0, 0, 0});
}

void cplayer::reduce_health(const hit_info& h, float& value)
{
    // Taken before the base call lowers value, and capped by the health left: power 0.5 against
    // 0.2 health is recorded as 0.2, so a killing blow earns no credit for the excess.
    const float dealt = std::min(h.power, value);
    // Also read before the base call, so the blow that kills is still recorded while hits on a
    // dying or dead player are not.
    const bool was_alive = is_alive() && !is_dying();
    base_npc::reduce_health(h, value);
    const uobject* initiator = living_target(h.initiator);
    if (single_play() || !was_alive || !initiator || initiator == this)
        return;
    // The lists are created on the first recorded hit and dropped in die, so a missing list means
    // no damage has been recorded in this life.
    if (!received_damage)
        received_damage = std::make_unique<hit_stats>();
    received_damage->add(h.initiator, dealt);
    // The pointer is known to be set here, since living_target has already found the initiator
    // alive. The same amount goes into the shooter's own list, keeping both sides equal for this
    // hit.
    if (cplayer* shooter = h.initiator.get()->dcast_cplayer()) {
        if (!shooter->dealt_damage)
            shooter->dealt_damage = std::make_unique<hit_stats>();
        shooter->dealt_damage->add(gtl::weak_ptr<uobject>(this), dealt);
    }
}

void cplayer::on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h)
{
    human::on_hit(old_health, new_health, bone, dir, h);
    if (!is_alive() || !m_params)
        return;
    // Stored before the HUD is told, which reads it for the direction marker; damage_gasmask reads
    // it later as well.
    hit_dir = dir;
    if (const static_params::health_set_rec* band = m_params->current_health_set(new_health)) {
        // The health sound plays only on entering the band from above. With a threshold of 0.5, a
        // drop from 0.6 to 0.4 plays it and a further drop from 0.4 to 0.3 does not, while the
        // band's hit sound can play on both.
        if (old_health > band->threshold && band->sound_health.size())
            play_free_sound(band->sound_health, 0, "cplayer:on_hit");
        if (band->sound_hit.size())
            play_free_sound(band->sound_hit, 0, "cplayer:on_hit");
    }
    tell_hud_of_hit(h);
}

void cplayer::tell_hud_of_hit(const hit_info& h)
{
    chudmanager* hud = controls(*this) ? game_hud_manager() : nullptr;
    if (!hud)
        return;
    // The direction marker for hits that count: not forced in a single
    // play (forced in a network game), strong enough or a bullet's.
    const bool marker = h.has(hit_info::forced) != single_play() &&
                        (h.power >= 0.05f || h.type == hit_info::type_bullet);
    // The HUD is told of every hit on the controlled player; marker only decides whether the
    // direction is shown.
    hud->on_hit_player(h, marker, hit_dir, gtl::weak_ptr<uobject>(this), {h.point.x, h.point.y, h.point.z, 1});
}

// State 2 of the regeneration makes the player immortal before the base rules are asked. The base
// always gets 0, so log affects only the message here.
int cplayer::check_immortal(int log) const
{
    if (regen_state == 2) {
        if (log)
            rlog("VS regen state is ON");
        return 1;
    }
    return base_npc::check_immortal(0);
}

bool cplayer::can_be_killed(const hit_info&) const
{
    return (ps_actor_flags & ps_actor::cannot_be_killed) == 0;
}

bool cplayer::is_target() const
{
    return (ps_actor_flags & ps_actor::no_target) == 0;
}

// Ignored without a reaction, or when too little time has passed since the last accepted
// collision. With the last at 1000 and an interval of 500, one at 1500 is still ignored and one at
// 1501 is taken.
void cplayer::on_collision(const _vec3<float>& push, int react, const str_shared& sound,
                           const str_shared& camera_track, u32 interval_ms)
{
    const u32 now = hits_now();
    // Compared in 64 bits: a late collision time never wraps into the past.
    if (!react || (last_collision != no_collision && u64(last_collision) + interval_ms >= now))
        return;
    // Only accepted collisions move the stamp, so a steady run of ignored ones does not extend the
    // wait.
    last_collision = now;
    if (sound.size())
        play_free_sound(sound, 0, "cplayer:on_collision");
    if (camera_track.size())
        start_track(camera_track, 0, -1.0f);
    bool landed = false;
    float landing_speed = 0;
    hit_info collision;
    physics_body()->move(push, 0, 1.0f, false, landed, landing_speed, collision);
}

// Called on the dying player. Nothing is said unless the controlled entity is another living
// player and the killer is alive and no friend of the dead one.
void cplayer::answer_kill(uobject* killer)
{
    uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    if (!control || control == this || !control->dcast_cplayer() || !control->is_alive() || !killer ||
        !killer->is_alive() || is_friend(killer))
        return;
    if (killer != control) {
        killer->danger_activity(17, 0, 0);
        return;
    }
    // The level's player killed another player: the level's first human
    // cheers when it stands near enough.
    uobject* first = g_level->humans.empty() ? nullptr : g_level->humans[0].get();
    if (!first)
        return;
    // The distance runs from the controlled player to the first human, not to the body, and its
    // limit comes from the dying player's parameters. With a limit of 10, offsets of 6 and 8 give
    // 36 + 64 = 100 and still cheer.
    const float reach = npc_params().cheers_distance;
    const float dx = first->xform.c.x - control->xform.c.x, dy = first->xform.c.y - control->xform.c.y,
                dz = first->xform.c.z - control->xform.c.z;
    if (dx * dx + dy * dy + dz * dz <= reach * reach)
        first->danger_activity(40, 0, 0);
}

bool cplayer::die(const hit_info& h)
{
    // Read once at the start and used for all the screen, movement and track clean-up below.
    const bool controlled = !g_level || controls(*this);
    uobject* killer = h.initiator.get();
    answer_kill(killer);
    if (!human::die(h))
        return false;
    // The wish to move is cleared for every player, the actual state only for the controlled one.
    state_target &= ~player_state::moving;
    if (controlled)
        apply_state_real(state_real & ~player_state::moving);
    chudmanager* hud = game_hud_manager();
    if (controlled) {
        gasmask_screen_values(false);
        if (hud)
            hud->deactivate_all();
    }
    notify_dead(h);
    stop_vs_sounds(nullptr, 0, 0);
    // Death in the middle of a medkit boost: the kit in its slot is told that the boost ended, and
    // the remaining time is cleared even if the kit is gone.
    if (regen_state == 1) {
        uobject* kit = slot_object(player_inventory(), medkit_slot);
        if (::medkit* boosting = kit ? kit->dcast_medkit() : nullptr)
            boosting->on_boost_end();
        regen_boost_time = 0;
    }
    // Must come before the resets below, because the shares are worked out from received_damage.
    report_kill_assists(killer);
    received_damage.reset();
    dealt_damage.reset();
    if (hud)
        hud->nightvision_on(false);
    switch_nightvision(false);
    // Goes through every health band, not only the current one, so whichever band's camera track
    // is running is stopped.
    if (controlled && m_params)
        for (const static_params::health_set_rec& band : m_params->health_sets)
            if (band.track.size())
                stop_track(band.track, -1.0f);
    return true;
}

// Tells the assist triggers what share of the damage each enemy other than the killer dealt. It
// needs a living enemy as killer, so suicides and kills by friends report nothing.
void cplayer::report_kill_assists(const uobject* killer) const
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (!game || game->die_assist_triggers.empty() || !received_damage)
        return;
    const auto& stats = received_damage->stats();
    float sum = 0;
    for (const hit_stats::hit_stat& entry : stats)
        sum += entry.value;
    // A sum near zero stops here, which also keeps the division below from blowing up.
    if (sum < 1e-7f || !killer || !killer->is_alive() || killer == this || !is_enemy(killer))
        return;
    // The sum covers everyone who did damage, the killer and friends included, so the reported
    // shares need not add up to 1. If the killer dealt 0.6 and one helper 0.4, the helper is
    // reported with 0.4.
    for (const hit_stats::hit_stat& entry : stats) {
        const uobject* helper = entry.object.get();
        if (!helper || helper == killer || !is_enemy(helper))
            continue;
        for (vs::itrigger_die_assist* trigger : game->die_assist_triggers)
            trigger->trigger(entry.object, entry.value / sum);
    }
}

// Removes the first match only and returns false if the listener was not listed. Emptying the list
// is what lets update_state finish a held-back death.
bool cplayer::remove_die_end_listener(die_end_listener* listener)
{
    for (u32 i = 0; i < die_end_listeners.size(); ++i)
        if (die_end_listeners[i] == listener) {
            die_end_listeners.erase(i);
            return true;
        }
    return false;
}

void cplayer::die_end()
{
    // A listener may leave the list from its call: the walk goes over the
    // list as it was, and calls only those still listed.
    const u_vector16<die_end_listener*> listed = die_end_listeners;
    for (die_end_listener* listener : listed)
        if (std::find(die_end_listeners.begin(), die_end_listeners.end(), listener) != die_end_listeners.end())
            listener->on_player_die_end(*this);
    // A listener's graph may raise the player at once: the death is over,
    // and nothing of it ends (the living player keeps its inventory).
    if (is_alive()) {
        reviving = false;
        return;
    }
    // Listeners still listed hold back the final step: the heap and the inventory wait until
    // update_state finds the list empty. The base end of dying runs either way.
    reviving = !die_end_listeners.empty();
    if (!reviving)
        die_end_final();
    human::die_end();
}

// Rounds to the nearest whole amount: a total of 1001 with a share of 0.5 gives 500.5 + 0.5,
// floored to 501.
u32 cplayer::heap_money(u64 total, float share)
{
    // Not a number or below 0 drops nothing; the share never gives more
    // than the total, nor more than the heap's 32 bits hold.
    if (!(share > 0))
        return 0;
    const double wanted = std::floor(double(total) * double(share) + 0.5);
    // Compared as doubles before the conversion, since turning a double too large for u64 into an
    // integer is undefined.
    const u64 money = wanted >= double(total) ? total : u64(wanted);
    return u32(std::min<u64>(money, 0xFFFFFFFFu));
}

// Adds up the dead player's money from its network record. False means there is no record or the
// heap names no money property, and total is then left untouched.
bool cplayer::loot_total(const ::heap& model, u64& total) const
{
    const net_player* record = unet ? unet->find_player(gtl::weak_ptr<uobject>(const_cast<cplayer*>(this))) : nullptr;
    if (!record || model.money_prop_id == ::heap::no_property)
        return false;
    // Two 32-bit values: their sum is taken in 64 bits. A property beyond
    // the record's table counts 0.
    auto value = [record](u32 property) -> u64 {
        // Going through u32 first keeps a value with its top bit set from being sign-extended when
        // it is widened.
        return property < record->props.size() ? u64(u32(record->props[property])) : 0;
    };
    total = value(model.money_prop_id);
    if (model.resp_prop_id != ::heap::no_property)
        total += value(model.resp_prop_id);
    return true;
}

// Reached from die_end when no listener holds the death back, otherwise from update_state. Every
// path ends in die_inventory; without a model or a level that is all that happens.
void cplayer::die_end_final()
{
    // The heap that models the dropped money goes to the peers as a copy at
    // the dead player, holding the dead player's share of its money.
    const gtl::weak_ptr<uobject>& heap_model = links[cplayer::heap].object;
    uobject* model = heap_model.get();
    if (!model || !g_level) {
        die_inventory();
        return;
    }
    if (::heap* loot = model->dcast_heap()) {
        // The model is shared between deaths, so its fields are cleared first. Otherwise a death
        // that earns no money would pass on the amount and players of an earlier one.
        loot->money_stor = 0;
        loot->killer_idx = loot->victim_idx = ::heap::no_player;
        const gtl::weak_ptr<uobject> killer_ref = killer();
        const uobject* by = killer_ref.get();
        u64 total = 0;
        // The order matters: loot_total succeeds only when unet exists, so the lines below can use
        // it without asking again. A dead or friendly killer, or a total under the minimum, leaves
        // the heap without money.
        if (by && by->is_alive() && !is_friend(by) && loot_total(*loot, total) && total >= min_loot_money) {
            loot->money_stor = heap_money(total, money_loot_cent);
            loot->victim_idx = unet->find_player_idx(gtl::weak_ptr<uobject>(this));
            loot->killer_idx = unet->find_player_idx(killer_ref);
        }
        loot->release_mark(true);
    }
    model->collidable(false);
    // Comes after the fields are filled in, so that the clone is made from the finished values.
    g_level->add_serial_clone(heap_model, gtl::weak_ptr<uobject>(this), 1, 0, 1);
    die_inventory();
}

bool cplayer::resurrect()
{
    // Cleared before anything can fail, so update_state no longer drops the heap and inventory for
    // the death being undone.
    reviving = false;
    if (!human::resurrect())
        return false;
    clear_state(0);
    return true;
}

void cplayer::update_state(u32 dt)
{
    human::update_state(dt);
    // Finishes a death that die_end held back, once the last listener has left. The flag is
    // cleared before the call, so the final step runs once per death.
    if (reviving && die_end_listeners.empty()) {
        reviving = false;
        die_end_final();
    }
    update_timer_device(dt);
    notify_filter_times();
}

void cplayer::on_die()
{
    const str_shared& voice = controls(*this) ? ::sounds()->eSndDie : ::sounds()->death;
    play_free_sound(voice, 0, "cplayer:on_die");
}

// Splashes blood on the screen of the player being viewed. The effect's name depends on the weapon
// class and on whether a mask is worn, and an empty name means no effect.
void cplayer::on_hit_enemy(const base_npc* enemy, const hit_info& h)
{
    if (!enemy || !m_params || !g_level || g_level->viewed_entity() != this)
        return;
    const base_npc::static_params& enemy_params = enemy->npc_params();
    const bool shotgun = shotgun_class(h.weapon_class);
    const bool masked = wears_gasmask(*this);
    const str_shared& name = shotgun ? (masked ? enemy_params.hud_blood_particles_shotgun_gm
                                               : enemy_params.hud_blood_particles_shotgun)
                                     : (masked ? enemy_params.hud_blood_particles_gm : enemy_params.hud_blood_particles);
    const u32 now = hits_now();
    if (name.size() == 0 || now < next_hud_blood || enemy->friend_type == friend_type ||
        ((enemy->npc_flags & base_npc_flag::scripted) && enemy->friend_type == 0))
        return;
    const float reach = shotgun ? enemy_params.hud_blood_distance_shotgun : enemy_params.hud_blood_distance;
    const float dx = enemy->xform.c.x - xform.c.x, dy = enemy->xform.c.y - xform.c.y, dz = enemy->xform.c.z - xform.c.z;
    // Written as a negated "less than", so a distance that is not a number is rejected too, as is
    // one exactly at the limit.
    if (!(dx * dx + dy * dy + dz * dz < reach * reach))
        return;
    // Set only once an effect has passed every test, so hits out of range do not use up the pause.
    // The sum stops at the 32-bit maximum instead of wrapping to a small time that would open the
    // gate at once.
    next_hud_blood = u32(std::min<u64>(u64(now) + m_params->hud_blood_time, 0xFFFFFFFFu));
    if (chudmanager* hud = game_hud_manager())
        hud->track_particles().play(name, 0, true, false, 0, nullptr, {});
}

void cplayer::player_play_exp_particles(const str_shared& particles, const str_shared& particles_gm, u32 flags,
                                        const _vector* point, u32 delay)
{
    // The mask that counts is the one worn by the level's player, whose screen shows the effect,
    // and not necessarily that of the player this is called on.
    const cplayer* viewer = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    const str_shared& name = viewer && wears_gasmask(*viewer) ? particles_gm : particles;
    chudmanager* hud = game_hud_manager();
    if (name.size() == 0 || !hud)
        return;
    // Bit 1 (always set by the blasts) keeps the effect fixed to the
    // screen; the type is the HUD's first.
    hud->track_particles().play(name, 0, (flags & 2) != 0, false, delay, point, {});
}

bool cplayer::can_be_attached() const
{
    const inventory* items = player_inventory();
    return !items || !items->busy(1, 0);
}

// True for either flag, whereas can_be_killed looks at cannot_be_killed alone: with only god_mode
// set, both return true.
bool cplayer::god_mode_checker() const
{
    return (ps_actor_flags & (ps_actor::cannot_be_killed | ps_actor::god_mode)) != 0;
}

bool cplayer::active_item_checker(u32 static_id) const
{
    const inventory* items = player_inventory();
    inventory_item* item = items ? items->active_item(0, 0, 0) : nullptr;
    uobject* object = item ? item->item_object() : nullptr;
    return object && object->params && object->params->info.static_id == static_id;
}

bool cplayer::player_busy_checker() const
{
    const inventory* items = player_inventory();
    return items && items->busy(1, 1);
}

bool cplayer::inventory_ui_checker() const
{
    chudmanager* hud = game_hud_manager();
    return hud && hud->weapon().opened();
}

// The disabled value is compared as a count, so anything above 0 switches the interface off even
// while the HUD is shown.
bool cplayer::hud_interface_enabled() const
{
    const chudmanager* hud = game_hud_manager();
    return hud && hud->hud_shown() && hud->hud_disabled() <= 0;
}

// True when the three weapon slots all hold equal weapons; one empty slot is enough to fail.
bool cplayer::weapon_taking_checker() const
{
    const inventory* items = player_inventory();
    weapon* held[3] = {};
    for (u32 i = 0; i < 3; ++i)
        if (!(held[i] = slot_weapon(items, weapon_slots[i])))
            return false;
    // All three pairs are compared, so the result does not assume that equality carries over from
    // one pair to another.
    return held[0]->is_equal_item(held[1]) && held[0]->is_equal_item(held[2]) && held[1]->is_equal_item(held[2]);
}

bool cplayer::weapon_fast_checker() const
{
    return holds_all(player_inventory(), {0, 3, 9, 13, 14, 18});
}

// Needs three weapons with three different kinds of ammunition. The loops compare slots 0-1, 0-2
// and 1-2 of the array, and one shared key fails the check.
bool cplayer::weapon_ammo_checker() const
{
    const inventory* items = player_inventory();
    weapon* held[3] = {};
    for (u32 i = 0; i < 3; ++i)
        if (!(held[i] = slot_weapon(items, weapon_slots[i])))
            return false;
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = i + 1; j < 3; ++j)
            if (held[i]->ammo_sdata_key() == held[j]->ammo_sdata_key())
                return false;
    return true;
}
