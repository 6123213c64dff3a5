#pragma once
// device: the hand-held equipment a character puts on, wears and takes off
// with first-person motions: the gas mask (gasmask.h), the night vision,
// the charger, the medkit, the filter, the lighter, the shield and the trip
// mine (game/throwables/claymore/) all derive from it. A device is a world
// item (inventory_item_object, with its ui_entity screen part), a container
// of its view model (device_hud_item, lent by its kind's manager, one per
// record: object_manager_hud) and an operable item whose state is:
//
//   127 none (never switched) and 0 off     deactivated_state()
//   1 dressing (the dress motion plays)     activation()
//   2 removing (the remove motion plays)    deactivation(), is_hiding()
//   3 worn and idle                         activated_state()
//   4 worn without view model               no_hud_idle()
//   5-7 the kinds' own (night vision, charger)
//
// Busy in 1, 2, 6 and 7: the holder's inventory is told each change. The
// usual road: activate -> 1 (dress motion and reaction) -> the motion ends
// -> 3 (idle motion, idle camera track, idle loop) -> deactivate -> 2
// (remove reaction and motion) -> the motion ends -> 0. The silent road
// (activate_silent, deactivate_silent) goes straight to 3 or 0; a loaded
// game rebuilds a worn device with activate_on_load, since the state is not
// saved (the item's activated flag, "flags0" bit 0, is).
//
// Camera tracks, the HUD and the dress and remove sounds are for the local
// player only: an NPC's device only sets its activated flag.
//
// Record, after the item's, the hud container's and the screen part:
// "snd_dress", "snd_remove" (sounds), "device_time_anim",
// "device_dress_anim", "device_remove_anim", "device_idle_anim" (motion
// sets of the view model, by base name), "snd_idle", "hud_device_id" (u32),
// "dress_by_event" (bool), "event_dress" (the time tag that dresses the
// device when "dress_by_event" is set). Level data adds "silent_mode".
//
// Threads: the game thread (the device's update, its view model's motion
// events, the inventory's steps); no locks. The view model is never given
// back inside animation or parenting code: the container queues it on the
// game's serial callbacks.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"
#include "game/items/ui_entity.h"
#include "game/items/ui_entity_params.h"
#include "objects/base/chud_item.h"
#include "sound/sound.h"

// A device's first-person view model: a hud item with the camera shakes of
// its idle, dress and remove motions.
class device_hud_item : public chud_item {
public:
    struct static_params : chud_item::static_params {
        str_shared camera_track_idle;
        str_shared camera_track_dress;
        str_shared camera_track_remove;

        // The hud item's part, then the three track names, each precached.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };

    using chud_item::chud_item;

    void on_load_static_data() override;

    // The idle track (reused when it plays already).
    void on_idle();
    // The dress track, started afresh: a running one stops first.
    void on_dress();
    void on_remove();
    // The named motion becomes the destination at once; nothing for a name
    // the view model lacks.
    void on_silent_play(const str_shared& name);

    const static_params* params = nullptr;

private:
    void play_track(const str_shared& name);
};

class device : public inventory_item_object, public chud_item_container, public operable_item, public ui_entity {
public:
    static constexpr u8 state_deactivated = 0;
    static constexpr u8 state_dressing = 1;
    static constexpr u8 state_removing = 2;
    static constexpr u8 state_activated = 3;
    static constexpr u8 state_no_hud_idle = 4;

    struct static_params : inventory_item_object::static_params, chud_item_container::static_params {
        ui_entity_params ui;
        usound::sound snd_dress;
        usound::sound snd_remove;
        motions_t device_time_anim;
        motions_t device_dress_anim;
        motions_t device_remove_anim;
        motions_t device_idle_anim;
        usound::sound snd_idle;
        u32 hud_device_id = 0;
        bool dress_by_event = false;
        str_shared event_dress;

        // The item's part, the hud part, the screen part, then the
        // device's keys (the header's list).
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    device() : operable_item(this) {}
    ~device() override;

    const static_params& device_params() const { return *static_cast<const static_params*>(params); }

    // ---- the device's own steps, in slot order ----
    virtual void silent_activation() {}
    virtual void play_anim_dress();
    virtual void play_anim_idle(bool flag);
    virtual void play_idle();
    virtual void play_anim_remove();
    virtual bool activation() const { return current_state() == state_dressing; }
    virtual bool deactivation() const { return current_state() == state_removing; }
    virtual void switch2_active() { play_anim_idle(false); }
    // The dress reaction (camera track and sound): with "dress_by_event"
    // only when the time tag calls it (by_event), else when dressing starts.
    virtual void on_dress(int by_event);
    virtual void on_dress_end() { play_idle(); }
    virtual void on_remove();
    virtual void on_remove_end() {}
    virtual void device_state_idle();

    // ---- what the inventory asks ----
    // Puts the device on: for the local player through the dress state and
    // the view model; always sets the activated flag.
    virtual bool activate();
    virtual void deactivate();
    virtual bool activate_silent();
    virtual bool deactivate_silent();
    // A saved game held the device worn: state 3 without reactions.
    virtual void activate_on_load();
    // A network peer put the device on or took it off: only the flag.
    virtual bool net_activate() { return activated_flag_to(true), true; }
    virtual void net_deactivate() { activated_flag_to(false); }
    // The activated flag: the item's byte and bit 0 of "flags0", which the
    // saved game keeps.
    void activated_flag_to(bool on);
    void play_anim_time();
    void force_no_silent() { m_silent = false; }
    bool silent_mode() const { return m_silent; }
    void silent_mode(bool on) { m_silent = on; }

    // ---- the states ----
    bool activated_state() const { return current_state() == state_activated; }
    bool deactivated_state() const { return current_state() == state_deactivated || current_state() == no_state; }
    bool deactivated() const { return deactivated_state(); }
    bool is_hiding() const { return deactivation(); }
    bool is_hidden() const override { return deactivated_state(); }
    bool no_hud_idle() const override { return current_state() == state_no_hud_idle; }
    void switch2_no_hud_idle() override { do_state_switch(state_no_hud_idle, 1); }
    bool is_item_busy() const override;
    void do_state_switch(u8 state, int flag) override;
    bool action(u32 action, u32 flags, u32 key) override { return (void)action, (void)flags, (void)key, false; }
    void notify_busy(bool busy) override;
    // The holder is the level's player (or there is neither).
    bool holder_is_player() const;

    // ---- the view model ----
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
    // Without a kind's manager (a device made by hand) there is no view
    // model: object_manager_hud's object overrides these.
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    const chud_item_container::static_params* hud_params() const override
    {
        return params ? static_cast<const chud_item_container::static_params*>(&device_params()) : nullptr;
    }
    bool hud_visible() const override { return holder_is_player(); }
    bool hud_enabled() const { return hud_item() != nullptr; }
    u32 cur_seq_remain_ms() const { return cur_seq_remain(); }
    // The view model, made when the container may have one: only for the
    // player's device.
    device_hud_item* device_hud();
    void on_animation_end(const str_shared& name, s32 tag) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;

    // ---- the world object ----
    device* dcast_device() override { return this; }
    bool activated_item() const override { return activated != 0; }
    operable_item* dcast_operable_item() override { return this; }
    // A carried device switched off ignores the use; one lying in the
    // world is taken.
    void use_begin(const object_ref& user) override;
    void update_state(u32 dt) override;
    // The entity's hit; a hit taken also wears the item's condition.
    bool hit(hit_info& h) override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The saved game keeps the item's part only: the state is rebuilt by
    // activate_on_load.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override { inventory_item_object::save_active(out); }
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void on_after_child(const object_ref& parent, const parent_context& context) override;
    // The entity's shell, put into collision group 8 (carried items).
    void create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones,
                              const _matrix* pose) override;
    static constexpr u16 item_collision_group = 8;

    // ---- the screen part ----
    const ui_item* get_icon() const override { return ui_entity::get_icon(); }
    // The world item's own "font_pos", not the screen part's.
    _vec2<float> get_font_pos() const override { return inventory_item_object::get_font_pos(); }
    u32 ui_type() const override { return ui_entity::ui_type(); }
    float get_ui_base_scale() const override { return ui_entity::get_ui_base_scale(); }
    _vec2<float> get_ui_base_offset() const override { return ui_entity::get_ui_base_offset(); }

protected:
    // The sound played for the holder (the player's own), not kept.
    void play_holder_sound(const usound::sound& sound) const;

private:
    void play_set(const motions_t& set);
    void dress_end_road();
    void pick_silent_idle();

    usound::sound m_idle_sound;
    bool m_silent = false;
};
