#pragma once
// ladder: a ladder of the level, a restrictor whose shapes are the volume
// the player climbs in. The player entering the shapes may get on when its
// view points at the ladder from its facing side (the top side by
// `detach_side` when the player stands at the top); the ladder then links
// the player (its ladder camera and view lock, the climbing movement) and
// moves it on, watches the exits each update and lets it go: climbing out
// over the top (two moves out by `detach_side`), stepping off at the
// bottom, jumping off, the ladder being switched off. Every event goes to
// the ladder's listeners (the script's ladder triggers).
//
// Geometry: the ladder is upright; heights compare the player's world y
// with the ladder's y plus a bound of its shapes in its own space (bb_min,
// bb_max).
//
// Static data: the object's, then "threshold" and "ladder_speed" (fp32; a
// value that is not finite or below 0 keeps its default with a "!" line).
//
// Level data: the restrictor's, then "threshold_offset" (fp32),
// "detach_side" (u8), "detach_distance", "detach_speed" (fp32), "enabled",
// "custom_movement", "custom_civil_mode" (bool), "up_angle", "down_angle"
// ("angle, fp32"). Saved state: the restrictor's, then "_player" (u16, 0xFFFF
// none), "_player_height_last", "_threshold_offset" (fp32), "_linked_top"
// (bool), "_automove_dt" (fp32), "_def_link_state" (u8), "_bb_min",
// "_bb_max" (vec3f), "_bb_set" (bool), "_detach_side" (u8),
// "_detach_distance", "_detach_speed" (fp32), "_enabled" (bool),
// "_automove_complete" (u8).
//
// Threads: the game thread (the restrictor's reports, the player's input,
// the update and the scripts). The linked player's own update runs on a
// pool worker beside the ladder's: the ladder's update holds the player's
// update lock throughout, as it reads the player's transform and health and
// lets it go (its ladder link, view lock, moves and body's movement).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "objects/kinds/uobject_restrictor.h"

class cplayer;

// What hears a ladder's events (the script's ladder trigger).
class ladder_listener {
public:
    virtual ~ladder_listener() = default;
    virtual void ladder_event(uobject* player, u8 event) = 0;
};

class ladder : public uobject_restrictor {
public:
    // The link events (def_link_state and the listeners' codes).
    enum event_t : u8 {
        got_on = 0,
        got_off = 1,
        top_exit = 2,
        bottom_exit = 3,
        jump_exit = 4,
        switched_off = 5,
        automoved = 6,
    };

    struct static_params : uobject::static_params {
        // Below the top of the bounds where climbing out starts.
        float threshold = 0.4f;
        // Metres per second up or down.
        float ladder_speed = 1.0f;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    ladder* dcast_ladder() override { return this; }
    // Takes the climbing numbers from the kind's record.
    void on_load_static_data() override;
    void clear_touching_ents() override {}

    void update_state(u32 dt) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Only the level's player counts: entering puts it in the ladder's
    // zone (and tries to get on), leaving takes it out.
    void on_trigger(const hit_trigger& report) override;
    // The restrictor's; 0x100 more while a player is linked.
    u32 update_type() const override;
    void vs_turn_ladder(bool on) override { enabled(on); }

    void to_ladder_zone(cplayer& player);
    void from_ladder_zone(cplayer& player);
    // The link test: the view along the line to the ladder and toward its
    // facing side; then links. True when the player got on.
    virtual bool player_to_ladder(cplayer& player);
    void link(cplayer& player);
    void unlink(cplayer& player);
    // The top exit: two moves out and over.
    void popup(cplayer& player);
    // "jump" pressed asks to get off at the next update; "jump" and the
    // weapon slots are swallowed; everything else goes on.
    virtual bool action(int action, u32 flags, int key);
    // Switching off while a player is on lets it go at once.
    void enabled(bool on);
    bool is_enabled() const { return m_enabled; }
    // The view's angles along the ladder while moving, and for its lock.
    virtual void get_move_angles(float& pitch, float& yaw) const;
    virtual void get_lock_angles(float& pitch, float& yaw) const;

    // The listeners of the level (every ladder's) and of this ladder; they
    // must take themselves out before they go.
    static void add_level_listener(ladder_listener& listener);
    static void remove_level_listener(ladder_listener& listener);
    void add_listener(ladder_listener& listener);
    void remove_listener(ladder_listener& listener);

    uobject* linked_player() const { return m_player.get(); }

    // The record's, from the static data.
    float ladder_speed = static_params{}.ladder_speed;
    float threshold = static_params{}.threshold;
    // Set: the player's commands do not climb it.
    bool blocks_climbing = false;
    // Set in its level data: the player keeps its weapons on it.
    bool custom_civil_mode = false;
    bool custom_movement = false;

    _vec3<float> bb_min{0, 0, 0}, bb_max{0, 0, 0};
    float player_height_last = 0;
    float threshold_offset = 0;
    float automove_dt = 0;
    float detach_distance = 0;
    float detach_speed = 0;
    float up_angle = 0;
    float down_angle = 0;
    u8 detach_side = 0;
    u8 automove_complete = 0;
    u8 def_link_state = got_off;
    bool linked_top = false;
    bool bb_set = false;

private:
    bool at_top(const cplayer& player) const;
    // A point of the ladder's space in world space.
    _vec3<float> to_world(const _vec3<float>& local) const;
    void player_automove(cplayer& player, const _vec3<float>& point, float time);
    void take_bounds();
    void notify(uobject* player, u8 event);

    gtl::weak_ptr<uobject> m_player;
    bool m_enabled = true;
    u_vector<ladder_listener*> m_listeners;
};
