#pragma once
// The player's wrist timers as carried items: player_timer (the digital
// face) and player_timer_Oska (the survival mode's analog face), and their
// view models.
//
// Each item is a player_item whose hud item is its view model: a hud item
// over the timer's own model, carrying the face (timer_face.h) and the
// timer light (timer_light.h). The view model hangs at a locator of the
// arms' view model: the current suit's timer locator, else the record's
// "attach_hud_loc" (reset_timer_loc again after a suit change). The item
// keeps its view model from the moment its record is handed over, shown or
// not, so that a watch keeps time while the other kind is worn (and, on
// the defaults, before the record comes); the HUD borrows it while the
// player's hands show.
//
// The record of each kind, inside the player's class record (section
// "timer_params" or "timer_Oska_params", player_items.h): the hud
// container's part, "attach_hud_loc", the view model's hud item record,
// the face's and then the light's parameters. A view model's saved state
// (a shown one's, with its container) is the hud item's, then the face's
// "_filter_time" and "_adj_time".
//
// Threads: the game thread, with its player; render_wms runs on the main
// thread from the HUD's draw copy and reads the face's captions under
// their lock.

#include <memory>

#include "game/items/player_item.h"
#include "game/items/timer/timer_face.h"
#include "game/items/timer/timer_light.h"

class player_items;

// A model's bones and locators as a face sees them: its skeleton
// control's, found by name; none while the handle holds no model.
class timer_model_bones final : public timer_face_model {
public:
    explicit timer_model_bones(const gtl::intrusive_ptr<urender::model>& model) : m_model(&model) {}

    u16 find_bone(const str_shared& name) const override;
    bool bone_shown(u16 bone) const override;
    void show_bone(u16 bone, bool shown) override;
    bool locator_xform(const str_shared& name, _matrix& out) const override;
    // The index of the model's animation parameter of that name; none when
    // it lacks it.
    u16 find_parameter(const char* name) const;

private:
    const gtl::intrusive_ptr<urender::model>* m_model;
};

// The analog hands' parameter values ("sec", "min", "hour") and the
// filter dial's ("timer"), at the model's parameter indices; a parameter
// the model lacks (none) is skipped.
struct analog_parameters {
    enum : u32 { sec, min, hour, timer, count };
    // The parameters' names, which their sequences share.
    static constexpr const char* names[count] = {"sec", "min", "hour", "timer"};
    u16 index[count] = {timer_face_model::none, timer_face_model::none, timer_face_model::none,
                        timer_face_model::none};

    void find(const timer_model_bones& model);
    void set(uskeleton::param_values& values, u32 which, float value) const;
    float get(const uskeleton::param_values& values, u32 which) const;
    void apply_world_time(uskeleton::param_values& values, u32 seconds, u32 minutes, u32 hours) const;
};

// The view model's model seen by its face: bones and locators of the hud
// model's skeleton.
class player_timer_hud_item_base : public chud_item, public timer_face_model {
public:
    explicit player_timer_hud_item_base(const gtl::intrusive_ptr<urender::model>& model) : chud_item(model) {}

    virtual void force_filter_time(u32 seconds) = 0;
    virtual void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) = 0;
    // True when the face's light bone changed.
    virtual bool update_lightmeter(u8 level) = 0;
    virtual timer_face& face() = 0;
    virtual player_timer_lightmeter& light() = 0;

    // The transform the face is drawn with and the HUD's field-of-view
    // factor (cengine::hud_fov).
    const _matrix& render_xform() const { return transform; }
    static float hud_fov();
    bool forward_rendering() const override { return true; }
    // The light follows the view model.
    void update_hud_state() override;
    // Shown: the light is made; hidden: the adjustment sound and the light
    // go.
    void init() override;
    void deinit() override;
    // The hud item's state (chud_item's), then the face's pair; a damaged
    // hud item record leaves the face as it was.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    u16 find_bone(const str_shared& name) const override;
    bool bone_shown(u16 bone) const override;
    void show_bone(u16 bone, bool shown) override;
    bool locator_xform(const str_shared& name, _matrix& out) const override;
};

class player_timer_hud_item final : public player_timer_hud_item_base,
                                    public player_timer_digital,
                                    public player_timer_lightmeter {
public:
    // The view model's part of the timer's record.
    struct static_params {
        chud_item::static_params item;
        player_timer_digital::static_params face;
        player_timer_lightmeter::static_params light;
    };

    // Made on the record's model, its face started.
    player_timer_hud_item(const gtl::intrusive_ptr<urender::model>& model, const static_params& params);
    // The view model's own steps, not the face's parts of them.
    using player_timer_hud_item_base::deinit;
    using player_timer_hud_item_base::init;
    using player_timer_hud_item_base::load_active;
    using player_timer_hud_item_base::save_active;
    ~player_timer_hud_item() override;

    void force_filter_time(u32 seconds) override { timer_face::force_filter_time(seconds); }
    void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) override
    {
        player_timer_digital::set_time(time, spend, step, sound, mode);
    }
    // The light's active look when lit (level 2 or 3), the light bone
    // shown when lit.
    bool update_lightmeter(u8 level) override;
    timer_face& face() override { return *this; }
    player_timer_lightmeter& light() override { return *this; }
    void render_wms(const engine_camera& camera) override;

    const static_params* current_params() const { return m_params; }

private:
    const static_params* m_params;
};

class player_timer_Oska_hud_item final : public player_timer_hud_item_base,
                                         public player_timer_analog,
                                         public player_timer_lightmeter {
public:
    struct static_params {
        chud_item::static_params item;
        player_timer_analog::static_params face;
        player_timer_lightmeter::static_params light;
    };

    player_timer_Oska_hud_item(const gtl::intrusive_ptr<urender::model>& model, const static_params& params);
    // Shown: the view model's own steps, then the hands' and the dial's
    // sequences ("sec", "min", "hour", "timer"), each played on a channel
    // of its own, where the parameters drive them; a sequence the model
    // lacks is skipped, with one "!" line for the view model. Hidden: the
    // four channels go at once, then the view model's own steps.
    void init() override;
    void deinit() override;
    using player_timer_hud_item_base::load_active;
    using player_timer_hud_item_base::save_active;
    ~player_timer_Oska_hud_item() override;

    void force_filter_time(u32 seconds) override { timer_face::force_filter_time(seconds); }
    void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) override
    {
        player_timer_analog::set_time(time, spend, step, sound, mode);
    }
    // The light's active look when lit, the light bone shown when not.
    bool update_lightmeter(u8 level) override;
    timer_face& face() override { return *this; }
    player_timer_lightmeter& light() override { return *this; }
    // The hands and the dial as the model's animation parameters "sec",
    // "min", "hour" and "timer" (a parameter the model lacks is skipped).
    void apply_world_time(u32 seconds, u32 minutes, u32 hours) override;
    void apply_filter_time(float minutes) override;

    const static_params* current_params() const { return m_params; }
    float parameter(u32 which) const { return m_parameters.get(param_values, which); }
    // The channel playing the sequence of parameter `which`; -1 while
    // hidden or for a sequence the model lacks.
    int hand_channel(u32 which) const { return m_channels[which]; }

private:
    const static_params* m_params;
    analog_parameters m_parameters;
    int m_channels[analog_parameters::count] = {-1, -1, -1, -1};
    bool m_warned = false;
};

// The part both item kinds share: the loaded and worn flags, the record,
// the attach request and the calls the player makes each frame.
class player_timer_base : public player_item {
public:
    // The kind's record: the hud container's part, the fallback locator,
    // the view model's part.
    template <typename View>
    struct record {
        chud_item_container::static_params hud;
        str_shared attach_hud_loc;
        typename View::static_params view;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The level's player wears this kind (survival mode picks the analog
    // one): only a worn timer is shown.
    bool worn = false;

    // Off for good at the level's end: hidden, no updates, no locator.
    void unload_dynamic() override;
    bool loaded() const { return m_loaded; }
    bool is_hidden() const override { return !m_loaded || !worn || !hud_params(); }
    // The view model, shown or not.
    virtual player_timer_hud_item_base* view() = 0;
    // The frame's time to show (the player worked it out once), the light
    // level and a forced filter time: passed to the view model, which is
    // there whether shown or not. update_lightmeter: true when the light
    // bone changed.
    void set_time(u32 seconds, bool spend, u32 step, timer_mode mode);
    bool update_lightmeter(u8 level);
    void force_filter_time(u32 seconds);
    // The attach request again: the player's suit locator when it names
    // one (`suit_locator`), else "attach_hud_loc"; empty once unloaded.
    void reset_timer_loc(const str_shared& suit_locator);
    str_shared locator() const;
    // The watches take no input.
    bool action(u32 id, u32 flags, u32 key) override { return (void)id, (void)flags, (void)key, false; }
    void do_destroy_hud_item() override {}
    uskeleton::animated_callback* dcast_animated_callback() override { return nullptr; }

protected:
    // The view model asks to hang at the locator.
    void request_attach();
    // The container's animation values sized to the new model's.
    void size_values();
    const str_shared* m_fallback_locator = nullptr;

private:
    bool m_loaded = true;
    str_shared m_suit_locator;
};

class player_timer final : public player_timer_base {
public:
    using static_params = record<player_timer_hud_item>;

    // On the defaults until the player's record comes: the view model
    // keeps time but has no model, and the timer is hidden.
    player_timer();
    ~player_timer() override;
    // The record handed over by the holder: the view model is made anew on
    // its model, with a fresh face (a record without a model leaves the
    // timer hidden).
    void current_params(const static_params& params);
    chud_item* do_create_hud_item() override;
    const str_shared& debug_name() const override;
    const char* section_name() const override { return "timer"; }
    const static_params* hud_record() const { return m_params; }
    const chud_item_container::static_params* hud_params() const override { return m_params && m_params->hud.hud_model ? &m_params->hud : nullptr; }
    player_timer_hud_item_base* view() override { return m_view.get(); }
    // The digits shown (the view model's face).
    const player_timer_digital& digits() const { return *m_view; }

private:
    const static_params* m_params = nullptr;
    gtl::intrusive_ptr<player_timer_hud_item> m_view;
};

class player_timer_Oska final : public player_timer_base {
public:
    using static_params = record<player_timer_Oska_hud_item>;

    player_timer_Oska();
    ~player_timer_Oska() override;
    void current_params(const static_params& params);
    chud_item* do_create_hud_item() override;
    const str_shared& debug_name() const override;
    const char* section_name() const override { return "timer_Oska"; }
    const static_params* hud_record() const { return m_params; }
    const chud_item_container::static_params* hud_params() const override { return m_params && m_params->hud.hud_model ? &m_params->hud : nullptr; }
    player_timer_hud_item_base* view() override { return m_view.get(); }
    player_timer_Oska_hud_item* hands() { return m_view.get(); }

private:
    const static_params* m_params = nullptr;
    gtl::intrusive_ptr<player_timer_Oska_hud_item> m_view;
};
