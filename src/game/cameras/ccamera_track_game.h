#pragma once
// ccamera_track_game: the track the camera manager makes (class id
// "CAM_TRACK") for every named track of the tracks file. On top of
// ccamera_track it applies the record's flags to the game while it plays:
// "disable_moving" holds the player's input (the level's input-disable
// counter), "force_enable_use" lets the use action through (the level's
// force-use counter), "disable_hud" and non-relative tracks hide the HUD,
// and every track that is not purely relative floats the HUD. On the
// controlled player, a track without "enable_gasmask" takes the mask's
// screen away and "disable_nightvision" switches the night vision off;
// the stop gives both back.
//
// The counters are shared with other tracks and other game code, so the
// track records what its start applied and its immediate stop undoes
// exactly that, once, whether or not the level is still there. A deferred
// stop (a fade-out) keeps the effects until the manager's immediate stop
// when the track has faded out.
//
// "third_person_view" raises the controlled body's third-person request
// counter while the track plays; "disable_moving" also stops the player.
//
// The interest fade: once trigger() is called, a track linked to a look
// interest fades its weight out over a second, a second later. The track
// is that interest's trigger: its stop takes the interest back from the
// controlled body.
//
// Threads: the thread that updates the camera manager.

#include "game/camera/camera_track.h"
#include "objects/vs/entity_triggers.h"

class base_npc;
class cplayer;

class ccamera_track_game : public ccamera_track, public vs::itrigger_interest {
public:
    // What start applied, undone by the immediate stop.
    enum applied_bit : u8 {
        applied_input_disable = 0x1,
        applied_force_use = 0x2,
        applied_hud_disabled = 0x4,
        applied_floating = 0x8,
        applied_floating_hidden = 0x10,
        applied_gasmask_off = 0x20,
        applied_nightvision_off = 0x40,
        applied_third_person = 0x80,
    };
    static constexpr u32 no_trigger = 0xFFFFFFFF;

    ~ccamera_track_game() override;

    void start(float fade, float position) override;
    void stop(float fade) override;
    void update_factor(float dt) override;
    using ccamera_track::factor;
    // ccamera_track's weight by distance (min_target 1 with `a`, squared
    // with `b`); the trigger is cleared.
    virtual void factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, bool a, bool b);
    // The interest fade starts from now.
    void trigger() override;

    u8 applied() const { return m_applied; }
    u32 trigger_time() const { return m_trigger_time; }

private:
    void undo_effects();
    // The level's controlled object as the player; null for none or
    // another kind.
    static cplayer* controlled_player();
    static base_npc* controlled_body();
    // The stop's last step: the look interest this track triggers goes
    // from the controlled body.
    void remove_interest();

    u32 m_trigger_time = no_trigger;
    u8 m_applied = 0;
};

// "dbg_cameratrack": non-zero logs the starts and stops of game tracks.
extern int dbg_cameratrack;
