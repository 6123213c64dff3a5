#pragma once
// gasmask: the hand device worn against bad air, the item of inventory
// slot 4 ("GASMASK", made by object_manager_hud<gasmask, gasmask_hud_item>).
// It holds the filter time loaded into it (seconds): while worn it spends
// that time each update at a speed scripts may change, tells the player
// what it spent, warns once when the filter gets critical, reloads itself
// from the wearer's filter stock (filter.h, slot 8) and, when nothing is
// left, has the wearer take it off; taking it off gives the unspent time
// back to the stock. Its condition is the entity's health: hits lower it
// in stages (health_set), each with a crack mesh on the world and view
// models, and a broken mask is dropped and destroyed (gasmask_hits.cpp).
//
// Record, after the device's: "gasmask_take_off_anim",
// "gasmask_change_filter_anim" (motion sets of the view model),
// "after_take_off_time", "gasmask_filter_id", "gasmask_replace_interval",
// the four intact overlay textures, "event_enable_crash",
// "event_disable_crash", the fogging curve ("mid_usage_time" ...
// "critical_usage_value"), "mp_hit", "mp_hit_apply_speed",
// "single_hit_apply_speed", "particles_bone", "max_filter_time" (u16),
// "snd_lowfilter", "snd_lowfilter_surv", then "gasmask_health_sets"; the
// view model's record (gasmask_hud_item) follows.
//
// Level data after the device's: "current_time", "total_time",
// "hit_force", "vs_effect" (fp32), "current_filter" (u16 entity id).
// Saved games after the device's: "LAST_STATE" (u32), "_take_off_timemark"
// (u32, relative to the engine time; all ones for none); the flag bits go
// in the item's "flags_active" and the spend vector in "vec3f_active".
//
// Threads: the game thread (the mask's update, its view model's motion
// events, the inventory's steps, the timer queue's call targets).

#include <vector>

#include "core/strings/str_shared.h"
#include "game/items/device.h"
#include "uRender/front/texture.h"

class cplayer;
class filter;

// The mask's first-person model, shown while it is put on or taken off:
// the device's view model with the take-off's track and sound and the
// track of the HUD's gas-mask blink.
class gasmask_hud_item : public device_hud_item {
public:
    struct static_params : device_hud_item::static_params {
        str_shared camera_track_take_off;
        usound::sound snd_take_off;
        str_shared camera_gasmask_blink;

        // The device view model's record, then the three keys; both
        // tracks precached.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };

    using device_hud_item::device_hud_item;

    void on_load_static_data() override;
    // The take-off of a spent (or broken) mask: its track, its sound on the
    // control entity, the HUD's gas-mask mode off, the player's take-off.
    void on_take_off(uobject* wearer);

    const static_params* params = nullptr;
};

class gasmask : public device {
public:
    // Bits of the item's flags_active, above the item's own (its low bits
    // are the take request, the aim and the held mark).
    static constexpr u32 take_off_started = 1u << 8;
    static constexpr u32 take_off_sent = 1u << 9;
    static constexpr u32 broken_removal = 1u << 10;
    static constexpr u32 broken_dropped = 1u << 11;
    static constexpr u32 no_mark = 0xFFFFFFFFu;

    // A condition stage, one record "rec_%04d" of "gasmask_health_sets".
    struct health_set {
        float threshold = 0;
        str_shared texture_dif;
        str_shared texture_dis;
        str_shared crash_bone;
        str_shared gh_hud_particles;
        str_shared gh_particles;
        usound::sound gh_sound;
        // The textures the two names find (null for a name no texture
        // description knows: the intact glass stays), made with the record.
        urender::texture_ptr dif_surface, dis_surface;
    };

    struct static_params : device::static_params {
        motions_t take_off_anim;
        motions_t change_filter_anim;
        float after_take_off_time = 0;
        str_shared gasmask_filter_id;
        u32 gasmask_replace_interval = 0;
        str_shared indoor_hud_gasmask, indoor_hud_gasmask_dist, outdoor_hud_gasmask, outdoor_hud_gasmask_dist;
        str_shared event_enable_crash, event_disable_crash;
        float mid_usage_time = 0, mid_usage_value = 0, critical_usage_time = 0, critical_usage_value = 0;
        float mp_hit = 0, mp_hit_apply_speed = 0, single_hit_apply_speed = 0;
        str_shared particles_bone;
        u16 max_filter_time = 0;
        usound::sound snd_lowfilter, snd_lowfilter_surv;
        urender::texture_ptr hud_gasmask, hud_gasmask_dist;
        // The four intact textures, made with the record (null without a
        // renderer or for a name no description knows).
        urender::texture_ptr indoor_surface, indoor_dist_surface, outdoor_surface, outdoor_dist_surface;
        // Highest threshold first.
        std::vector<health_set> health_sets;
        // The fogging curve divides by capacity - mid, mid - critical and
        // critical: false when the record does not keep 0 < critical <
        // mid < capacity (said once, when it is read).
        bool curve_sound = true;

        // The device's record, then the mask's keys (the header's list).
        // A stage count the data cannot hold fails the archive with a "!"
        // line and leaves no stage.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        // The stage for a condition: the one with the lowest threshold not
        // below it; null above the highest (intact) or without stages.
        const health_set* current_health_set(float condition) const;

        // ---- the glass (gasmask_screen.cpp) ----
        // The fog of `time_left` seconds in a mask of `capacity`: 0 full,
        // "mid_usage_value" at the mid time, "critical_usage_value" at the
        // critical time, 1 empty; a segment whose length is not positive
        // gives its end value. Always finite.
        float fog(float time_left, float capacity) const;
        // "$hud_gasmask" and "$hud_gasmask_dist" show the stage's cracked
        // pair for `condition` (its "texture_dis" the first, "texture_dif"
        // the second), else the intact indoor or outdoor pair.
        void assign_textures(bool indoor, float condition) const;
        // The surface "$hud_gasmask" shows now (null before the first).
        const urender::texture* shown() const { return m_shown; }

    private:
        void load_health_sets(u_archive& in);
        void save_health_sets(u_archive& out) const;
        void make_surfaces();
        void check_curve();
        // What the two render textures show now, so that the per-frame
        // assignment copies only on a change.
        mutable const urender::texture* m_shown = nullptr;
        mutable const urender::texture* m_shown_dist = nullptr;
    };

    // The spend vector (the item's "vec3f_active") starts at (1, 1, 0): a
    // multiplier of 1, no change under way.
    gasmask() { active_vec = {1, 1, 0}; }

    gasmask* dcast_gasmask() override { return this; }
    const static_params* mask_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }
    virtual bool is_gm() const { return true; }
    virtual void on_refresh_filter();

    // ---- filter time ----
    // Seconds left in the mask, and right after its last load.
    float current_time = 0;
    float total_time = 0;
    // Power of one hit passed on by the player in single play.
    float hit_force = 0;
    // The script's forced fogging; negative: automatic.
    float vs_effect = -1.0f;

    // The capacity: the wearer player's override when set, else
    // "max_filter_time".
    float max_filter_time() const;
    // The filter stock of the wearer's inventory, or null.
    filter* current_filter() const;
    // current_time with a stock, else 0.
    float current_filter_time() const;
    bool can_refresh_filters() const;
    // Loads filter time from the stock (force 0: only an empty mask
    // loads; a kept filter only caps the stock); 0 without a stock.
    int refresh_filters(int force);
    // The script's spend speed: the multiplier moves to `multiplier` in
    // `time` ms (at once for 0).
    void vs_gasmask_ss(float multiplier, u32 time);
    void vs_gasmask_effect(float value) { vs_effect = value; }
    // The engine's gas-mask amount follows the mask's forced effect while
    // worn.
    void update_effects();
    void change_filter() {}
    // The two fractions current_time / total_time the breathing hears;
    // 0 (empty) while total_time is 0.
    float filter_fraction() const;

    // ---- the device's road with the mask's additions ----
    bool activate() override;
    bool activate_silent() override;
    void deactivate() override;
    bool deactivate_silent() override;
    // A network body put the mask on: loaded from its stock and worn at
    // once, with the dress reaction.
    bool net_activate() override;
    // A network body took it off: the take-off of a spent mask, the
    // remove reaction, off at once.
    void net_deactivate() override;
    void silent_activation() override;
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void on_dress(int by_event) override;
    void on_remove() override;
    void on_active(int full);
    bool is_hidden() const override;
    void update_state(u32 dt) override;

    // ---- the glass (gasmask_screen.cpp) ----
    // The fogging update: the camera's gas-mask target follows the forced
    // effect, else the curve of the filter time left; a dead wearer sees
    // clear glass. Only for the control entity's player in the HUD's
    // gas-mask mode.
    void apply_pp();
    // The effect off: the camera's three values 0 (the clear rule).
    static void clear_effect();
    // The clear rule only when the wearer is the control entity.
    void clear_effect_of_control() const;
    // The effect on with clear glass, when the camera tracks allow it or
    // it is on already (the switch-on rule); only for the control entity.
    void switch_on_effect() const;
    // The record's "event_enable_crash" and "event_disable_crash" tags.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The HUD's blink: the view model's "camera_gasmask_blink" unless the
    // mask is silent; `length` gets the track's seconds, 0 when none;
    // then the fogging update.
    void blink(float& length);
    // Where the blink track is read from: the record's view model part
    // (object_manager_hud hands it over when the record attaches).
    void on_view_params(const gasmask_hud_item::static_params& view) { m_view = &view; }
    const gasmask_hud_item::static_params* view_params() const { return m_view; }

    // ---- the call targets, on the timer queue ----
    static void on_set_off_gasmask_cb(void* target);
    static void silent_activation_cb(void* target);
    void on_set_off_gasmask();
    void finish_silent_activation();

    // ---- condition, cracks and hits (gasmask_hits.cpp) ----
    const health_set* current_health_set() const;
    bool hit(hit_info& h) override;
    // A hit on the wearer passed on to the mask, scaled by the time since
    // the last one.
    virtual void on_hit(const hit_info& h);
    void reduce_health(const hit_info& h, float& value) override;
    void update_bone_visibility();
    void update_hud_crash_bones();
    void play_hit_sound(const usound::sound& sound);
    bool can_be_taken(const cplayer* player, int code, int& out, int force, u32 extra) const override;
    void use_action(const cplayer* player, str_shared& action, str_shared& hint) override;
    // A mask always has a use for the player (it may replace the worn one).
    bool can_do_something(const cplayer* player) const override { return (void)player, true; }
    void on_item_drop() override;
    void on_item_take(int how) override;

    // ---- the world use (gasmask_hits.cpp) ----
    // A player without a mask takes this one; one who has a mask swaps it
    // for this one only when the mask is offered with its holder (a body's)
    // and held: the swap goes out as a replace use.
    void use_begin(const object_ref& user) override;
    // A player left without another mask is shown the mask's key.
    void use_end(const object_ref& user) override;
    // The replace use arrived: the player takes this mask in place of its own.
    void use_replace(const object_ref& user) override;
    // The use key held on the mask: the user's replacement waits the
    // record's "gasmask_replace_interval"; let go before, the replacement
    // is called off and the use goes out as a begin-and-end.
    void net_use_begin(const object_ref& user) override;
    void net_use_end(const object_ref& user) override;
    void net_use_replace(const object_ref& user) override;
    void show_useless_item() override;
    // The held use's wait ended: the replacement of `player`'s mask by this
    // one goes out as a replace use.
    void use_begin_replace(cplayer* player);
    // The player whose replacement last went out (null before any).
    gtl::weak_ptr<uobject> replaced_by;
    // "current_filter" follows the ids a clone or a load gave anew.
    void correct_links(const void* id_map) override;

    // ---- the view model ----
    // Shown: the dress or remove track of the transition under way and the
    // condition's crack meshes.
    void on_hud_item_init() override;
    // Given back: the hands hear the mask's slot is done with it.
    void on_after_hud_item_destroy() override;
    // The view model taken away mid-transition finishes it at once.
    void inventory_hud_destroy();

    // ---- persistence ----
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_after_child(const object_ref& parent, const parent_context& context) override;
    // Leaving the viewed entity clears its glass.
    void on_before_independent(const object_ref& parent, const parent_context& context) override;

    bool take_off_pending = false;
    bool filter_change_pending = false;
    bool net_use_active = false;
    bool low_filter_warned = false;
    u32 last_hit_time = 0;
    // "LAST_STATE": the state the last switch left.
    u32 last_state = 0x7F;
    // "_take_off_timemark": engine ms, no_mark for none.
    u32 take_off_timemark = no_mark;
    u16 current_filter_id = 0xFFFF;

private:
    cplayer* wearer_player() const;
    human* wearer_human() const;
    // The inventory holding the mask, else its wearer player's.
    ::inventory* wearer_inventory() const;
    void spend(u32 dt, cplayer& player);
    void take_off_block(cplayer* player);
    // A take-off under way (flag bit take_off_started) plays the view
    // model's take-off.
    void view_take_off();
    void log_wearing(bool on) const;
    void warn_low_filter();
    void clamp_times(const char* where);
    void hud_gas_mask_on(bool on) const;
    void set_crash_bones(urender::model* model);
    void stage_reaction(const health_set& after);

    const gasmask_hud_item::static_params* m_view = nullptr;
};
