#pragma once
// direct_player: the direct motion player of a skeleton instance
// (cskeleton::create_animated), which plays motions one by one on numbered
// layers ("channels") of body partitions, without an animation graph.
//
// Each playing motion is a blend record from the skeleton manager's pool.
// Fade rates are blend amounts per second; play_motion takes the motion's
// own rates for rates of 0 or less, and its speed and looping.
// update_tracks advances them by the engine time that passed: time by
// speed (wrapped for looped motions, held at the end otherwise), the amount
// by the fade rates (a fading motion is removed when it reaches 0), time
// tags handed to the owner's animated callback, and a motion's callback
// fired once when its time reaches callback_offset of its length. Tags and
// callbacks are delivered after the records are advanced, so a callback may
// start or fade motions. calculate_bones evaluates every motion at its
// time, blends the keys over the bind pose in the order the motions were
// started (by smoothstep(amount) x weight, and per bone by the partition's
// weight; delta motions add to what lies below) and hands each bone to the
// instance's bone_apply, parents first. With root-motion extraction on, the
// root's key goes to the owner (rmove_update) instead of the root bone.
// Movement accumulation (movement_update, direct_player_movement.cpp)
// instead blends the root movement that every motion carrying movement
// (flag_xform) made since the previous step into one key, and refreshes an
// ideal move toward the targets move_ideal_params gave (a new live
// position target starts it; ideal_move_processor.h). A player whose
// motions are at rest keeps no time of its last update.
//
// Saved state (active data): "_update_tracks_last_time", "playing_motions",
// then per motion its name (so that a save survives a changed motion set;
// a name the set lacks drops the motion), channel, part, times, rates,
// flags, callback and its gathered root movement ("key_Q", "key_T").
//
// Threads: as every control (control.h): under the instance's skeleton
// lock.

#include <memory>

#include "animation/animated_callback.h"
#include "animation/animated_control.h"

class cskeleton;
class skeleton_sequence;

class direct_player final : public animated_control {
public:
    // A player holds at most this many motions.
    static constexpr u32 max_motions = 16;

    explicit direct_player(cskeleton& skeleton);
    ~direct_player() override;

    void init_callback(uskeleton::animated_callback* callback) { m_callback = callback; }

    // ---- uskeleton::control ----
    bool is_active() const override { return true; }
    bool need_update() const override { return m_count != 0; }
    bool update_tracks() override;
    void calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx) override;
    void calculate_locator(const uskeleton::locator_def* def, int force) override;

    // ---- animated_control ----
    bool can_play_motion() const override { return m_count < max_motions; }
    uskeleton::blend* play_motion(u32 layer, u16 part, uskeleton::motion_id motion, const serializable_callback& on_end,
                                  void* data, float callback_point, float accrue, float falloff) override;
    uskeleton::blend* find_motion(u32 layer, u16 part) override { return i_find_motion(layer, part, false); }
    int fade_motion(u32 layer, u16 part, float rate, int root_too, int additive_only) override;
    // Stores the ideal-move targets; a new live position target (entity or
    // cover) starts a move over the motions that carry movement.
    void move_ideal_params(const uskeleton::variant& pos_target, const uskeleton::variant& rot_target,
                           const uskeleton::variant& attp_offset) override;
    // Root-motion extraction: while on, the bone calculation takes the key
    // of the first bone of the bone order (the root) out of the pose, when
    // some playing motion covers that bone, and applies the root with the
    // identity key; the owner reads the key through rmove_update and moves
    // itself by it. Switching resets the key to the identity.
    void rmove_enabled(bool on) override;
    // Brings the instance's bones up to date, then gives the root key.
    void rmove_update(_quat& rotation, _vector& position) override;
    // Brings the bones up to date and runs calculate_movement; false when
    // no motion carries movement, else the accumulated key and the record.
    bool movement_update(uskeleton::motion_key& key, uskeleton::move_ideal& ideal) override;
    // Movement accumulation: the root movement of every motion that carries
    // movement (motion flag 0x0100) since the previous step, blended into
    // the root key, and the ideal move refreshed with it.
    void calculate_movement();
    // Forgets the ideal move and its targets.
    void clear_movement();
    bool movement_present() const { return m_movement_present; }
    const uskeleton::motion_key& root_key() const { return m_root; }
    // The sequence player, made on first use from the model's shared
    // description; while it exists it advances the motions (update_state)
    // and update_tracks only reports them.
    uskeleton::skeleton_adv* try_skeleton_adv() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void remove_callbacks(const serializable_callback& callback) override;

    // Starts a motion: unless `keep_others`, the motions on the same layer
    // and partition fade out at `falloff` first. Null when the player is
    // full, the pool refuses or the id is not in the motion set.
    uskeleton::blend* i_play_motion(u32 layer, u16 part, uskeleton::motion_id motion, float accrue, float falloff,
                                    float speed, bool looped, bool delta, const serializable_callback& callback,
                                    void* data, float callback_offset, bool keep_others);
    // The newest motion on that layer and partition; with include_all also
    // delta motions.
    uskeleton::blend* i_find_motion(u32 layer, u16 part, bool include_all);
    // Removes every motion at once.
    void i_stop();
    // Advances by `seconds`.
    void i_update_tracks(float seconds);

    // No motion's time runs and none fades in or out (also with none):
    // updates change nothing.
    bool at_rest() const;
    u32 motion_count() const { return m_count; }
    uskeleton::blend* motion_at(u32 i) const { return m_blends[i]; }
    // Whether the record is one of the playing motions.
    bool holds(const uskeleton::blend* b) const;
    // Removes that motion at once; nothing when it does not play.
    void remove_blend(const uskeleton::blend* b);
    cskeleton& instance() const { return m_skeleton; }

    // A moving motion: its root key at the record's time.
    struct blend_element {
        uskeleton::motion_key key;
        uskeleton::blend* blend = nullptr;
        const uskeleton::motion* motion = nullptr;
    };
    struct moving_blends {
        blend_element items[max_motions];
        u32 count = 0;
    };
    // The ideal move of the moving motions and its three targets.
    struct movement_info {
        uskeleton::move_ideal ideal;
        uskeleton::variant pos_target;
        uskeleton::variant rot_target;
        uskeleton::variant attp_offset;
    };

private:
    struct pending_event;
    class movement_source;

    void list_moving_blends(moving_blends& out) const;
    movement_info& movement_record();

    void remove_at(u32 i);
    bool advance(uskeleton::blend& b, float seconds, pending_event* events, u32& event_count);
    void fire_tags(uskeleton::blend& b, const uskeleton::motion* m, pending_event* events, u32& event_count) const;
    void blend_keys(uskeleton::bone_key* keys, const uskeleton::blend& b, const uskeleton::motion& m) const;
    void extract_root(uskeleton::bone_key& key, u32 root, uskeleton::skeleton_value& bones);

    cskeleton& m_skeleton;
    uskeleton::animated_callback* m_callback = nullptr;
    uskeleton::blend* m_blends[max_motions] = {};
    u32 m_count = 0;
    // Engine time of the last update_tracks; no time before the first.
    u32 m_last_time = 0xFFFFFFFF;
    std::unique_ptr<skeleton_sequence> m_sequence;
    bool m_rmove = false;
    // Whether the last movement step found a moving motion.
    bool m_movement_present = false;
    // The extracted root key (written by the bone calculation) or the
    // accumulated movement; the later of the two wins.
    uskeleton::motion_key m_root;
    std::unique_ptr<movement_info> m_movement;
};

namespace uskeleton {

// One moving motion's delta in the accumulation, with its blend weight
// (amount x weight) and whether its motion is additive.
struct movement_element {
    motion_key delta;
    float weight = 0;
    bool additive = false;
};

// Blends the deltas into one key: none gives the identity, one its delta,
// two plain ones a blend by their weights (the first when the weights sum
// below 0.001); otherwise plain before additive, heavier first, each plain
// delta blended in by its share of the running weight and each additive
// one added at its weight. Reorders `elements`.
void movement_accumulate(movement_element* elements, u32 count, motion_key& out);

} // namespace uskeleton
