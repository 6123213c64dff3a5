#pragma once
// macheta: the melee weapon. A hand weapon that holds no ammunition: every
// blow is a bullet of one of its three cartridges (the blade's, the hand's
// and the fast swing's), fast enough to land in the same bullet step.
// Its view model is macheta_hud_item, the plain weapon view model under a
// name of its own. The class registry makes the pair as "WEAPON_MACHETA".
//
// Its record (macheta::static_params) is the weapon's, then the keys below
// in file order: the four time-tag names that land or start the blows, the
// AI sound kinds, the two attack sounds (which take the weapon's sound
// slots 1 and 9), the view-model motion sets, the camera tracks of the
// attack states and of the hand-attack variants, and the three cartridges,
// each after its ammunition class (a name up to static-data version 26, the
// identifier after). Loading fixes each cartridge's speed (a blow arrives at
// once) and its material ("macheta" for the blade, "melee" for the others).
//
// States (beside the weapon's, see weapon.h): 67 first attack, 68 its
// recovery, 69 second attack, 70 its recovery, 71 third attack (the blade
// combo on fire), 72 fast attack, 73 put away after a fast hit, 74 put away
// after a fast miss; 3 (aim) carries the hand attack. Each attack state's
// motion is started with the state as its tag; its end moves the combo on
// (macheta.cpp). A fast blow that misses is fired once more through the
// saved call target "macheta:on_missed".
//
// Threads: the record is read on the class registry's loading thread and
// only read afterwards; the machete runs on the weapon's thread (weapon.h)
// and its call target on the game thread.

#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"

class u_archive;

namespace macheta_data {

// The view-model motion sets of the record, in file order.
inline constexpr u32 motion_count = 13;
inline constexpr const char* motion_keys[motion_count] = {
    "anim_idle",       "anim_idle_jump",  "anim_draw",       "anim_holster",    "anim_attack_0_0",
    "anim_attack_0_1", "anim_attack_1_0", "anim_attack_1_1", "anim_attack_2_0", "anim_fast_attack",
    "anim_out_no",     "anim_out_yes",    "anim_attack_hand",
};

// The camera tracks of the attack states, then of the hand-attack variants.
inline constexpr u32 track_count = 8;
inline constexpr const char* track_keys[track_count] = {
    "camera_track_attack_0_0",    "camera_track_attack_0_1",    "camera_track_attack_1_0",
    "camera_track_attack_1_1",    "camera_track_attack_2_0",    "camera_track_attack_hand_0",
    "camera_track_attack_hand_1", "camera_track_attack_hand_2",
};

// The cartridges by blow, and the keys of their ammunition classes (each
// key also names the cartridge's section).
enum blow : u32 { blow_knife, blow_melee, blow_fast, blow_count };
inline constexpr const char* ammo_class_keys[blow_count] = {"knife_ammo_class", "melee_ammo_class", "fast_ammo_class"};

enum state : u8 {
    first_attack = 67,
    first_recovery = 68,
    second_attack = 69,
    second_recovery = 70,
    third_attack = 71,
    fast_attack = 72,
    out_after_hit = 73,
    out_after_miss = 74,
};

// The places of motion_keys and track_keys that the states use.
enum motion : u32 {
    anim_idle, anim_idle_jump, anim_draw, anim_holster, anim_attack_0_0, anim_attack_0_1, anim_attack_1_0,
    anim_attack_1_1, anim_attack_2_0, anim_fast_attack, anim_out_no, anim_out_yes, anim_attack_hand,
};
enum track : u32 {
    track_attack_0_0, track_attack_0_1, track_attack_1_0, track_attack_1_1, track_attack_2_0, track_attack_hand_0,
};

// The speed factor of every blow: far past any fire distance in one step.
inline constexpr float blow_speed = 1000000.0f;

// The weapon's sound slots of the blade's and the hand's attack sounds.
inline constexpr u32 knife_sound_slot = 1;
inline constexpr u32 melee_sound_slot = 9;

// The holder's inventory steps (inventory_item_object::inventory_step).
inline constexpr u32 view_gone_step = 11, hidden_step = 255;

} // namespace macheta_data

struct macheta_static_params : weapon_static_params {
    using motions_t = weapon_static_params::motions_t;

    str_shared event_hit_melee, event_hit_alt, event_hit_fast, event_fast_start;
    u32 snd_knife_ai_type = 0;
    u32 snd_melee_ai_type = 0;
    // By the order of macheta_data::motion_keys.
    motions_t motions[macheta_data::motion_count];
    // By the order of macheta_data::track_keys.
    str_shared tracks[macheta_data::track_count];
    // By blow (macheta_data::blow).
    ccartridge cartridges[macheta_data::blow_count];

    // The weapon's part, then the machete's keys; the sounds go into the
    // weapon's sound slots 1 and 9.
    void load(u_archive& in, u16 version);
    // The same keys in the same order; the ammunition classes as
    // identifiers (the layout of the versions after 26).
    void save(u_archive& out) const;

    // The material index of the blow's cartridge: "macheta" for the blade,
    // "melee" for the hand and the fast blow.
    static u16 blow_material(macheta_data::blow kind);
};

class macheta : public weapon {
public:
    using static_params = macheta_static_params;
    static constexpr const char* on_missed_target = "macheta:on_missed";

    const static_params& macheta_record() const { return *static_cast<const static_params*>(params); }

    // ---- the weapon's operations ----
    // Unloading withdraws a pending retry and clears the fast-blow count.
    void unload_dynamic() override;
    // The attack sounds take slots 1 and 9, any playing feedback released.
    void load_dynamic(u_archive& in, u16 version) override;
    // Only in the fast attack: a hit puts the machete away, a miss queues
    // the retry now.
    void on_my_bullet_hit(const object_ref& target, const _vector& point) override;
    void on_my_bullet_missed() override;
    // The blow tags fire their cartridges; the fast-start tag starts the
    // fast swing's track and sound and counts a blow; others go to the
    // weapon.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    bool is_item_busy() const override { return in(macheta_data::fast_attack); }
    u32 slot_priority() const override { return 1; }
    // Reload is ignored; aim at rest asks for the hand attack (3); fire
    // starts the combo at rest and queues its next attack while one is
    // asked for; other actions go to the view-model container.
    bool action(u32 kind, u32 flags, u32 key) override;
    // Bit 13, the machete's row of the fire-trigger kinds.
    bool is_triggered(int mask, int b) const override { return (void)b, (mask & 0x2000) != 0; }
    void do_state_switch(u8 state, int flag) override;
    bool need_crosshair() const override;
    void update_fsm() override;
    // The hand attack: a drawn variant of "anim_attack_hand", its camera
    // track and the hand's sound.
    void aim() override;
    // The end of hiding (13, then 14) asks the holder for inventory step
    // hidden_step.
    void on_animation_end(const str_shared& name, s32 tag) override;
    // The view model given back: the holder's inventory step
    // view_gone_step.
    void on_after_hud_item_destroy() override;
    // The shooting data's base dispersion, nothing added.
    float fire_dispersion(float factor) const override;
    using weapon::fire_dispersion;

    // ---- the machete's own ----
    macheta* dcast_macheta() override { return this; }
    // The fast attack: the level's player is told of the fast stab
    // (human::on_knife_fast_stab) and enters 72 at once; any other holder
    // only plays the blade's sound.
    virtual void fast_activate();
    // Its hide and its view model's end are its own steps (hidden_step,
    // view_gone_step).
    bool reports_own_hands_motions() const override { return true; }
    virtual void inventory_hud_destroy() { switch_to(14); }

    // One blow of `cartridge` from the holder's fire position; none without
    // a living holder.
    void on_hit(const ccartridge& cartridge);
    void on_fast_start();
    // The saved retry of a fast blow.
    void on_missed();
    u8 fast_blows() const { return m_fast_blows; }

private:
    void play_track(macheta_data::track track);
    void play_attack_motion(macheta_data::motion motion, s32 tag);
    void play_knife_sound(const char* label);
    // The end of a combo attack (67 or 69) by its target; false, with a
    // log line, for a target the combo does not expect.
    bool end_attack(u8 state);
    void to_rest();
    serializable_callback on_missed_cb();
    void cancel_retry();

    u8 m_fast_blows = 0;
};

// The machete's view model: the weapon view model under its own class.
class macheta_hud_item final : public weapon_hud_item {
public:
    using weapon_hud_item::weapon_hud_item;
};
