// The player's two saved layers: the placement (carried from level to
// level) and the save-game state.
#include <cstring>
#include <limits>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/player_items.h"
#include "game/player/player_brain_unit.h"
#include "game/player/player_static_params.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/leaderboard.h"

namespace {

// The first save version whose ammunition sets are static-data ids (older
// ones hold names).
constexpr u16 sdata_key_version = 27;
// The id an empty name gets in name_id. It is an ordinary value to the sets and the substitution
// map, which store it like any other id.
constexpr u32 no_name_id = 0xFFFFFFFF;
// The tolerance for calling a blend target neutral. It is tested on both sides, so 0.999995 and
// 1.000005 both count as 1, while 1.0001 does not.
constexpr float blend_epsilon = 0.00001f;
// The network physics waits this long after a placement.
constexpr u32 net_physics_delay_ms = 200;

u32 now() { return engine.timing().engine_time(); }

// now + d, or never when that does not fit.
u32 deadline_after(u32 delay)
{
    // Compares against the room left instead of adding first, so the sum cannot wrap to a time
    // long past. At 0xFFFFFFF0 with a delay of 200, the limit is 0xFFFFFF37, so the result is
    // 0xFFFFFFFF.
    const u32 at = now();
    return at > 0xFFFFFFFFu - delay ? 0xFFFFFFFFu : at + delay;
}

// Turns a reference to a dead or vanished object into an empty one. Saving and loading both pass
// through it, so a reference is neither written for nor restored to something no longer alive.
gtl::weak_ptr<uobject> living(gtl::weak_ptr<uobject> ref)
{
    const uobject* object = ref.get();
    return object && object->is_alive() ? ref : gtl::weak_ptr<uobject>();
}

gtl::weak_ptr<uobject> load_reference(u_archive& in, const char* name)
{
    // The id is read before anything is decided, so the field is consumed even when it says none.
    // An id whose entity cannot be found also gives an empty reference.
    const u16 id = in.r_u16(0, name);
    return id == uobject::no_id ? gtl::weak_ptr<uobject>() : living(a_find_entity(id));
}

void save_reference(u_archive& out, const char* name, const gtl::weak_ptr<uobject>& ref)
{
    const uobject* object = living(ref).get();
    // A dead or missing object is written as no_id, which load_reference turns back into an empty
    // reference.
    out.w_u16(0, name, "u16", object ? object->id : uobject::no_id);
}

// The identifier of a stored name; a null (empty) name has none.
u32 name_id(const str_shared& name)
{
    return name.size() == 0 ? no_name_id : u_identifier(name).value();
}

// The set stays sorted, one of each id.
bool insert_sorted(u_vector16<u_identifier_typed<4>>& set, u32 id)
{
    // Finds the first place whose id is not smaller. In {3, 7, 9}, adding 7 stops at index 1 and
    // changes nothing, and adding 8 stops at index 2 and goes in before 9. A duplicate counts as
    // success; false means the insertion itself failed, and the loaders then stop.
    u32 at = 0;
    while (at < set.size() && set[at].value() < id)
        ++at;
    if (at < set.size() && set[at].value() == id)
        return true;
    return set.insert(at, u_identifier_typed<4>(id));
}

str_shared load_track(u_archive& in, const char* key)
{
    str_shared track = archive_fields::r_reference(in, 0, key, "camera_track, str_shared");
    // A named track is precached as soon as it is loaded; an empty name means no track and is
    // skipped.
    if (track.size() != 0)
        camera_manager::precache_track(track, false);
    return track;
}

void save_track(u_archive& out, const char* key, const str_shared& track)
{
    out.w_str(0, key, "camera_track, str_shared", track);
}

// A stored count the records cannot hold, or that the stream cannot
// carry, reserves nothing: the records are added one by one.
template <class Vector, class Array>
void reserve_for(Vector& list, const Array& records)
{
    if (records.count_fits(1))
        (void)list.reserve(records.count());
}

} // namespace

// The order is the index into `lean`: load_dynamic and save_dynamic pair lean[i] with
// lean_names[i], and set_up_placement uses entries 0, 1 and 3 by number. Moving a name changes
// what those numbers mean, and renaming one changes the key in the save.
const char* const cplayer::lean_names[lean_value_count] = {
    "lean_height_to_wall",     "lean_width_from_corner",    "lean_player_speed_border", "lean_corner_fix_step",
    "lean_wall_out_unlock_angle", "lean_wall_in_unlock_angle", "lean_add_height_to_wall", "lean_add_width_from_corner",
    "lean_max_head_angle",     "lean_lock_angle"};

bool cplayer::dlc_level()
{
    // Matches "dlc_" anywhere in the level's name, not just at its start, and answers false
    // without a level. load_active and save_active both use it to decide whether the survival
    // block is present, so they have to get the same answer for the same save.
    return g_level && std::strstr(g_level->name().c_str(), "dlc_") != nullptr;
}

// ---- the script speed records (their fields: player_settings.cpp) ----

bool cplayer::vs_speed::neutral() const
{
    // Written as a negated "within tolerance" so that a NaN factor, which fails every comparison,
    // makes the record not neutral.
    for (float factor : factors)
        if (!(factor - 1.0f <= blend_epsilon && 1.0f - factor <= blend_epsilon))
            return false;
    return true;
}

// ---- the placement ----

void cplayer::reset_for_placement()
{
    // Runs before any field is read, so state the placement does not store, such as the evade
    // state, jump power and timers, starts from defaults instead of carrying over from earlier
    // play. Fields that are stored, like `reviving`, are overwritten right after.
    clear_state(0);
    reviving = false;
    tired_for_sprint = false;
    sprint_damage_block = false;
    step_sounds = sound_types();
    health_particles_stop();
    health_track = str_shared();
    suit_type = 0;
    platform_offset = {0, 0, 0, 0};
    evade_state = 0;
    evade_cur_command = 0;
    vs_luminocity = 1.0f;
    delay_timer = hud_timer();
    current_jump_power = 1.0f;
    timer_last_shot = timer_net_physics = heap_timer = 0;
    luminocity_alt = v3f_max;
}

void cplayer::load_links(u_archive& in)
{
    for (u32 i = 0; i < link_count; ++i) {
        entity_link& link = links[i];
        // Starting from a fresh link drops the old object and its resolved mark, so neither
        // survives when the new id is none.
        link = entity_link();
        link.id = in.r_entity_link(0, link_names[i]).id;
        if (link.id != uobject::no_id) {
            // The entity may not exist yet while the level is loading. The id is kept with
            // `resolved` false, and save_links searches for it again.
            link.object = a_find_entity(link.id);
            link.resolved = link.object.get() != nullptr;
        }
    }
}

void cplayer::save_links(u_archive& out)
{
    for (u32 i = 0; i < link_count; ++i) {
        entity_link& link = links[i];
        // A last attempt to find an entity that was missing at load time. This is why saving links
        // changes the player and the method is not const.
        if (!link.object.get() && link.id != uobject::no_id)
            link.object = a_find_entity(link.id);
        if (const uobject* object = link.object.get()) {
            // The id is taken again from the object, so what is written is the object's present id
            // and not the one once loaded.
            link.id = object->id;
            link.resolved = true;
        }
        // An id that never led to an entity is written as none. Once a link was resolved, its id
        // is still written even if the object has since gone.
        out.w_entity_link(0, link_names[i], "entity_link", link.resolved ? link.id : uobject::no_id);
    }
}

void cplayer::load_records(u_archive& in)
{
    u_vector16<str_shared> names;
    in.do_r_str_array(0, "private_data", names, 0);
    // Emptied before filling, so that names from an earlier placement do not mix with the loaded
    // ones.
    private_data = {};
    for (const str_shared& name : names)
        if (!private_data.insert(name).first)
            break;

    achievement_data.clear();
    if (auto records = in.r_array(0, "achievement_data", "rec_%04d")) {
        reserve_for(achievement_data, *records);
        for (auto* record = records->next(); *record; record = records->next()) {
            achievement_rec rec;
            rec.name = (*record)->r_str(0, "name");
            rec.value = (*record)->r_s32(0, "value");
            rec.border = (*record)->r_s32(0, "border");
            // A record that failed part way is not added, and it ends the list; the complete ones
            // before it stay. The same rule holds for the points and the seen weapons.
            if ((*record)->failed() || !achievement_data.push_back(rec))
                break;
        }
    }
    points_data.clear();
    if (auto records = in.r_array(0, "points_data", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next()) {
            points_rec rec;
            rec.points = (*record)->r_s32(0, "points");
            rec.comments = (*record)->r_str(0, "comments");
            if ((*record)->failed() || !points_data.push_back(rec))
                break;
        }
}

void cplayer::save_records(u_archive& out) const
{
    // The archive writes a vector of strings, so the set is copied into one first. If the copy
    // cannot grow, the names gathered so far are saved.
    u_vector16<str_shared> names;
    for (const str_shared& name : private_data)
        if (!names.push_back(name))
            break;
    out.do_w_str_array(0, "private_data", "str_array16", names);
    if (auto records = out.w_array(0, "achievement_data", "rec_%04d", achievement_data.size()))
        for (const achievement_rec& rec : achievement_data) {
            u_archive& fields = **records->next();
            fields.w_str(0, "name", "stringz", rec.name);
            fields.w_s32(0, "value", "s32", rec.value);
            fields.w_s32(0, "border", "s32", rec.border);
        }
    if (auto records = out.w_array(0, "points_data", "rec_%04d", points_data.size()))
        for (const points_rec& rec : points_data) {
            u_archive& fields = **records->next();
            fields.w_s32(0, "points", "s32", rec.points);
            fields.w_str(0, "comments", "stringz", rec.comments);
        }
}

void cplayer::load_dynamic(u_archive& in, u16 version)
{
    reset_for_placement();
    // Read ahead of human's layer because save_dynamic writes it there. It also has to follow the
    // reset, which clears the flag.
    reviving = in.r_bool(0, "reviving");
    human::load_dynamic(in, version);
    items().load_dynamic(in);
    // Taken from the network core's current mode, as the placement stores none; load_active
    // applies the saved mode where the save has one.
    load_survival_mode(net_core::net_survival_mode());
    // The brain is looked up only after human::load_dynamic has run. The cast is unchecked, so a
    // player's brain has to be a player_brain_unit whenever there is one.
    if (player_brain_unit* unit = static_cast<player_brain_unit*>(brain()))
        unit->state &= ~player_brain_unit::placed_clear_bit;
    tired_for_sprint = in.r_bool(0, "tired_for_sprint");
    load_links(in);
    suit_luminocity = in.r_fp32(0, "suit_luminocity");
    mp_class = in.r_u32(0, "mp_class_type");
    def_restore_rate = in.r_fp32(0, "def_restore_rate");
    load_records(in);
    spend_filters = in.r_bool(0, "spend_filters");
    money_loot_cent = in.r_fp32(0, "money_loot_cent");
    min_loot_money = in.r_u32(0, "min_loot_money");
    // The keys come from lean_names, so this loop and the one in save_dynamic stay in step as long
    // as both run over the same table.
    for (u32 i = 0; i < lean_value_count; ++i)
        lean[i] = in.r_fp32(0, lean_names[i]);
    lean_head_left_track = load_track(in, "lean_head_left_camera_track");
    lean_head_right_track = load_track(in, "lean_head_right_camera_track");
    lean_ignore_factor = in.r_bool(0, "ignore_factor");
    lean_use_sqr = in.r_bool(0, "use_sqr");
    lean_check_static = in.r_bool(0, "check_static");
    // The list is replaced, not merged: without the clear a second placement would add its records
    // to the old ones.
    seen_weapon_items.clear();
    if (auto records = in.r_array(0, "seen_weapon_items", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next()) {
            seen_rec rec;
            rec.weapon_id = (*record)->r_u32(0, "weapon_id");
            rec.items_mask = (*record)->r_u32(0, "weapon_items_mask");
            if ((*record)->failed() || !seen_weapon_items.push_back(rec))
                break;
        }
    // Comes last because it derives values from fields just read: the lean step and reach need the
    // loaded `lean` array.
    set_up_placement();
}

void cplayer::set_up_placement()
{
    // Index 3 is "lean_corner_fix_step"; the reach adds index 0, "lean_height_to_wall", and index
    // 1, "lean_width_from_corner". Both are computed only here in the placement, so a later change
    // to `lean` does not update them.
    lean_step = lean[3];
    lean_reach = lean[0] + lean[1];
    move_speed = move_yaw = 0;
    // A starting value from the class parameters, or 0 without them; load_active replaces it with
    // the saved time.
    fall_time = m_params ? m_params->fall_time : 0;
    last_collision = 0xFFFFFFFF;
    regen_state = 0;
    regen_pending = 0;
    if (m_params) {
        // The position in this list is the sound's index in `sounds`, so reordering it changes
        // which sound plays. It has nine entries, and sound_count must not be larger or the loop
        // would read past the end.
        const usound::sound* const from[] = {
            &m_params->snd_heartbeat,     &m_params->snd_breathe_00,    &m_params->snd_breathe_00_33,
            &m_params->snd_breathe_33_66, &m_params->snd_breathe_66_99, &m_params->snd_border_33_00,
            &m_params->snd_border_66_33,  &m_params->snd_bullet_fly_by, &m_params->snd_tired_for_jump};
        for (u32 i = 0; i < sound_count; ++i)
            sounds[i] = *from[i];
    }
    // Single play: no multiplayer mode, and the network core (when there
    // is one) plays no network player (-1) or hosts in the first slot.
    const bool single = net_core::mp() == 0 && (!unet || unet->local_player_index() <= 0);
    // Each of the three roles is taken only when nobody has it, so placing a second player does
    // not steal control, the view or the level's player from the first.
    if (single && g_level) {
        if (!g_level->controlled_entity())
            g_level->control_entity(this);
        if (!g_level->viewed_entity())
            g_level->view_entity(this);
        if (!g_level->player_object)
            g_level->player_object = this;
        // Whether an object may be used depends on the player: the level's
        // objects refresh their use marks for the one placed here.
        g_level->request_use_refresh(engine.timing().engine_time(), engine.timing().delta_ms());
    }
    statistics.clear();
    timer_last_shot = 0;
    // The later of the two times wins, so a longer wait already set is not shortened. After
    // load_dynamic's reset the timer is 0, and the result is simply now plus 200 ms.
    timer_net_physics = std::max(timer_net_physics, deadline_after(net_physics_delay_ms));
    // The civil records start empty and the torch bit in flags2 is dropped with them; load_active
    // fills both again from a saved game.
    custom_civil.clear();
    flags2 &= u8(~player_flags2::civil_torch);
    // The level loads on the loader thread while the console line that
    // loads the map holds the console: the difficulty's line waits for the
    // main thread's next frame half.
    console()->execute_deferred("g_game_difficulty %d", stored_difficulty());
}

void cplayer::save_dynamic(u_archive& out)
{
    // The write order here mirrors the read order in load_dynamic. A new field has to be added at
    // the same place in both.
    out.w_bool(0, "reviving", "bool", reviving);
    human::save_dynamic(out);
    items().save_dynamic(out);
    out.w_bool(0, "tired_for_sprint", "bool", tired_for_sprint);
    save_links(out);
    out.w_fp32(0, "suit_luminocity", "fp32", suit_luminocity);
    out.w_u32(0, "mp_class_type", "u32", mp_class);
    out.w_fp32(0, "def_restore_rate", "fp32", def_restore_rate);
    save_records(out);
    out.w_bool(0, "spend_filters", "bool", spend_filters);
    out.w_fp32(0, "money_loot_cent", "fp32", money_loot_cent);
    out.w_u32(0, "min_loot_money", "u32", min_loot_money);
    for (u32 i = 0; i < lean_value_count; ++i)
        out.w_fp32(0, lean_names[i], "fp32", lean[i]);
    save_track(out, "lean_head_left_camera_track", lean_head_left_track);
    save_track(out, "lean_head_right_camera_track", lean_head_right_track);
    out.w_bool(0, "ignore_factor", "bool", lean_ignore_factor);
    out.w_bool(0, "use_sqr", "bool", lean_use_sqr);
    out.w_bool(0, "check_static", "bool", lean_check_static);
    if (auto records = out.w_array(0, "seen_weapon_items", "rec_%04d", seen_weapon_items.size()))
        for (const seen_rec& rec : seen_weapon_items) {
            u_archive& fields = **records->next();
            fields.w_u32(0, "weapon_id", "u32", rec.weapon_id);
            fields.w_u32(0, "weapon_items_mask", "u32", rec.items_mask);
        }
}

// ---- the save-game state ----

u8 cplayer::packed_flags0() const
{
    // While playing, the separate bools are what counts, and the same bits in flags0 may be stale.
    // They are masked off first and then set from the bools: with the tired bit set in flags0 but
    // tired_for_sprint false, the saved byte has it clear.
    u8 bits = flags0 & u8(~(player_flags0::tired_for_sprint | player_flags0::sprint_damage_block));
    bits |= tired_for_sprint ? player_flags0::tired_for_sprint : 0;
    bits |= sprint_damage_block ? player_flags0::sprint_damage_block : 0;
    return bits;
}

u8 cplayer::packed_flags1() const
{
    // Built like packed_flags0: the two bools replace their bits, and the other bits of flags1
    // pass through.
    u8 bits = flags1 & u8(~(player_flags1::spend_filters | player_flags1::friend_idle_wait));
    bits |= spend_filters ? player_flags1::spend_filters : 0;
    bits |= friend_idle_wait ? player_flags1::friend_idle_wait : 0;
    return bits;
}

u8 cplayer::packed_flags2() const
{
    // Bit 7 is forced to 0 here and masked again in unpack_flags, so it never travels through a
    // save. The timer's `on` mark is stored in this byte, apart from its time and speed.
    u8 bits = flags2 & u8(~(player_flags2::lowered_for_friend | player_flags2::delay_time_on | 0x80));
    bits |= weapon_lowered_for_friend ? player_flags2::lowered_for_friend : 0;
    bits |= delay_timer.on ? player_flags2::delay_time_on : 0;
    return bits;
}

void cplayer::unpack_flags(u8 f0, u8 f1, u8 f2)
{
    // The raw bytes are kept as well as the bools, because bits without a bool of their own, such
    // as rnd_ctrls, live only there.
    flags0 = f0;
    flags1 = f1;
    flags2 = u8(f2 & 0x7F);
    tired_for_sprint = (f0 & player_flags0::tired_for_sprint) != 0;
    sprint_damage_block = (f0 & player_flags0::sprint_damage_block) != 0;
    spend_filters = (f1 & player_flags1::spend_filters) != 0;
    friend_idle_wait = (f1 & player_flags1::friend_idle_wait) != 0;
    weapon_lowered_for_friend = (f2 & player_flags2::lowered_for_friend) != 0;
    delay_timer.on = (f2 & player_flags2::delay_time_on) != 0;
}

void cplayer::load_ammo_sets(u_archive& in, u16 version)
{
    // One body serves both sets; the address tells which one is in hand and so which key to read.
    for (auto* set : {&ammo_spawns, &ammo_autoremove}) {
        const char* name = set == &ammo_spawns ? "_ammo_spawns" : "_ammo_autoremove";
        set->clear();
        if (version >= sdata_key_version) {
            u_vector16<u_identifier_typed<4>> stored;
            (void)in.r_sdata_key_array(0, name, stored);
            // Goes through insert_sorted even though the ids come from a save, so the order and
            // the absence of duplicates do not depend on how the list was stored.
            for (const u_identifier_typed<4>& each : stored)
                if (!insert_sorted(*set, each.value()))
                    break;
        } else {
            u_vector16<str_shared> names;
            in.do_r_str_array(0, name, names, 0);
            // Saves before version 27 hold names; each is turned into its identifier, so from here
            // on both formats give the same kind of set.
            for (const str_shared& each : names)
                if (!insert_sorted(*set, name_id(each)))
                    break;
        }
    }
    ammo_subst = {};
    const u32 count = in.r_u32(0, "_ammo_subst");
    // The count comes from the save, so the loop also watches the archive: a damaged count ends at
    // the first failed read instead of running on for up to four billion rounds.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        u32 key = 0, value = 0;
        if (version >= sdata_key_version) {
            key = in.r_u32(0, "key");
            value = in.r_u32(0, "val");
        } else {
            key = name_id(in.r_str(0, "key"));
            value = name_id(in.r_str(0, "val"));
        }
        // A pair cut off half way is dropped, since one of its two numbers would be missing.
        if (in.failed())
            break;
        // A key already there keeps its first value.
        if (ammo_subst.find(key) == ammo_subst.end())
            ammo_subst.get(key) = value;
    }
}

void cplayer::save_ammo_sets(u_archive& out) const
{
    // Writes ids only, never names, which is the form load_ammo_sets reads from version 27 on.
    out.w_sdata_key_array(0, "_ammo_spawns", "sdata_key_array", ammo_spawns);
    out.w_sdata_key_array(0, "_ammo_autoremove", "sdata_key_array", ammo_autoremove);
    // The count goes first, and then each pair under the same two keys, "key" and "val". The pairs
    // are told apart by their order alone.
    out.w_u32(0, "_ammo_subst", "u32", ammo_subst.size());
    for (const auto& [key, value] : ammo_subst) {
        out.w_u32(0, "key", "u32", key);
        out.w_u32(0, "val", "u32", value);
    }
}

void cplayer::load_custom_civil(u_archive& in)
{
    // Held for the whole reload, so another thread that takes the lock never sees the list half
    // filled. The scope also releases it on the early return.
    threading::scoped_lock<threading::spin_lock> guard(civil_lock);
    custom_civil.clear();
    auto records = in.r_array(0, "custom_civil", "rec_%04d");
    if (!records)
        return;
    reserve_for(custom_civil, *records);
    for (auto* record = records->next(); *record; record = records->next()) {
        // The saved block is looked up among the living ones and kept by
        // its identity only: the record never holds it as a pointer.
        vs::block* action = nullptr;
        vs::block::deserialize(**record, "action", action, 0);
        custom_civil_rec rec;
        rec.owner = civil_owner::of(action);
        // Three answers in one byte: bit 0 torch, bit 1 inventory, bit 2 weapons. A value of 5
        // allows the torch and the weapons and leaves the inventory mask 0.
        const u8 bits = (*record)->r_bool8(0, "flagsc");
        rec.torch_allowed = (bits & 1) != 0;
        rec.inventory_mask = (bits & 2) != 0 ? 1 : 0;
        rec.weapons_allowed = (bits & 4) != 0;
        if ((*record)->failed() || !custom_civil.push_back(rec))
            break;
    }
}

void cplayer::save_custom_civil(u_archive& out) const
{
    threading::scoped_lock<threading::spin_lock> guard(civil_lock);
    if (auto records = out.w_array(0, "custom_civil", "rec_%04d", custom_civil.size()))
        for (const custom_civil_rec& rec : custom_civil) {
            u_archive& fields = **records->next();
            // A block that no longer lives (or cannot be referred to) is
            // saved as none.
            const civil_owner& owner = rec.owner;
            // The block is found again from its entity, name, graph and index. An owner known only
            // by address, or with entity 0xFFFF, has no such identity and is written as null.
            const vs::block* action = owner.address != 0 || owner.entity == 0xFFFF
                                          ? nullptr
                                          : vs::block::deserialize_saved(owner.entity, owner.name, owner.graph,
                                                                         owner.index, 1);
            // The record is written even when its block is null, so the number of records still
            // matches the size given to w_array.
            vs::block::serialize(fields, "action", action);
            fields.w_bool8_bits(0, "flagsc", "bool8",
                                u8((rec.torch_allowed ? 1 : 0) | (rec.inventory_mask != 0 ? 2 : 0) |
                                   (rec.weapons_allowed ? 4 : 0)));
        }
}

void cplayer::load_active(u_archive& in, u16 version)
{
    // One reading of the clock, taken before anything is loaded, serves all the timers below, so
    // the time spent loading cannot shift one against another.
    const u32 at = now();
    human::load_active(in, version);
    if (!dlc_level()) {
        // Only levels outside the DLC have this block. The saved mode goes to the network core
        // first and is then applied to the player, replacing what load_dynamic took from the core.
        const bool survival = in.r_bool(0, "_survival_mode");
        net_core::net_survival_mode(survival);
        load_survival_mode(survival);
        items().load_active(in, version);
    }
    // All three bytes are read before unpacking, and f0 is kept because its rnd_ctrls bit decides
    // further down whether six more fields follow.
    const u8 f0 = in.r_bool8(0, "flags0");
    const u8 f1 = in.r_bool8(0, "flags1");
    const u8 f2 = in.r_bool8(0, "flags2");
    unpack_flags(f0, f1, f2);
    view_target.load(in);
    mouse_inertion_factor = in.r_fp32(0, "_mouse_inertion_factor");
    delta_time_smooth = in.r_fp32(0, "_delta_time_smooth");
    joy_x = in.r_fp32(0, "_joy_x");
    joy_y = in.r_fp32(0, "_joy_y");
    rnd_ctrls_deact = in.r_u32(0, "_player_rnd_ctrls_deact");
    last_dir = in.r_fp32(0, "_player_last_dir");
    nearest_item = load_reference(in, "_nearest_item");
    min_filter_time = in.r_fp32(0, "_min_filter_time");
    mouse_inert_blend = in.r_fp32(0, "_mouse_inert_blend");
    mouse_inert = in.r_fp32(0, "_mouse_inert");
    mouse_inert_tgt = in.r_fp32(0, "_mouse_inert_tgt");
    // The six values exist in the save only when this bit was set. Reading them without it would
    // take fields that belong to what follows.
    if (f0 & player_flags0::rnd_ctrls) {
        char name[16];
        for (u32 i = 0; i < 6; ++i) {
            std::snprintf(name, sizeof name, "rnd_ctrl_%u", i);
            rnd_ctrl[i] = in.r_u32(0, name);
        }
    }
    automove_pos = in.r_vec3f(0, "_automove_pos");
    automove_dt = in.r_fp32(0, "_automove_dt");
    load_automove(in);
    vs_speed_blend = in.r_fp32(0, "_vs_speed_blend");
    // The save holds the blend's amount but not whether one was running, so a loaded game starts
    // with none in progress.
    vs_speed_blending = false;
    speed_current.load(in);
    speed_target.load(in);
    load_ammo_sets(in, version);
    landing_time = in.r_fp32(0, "_landing_time");
    jump_cooldown_time = in.r_fp32(0, "_jump_cooldown_time");
    fall_time = in.r_fp32(0, "_fall_time");
    last_collision = in.r_u32(0, "_last_collision");
    health_particles[0] = in.r_str(0, "_particles_name0");
    health_particles[1] = in.r_str(0, "_particles_name1");
    health_particles[2] = in.r_str(0, "_particles_name2");
    // Only three of the particle names are saved; the fourth is cleared so that a name from before
    // the load does not stay behind.
    health_particles[3] = str_shared();
    health_track = in.r_str(0, "_track_name");
    hit_dir = in.r_u32(0, "_hit_dir");
    ladder = load_reference(in, "_ladder");
    ladder_zone = load_reference(in, "e_ladder_zone");
    regen_boost_time = in.r_fp32(0, "_regen_boost_time");
    regen_boost_factor = in.r_fp32(0, "_regen_boost_factor");
    regen_pending = in.r_fp32(0, "_regen_pending");
    regen_state = in.r_u8(0, "_regen_state");
    // Of the wished-for state only the crouch survives a load, so a sprint held while saving does
    // not start by itself. The latch follows from the same bit, which keeps a crouched player
    // down.
    state_target = in.r_u32(0, "_state_target") & player_state::crouch;
    crouch_latch = state_target != 0;
    state_real = in.r_u32(0, "_state_real");
    u32* const sound_fields[] = {&step_sounds.walk,   &step_sounds.run,     &step_sounds.crouch,      &step_sounds.sprint,
                                 &step_sounds.jump,   &step_sounds.landing, &step_sounds.loud_landing};
    static const char* const sound_names[] = {"_sound_type_walk",   "_sound_type_run",     "_sound_type_crouch",
                                              "_sound_type_sprint", "_sound_type_jump",    "_sound_type_landnig",
                                              "_sound_type_loud_landing"};
    // Relies on the two tables above having the same order; the key spelled "landnig" is written
    // that way by save_active too, so both must change together.
    for (u32 i = 0; i < 7; ++i)
        *sound_fields[i] = in.r_u32(0, sound_names[i]);
    load_timer(in, "_damaged_for_sprint_timer", at, damaged_for_sprint_timer);
    move_x = in.r_fp32(0, "_move_x");
    move_y = in.r_fp32(0, "_move_y");
    movement_brake_decr = in.r_fp32(0, "_movement_brake_decr");
    movement_brake = in.r_fp32(0, "_movement_brake");
    suit_type = in.r_u32(0, "_suit_type");
    load_timer(in, "_timer_last_shot", at, timer_last_shot);
    load_timer(in, "_timer_net_physics", at, timer_net_physics);
    load_timer(in, "_heap_timer", at, heap_timer);
    move_speed = in.r_fp32(0, "_move_speed");
    move_yaw = in.r_fp32(0, "_move_yaw");
    allowed_lean_state = in.r_u8(0, "_allowed_lean_state");
    lean_state = in.r_u8(0, "_lean_state");
    target_lean_state = in.r_u8(0, "_target_lean_state");
    evade_state = in.r_u8(0, "_evade_state");
    evade_cur_command = in.r_u32(0, "_evade_cur_command");
    current_jump_power = in.r_fp32(0, "_current_jump_power");
    vs_luminocity = in.r_fp32(0, "_vs_luminocity");
    // Only the time and the speed are stored here; whether the timer runs was already set from
    // flags2 by unpack_flags.
    delay_timer.time = in.r_u32(0, "_vs_delay_time");
    delay_timer.speed = in.r_fp32(0, "_vs_delay_time_boost");
    load_custom_civil(in);
    // Both scores are read whether or not a leaderboard exists, so the fields after them are still
    // found in their place.
    const u32 score = in.r_u32(0, "_lb_score");
    const u32 local_score = in.r_u32(0, "_lb_local_score");
    if (cleaderboard* board = g_game ? g_game->leaderboard : nullptr) {
        board->score(score);
        board->local_score(local_score);
    }
    // Counted from the present moment, not from `at`, so loading does not use up the delay.
    // Without class parameters the delay is 0 and the deadline is now.
    after_load_damage_restore = deadline_after(m_params ? m_params->after_load_damage_restore_timeout : 0);
    // The saved speed was read above to keep the fields in order, but a loaded player starts
    // standing still. The yaw read with it is kept.
    move_speed = 0;
    way_point = load_reference(in, "_way_point_id");
    // Stored as unsigned 16 bits and turned back to signed here, so a saved -1, written as 65535,
    // is -1 again.
    vs_max_filter_time = s16(in.r_u16(0, "_vs_max_filter_time"));
    vs_slot_max_num = in.r_u16(0, "_vs_slot_max_num");
    fast_drop_place = in.r_u8(0, "_fast_drop_place");
    vs_new_fast_drop_slot = in.r_u8(0, "_vs_new_fast_drop_slot");
}

void cplayer::save_active(u_archive& out)
{
    // The same moment is given to every timer below, which keeps their distances from each other
    // exact.
    const u32 at = now();
    human::save_active(out);
    // The condition has to match load_active's, because nothing in the save says whether this
    // block was written.
    if (!dlc_level()) {
        out.w_bool(0, "_survival_mode", "bool", net_core::net_survival_mode());
        items().save_active(out);
    }
    // The packed bytes are written, not flags0 to flags2 themselves, since the raw members may lag
    // behind the bools.
    out.w_bool8_bits(0, "flags0", "bool8", packed_flags0());
    out.w_bool8_bits(0, "flags1", "bool8", packed_flags1());
    out.w_bool8_bits(0, "flags2", "bool8", packed_flags2());
    view_target.save(out);
    out.w_fp32(0, "_mouse_inertion_factor", "fp32", mouse_inertion_factor);
    out.w_fp32(0, "_delta_time_smooth", "fp32", delta_time_smooth);
    out.w_fp32(0, "_joy_x", "fp32", joy_x);
    out.w_fp32(0, "_joy_y", "fp32", joy_y);
    out.w_u32(0, "_player_rnd_ctrls_deact", "u32", rnd_ctrls_deact);
    out.w_fp32(0, "_player_last_dir", "fp32", last_dir);
    save_reference(out, "_nearest_item", nearest_item);
    out.w_fp32(0, "_min_filter_time", "fp32", min_filter_time);
    const float inert_default = def_player_moust_inert();
    // With the target already at the default there is nothing to blend towards, so the blend is
    // saved as 0. A NaN target fails both tests and keeps its blend as it is.
    const bool inert_neutral = mouse_inert_tgt - inert_default <= blend_epsilon &&
                               inert_default - mouse_inert_tgt <= blend_epsilon;
    out.w_fp32(0, "_mouse_inert_blend", "fp32", inert_neutral ? 0.0f : mouse_inert_blend);
    out.w_fp32(0, "_mouse_inert", "fp32", mouse_inert);
    out.w_fp32(0, "_mouse_inert_tgt", "fp32", mouse_inert_tgt);
    // Tests the same packed byte that was written as "flags0", so the loader, which looks at that
    // byte, agrees on whether the six values follow.
    if (packed_flags0() & player_flags0::rnd_ctrls) {
        char name[16];
        for (u32 i = 0; i < 6; ++i) {
            std::snprintf(name, sizeof name, "rnd_ctrl_%u", i);
            out.w_u32(0, name, "u32", rnd_ctrl[i]);
        }
    }
    out.w_vec3f(0, "_automove_pos", "vec3f", automove_pos);
    out.w_fp32(0, "_automove_dt", "fp32", automove_dt);
    save_automove(out);
    // A target with all factors at 1 needs no blending, and its leftover amount is saved as 0. Any
    // other target keeps the amount it has.
    out.w_fp32(0, "_vs_speed_blend", "fp32", speed_target.neutral() ? 0.0f : vs_speed_blend);
    speed_current.save(out);
    speed_target.save(out);
    save_ammo_sets(out);
    out.w_fp32(0, "_landing_time", "fp32", landing_time);
    out.w_fp32(0, "_jump_cooldown_time", "fp32", jump_cooldown_time);
    out.w_fp32(0, "_fall_time", "fp32", fall_time);
    out.w_u32(0, "_last_collision", "u32", last_collision);
    out.w_str(0, "_particles_name0", "stringz", health_particles[0]);
    out.w_str(0, "_particles_name1", "stringz", health_particles[1]);
    out.w_str(0, "_particles_name2", "stringz", health_particles[2]);
    out.w_str(0, "_track_name", "stringz", health_track);
    out.w_u32(0, "_hit_dir", "u32", hit_dir);
    save_reference(out, "_ladder", ladder);
    save_reference(out, "e_ladder_zone", ladder_zone);
    out.w_fp32(0, "_regen_boost_time", "fp32", regen_boost_time);
    out.w_fp32(0, "_regen_boost_factor", "fp32", regen_boost_factor);
    out.w_fp32(0, "_regen_pending", "fp32", regen_pending);
    out.w_u8(0, "_regen_state", "u8", regen_state);
    // Written whole, although load_active takes only the crouch bit back from it.
    out.w_u32(0, "_state_target", "u32", state_target);
    out.w_u32(0, "_state_real", "u32", state_real);
    out.w_u32(0, "_sound_type_walk", "u32", step_sounds.walk);
    out.w_u32(0, "_sound_type_run", "u32", step_sounds.run);
    out.w_u32(0, "_sound_type_crouch", "u32", step_sounds.crouch);
    out.w_u32(0, "_sound_type_sprint", "u32", step_sounds.sprint);
    out.w_u32(0, "_sound_type_jump", "u32", step_sounds.jump);
    out.w_u32(0, "_sound_type_landnig", "u32", step_sounds.landing);
    out.w_u32(0, "_sound_type_loud_landing", "u32", step_sounds.loud_landing);
    save_timer(out, "_damaged_for_sprint_timer", damaged_for_sprint_timer, at);
    out.w_fp32(0, "_move_x", "fp32", move_x);
    out.w_fp32(0, "_move_y", "fp32", move_y);
    out.w_fp32(0, "_movement_brake_decr", "fp32", movement_brake_decr);
    out.w_fp32(0, "_movement_brake", "fp32", movement_brake);
    out.w_u32(0, "_suit_type", "u32", suit_type);
    save_timer(out, "_timer_last_shot", timer_last_shot, at);
    save_timer(out, "_timer_net_physics", timer_net_physics, at);
    save_timer(out, "_heap_timer", heap_timer, at);
    out.w_fp32(0, "_move_speed", "fp32", move_speed);
    out.w_fp32(0, "_move_yaw", "fp32", move_yaw);
    out.w_u8(0, "_allowed_lean_state", "u8", allowed_lean_state);
    out.w_u8(0, "_lean_state", "u8", lean_state);
    out.w_u8(0, "_target_lean_state", "u8", target_lean_state);
    out.w_u8(0, "_evade_state", "u8", evade_state);
    out.w_u32(0, "_evade_cur_command", "u32", evade_cur_command);
    out.w_fp32(0, "_current_jump_power", "fp32", current_jump_power);
    out.w_fp32(0, "_vs_luminocity", "fp32", vs_luminocity);
    out.w_u32(0, "_vs_delay_time", "u32", delay_timer.time);
    out.w_fp32(0, "_vs_delay_time_boost", "fp32", delay_timer.speed);
    save_custom_civil(out);
    const cleaderboard* board = g_game ? g_game->leaderboard : nullptr;
    // Without a leaderboard zeros are written instead of leaving the fields out, because the
    // loader reads both every time.
    out.w_u32(0, "_lb_score", "u32", board ? board->current_score() : 0);
    out.w_u32(0, "_lb_local_score", "u32", board ? board->local_score() : 0);
    save_reference(out, "_way_point_id", way_point);
    // The cast keeps the bit pattern of a negative value: -1 goes out as 65535, and load_active
    // casts it back to s16.
    out.w_u16(0, "_vs_max_filter_time", "u16", u16(vs_max_filter_time));
    out.w_u16(0, "_vs_slot_max_num", "u16", vs_slot_max_num);
    out.w_u8(0, "_fast_drop_place", "u8", fast_drop_place);
    out.w_u8(0, "_vs_new_fast_drop_slot", "u8", vs_new_fast_drop_slot);
}
