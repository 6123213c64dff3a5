#pragma once
// The wrist timer as an object of the level: "PLAYER_TIMER" (the digital
// face) and "PLAYER_TIMER_Oska" (the survival mode's analog face). The
// level places one of each, attached to the player; the player's timer
// link names the worn one, which gets the time to show and the light
// level each frame (player_timer_entity.h) and draws in the player's
// forward pass. A timer object carries its face only: no light, no
// adjustment sound, and its face starts afresh after a load (the objects'
// own records are saved as their bases save them; the analog one has no
// active record at all).
//
// Both start their face when their level data is read, on their own
// model, and make themselves visible. The face is drawn and its light
// bone switched only while the timer hangs on a living parent.
//
// Threads: the game thread, with its player; render_wms runs in the
// forward pass and reads the digital face's captions under their lock.

#include "game/items/player_timer_entity.h"
#include "game/items/timer/player_timer.h"
#include "objects/kinds/anim_entity.h"

class player_timer_entity : public uobject_effect,
                            public player_timer_entity_base,
                            public player_timer_digital {
public:
    // The object's record, then the face's.
    struct static_params : uobject::static_params {
        player_timer_digital::static_params face;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    player_timer_entity();
    ~player_timer_entity() override;

    void on_load_static_data() override;
    // The base's, then the face started on the object's model.
    void load_dynamic(u_archive& in, u16 version) override;
    // The first transform of each frame is the one the face is drawn with.
    void update_xform(u32 time, _matrix& out) override;
    // Attached to a living parent, the timer updates with it (0x100).
    u32 update_type() const override;
    player_timer_entity_base* dcast_player_timer_entity_base() override { return this; }

    // The face's time; the object never plays the adjustment sound.
    void set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode) override;
    using player_timer_digital::set_time;
    // The light bone's rule while attached; false otherwise.
    bool update_lightmeter(u8 level) override;
    void render_wms(const engine_camera& camera) override;
    using player_timer_digital::render_wms;

    const _matrix& render_xform() const { return m_render_xform; }

private:
    timer_model_bones m_bones;
    _matrix m_render_xform;
    u32 m_frame = 0;
};

class player_timer_Oska_entity : public anim_entity,
                                 public player_timer_entity_base,
                                 public player_timer_analog {
public:
    struct static_params : centity::static_params {
        player_timer_analog::static_params face;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    player_timer_Oska_entity();
    ~player_timer_Oska_entity() override;

    void on_load_static_data() override;
    // The base's, then the face, its parameters and its four sequences.
    void load_dynamic(u_archive& in, u16 version) override;
    void update_xform(u32 time, _matrix& out) override;
    // No active record: the hands start afresh.
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
    player_timer_entity_base* dcast_player_timer_entity_base() override { return this; }

    // The hands' four sequences started again when channel 2 plays none,
    // then the face's time.
    void set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode) override;
    using player_timer_analog::set_time;
    bool update_lightmeter(u8 level) override;
    // The hands are the model's own: nothing to draw.
    void render_wms(const engine_camera&) override {}
    void apply_world_time(u32 seconds, u32 minutes, u32 hours) override;
    void apply_filter_time(float minutes) override;

    float parameter(u32 which) { return m_parameters.get(sequence_params(), which); }

private:
    // The "sec", "min", "hour" and "timer" sequences on channels 2 to 5.
    void init_time();

    timer_model_bones m_bones;
    analog_parameters m_parameters;
    u32 m_sequences[analog_parameters::count] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    _matrix m_render_xform;
    u32 m_frame = 0;
};
