#pragma once
// direct_player: the direct motion player of a skeleton instance
// (cskeleton::create_animated), which plays motions one by one on numbered
// channels of bone partitions, without an animation graph.
//
// Each playing motion is a blend record from the skeleton manager's pool,
// at most 16, in start order. play_motion settles the fade rates (the
// motion's own for rates near 0, instant for a motion flagged both 0x0010
// and 0x0020), fades out what the new motion replaces (its channel and
// partition; every additive blend for an additive one; root-moving blends
// covering the root for an instant one), brings the running blends up to
// this moment and appends the new one fading in. update_tracks advances
// them by the engine time that passed: speed toward its target, time
// (brought back below one length past four), time events across loop ends
// (update_events.h), fades, the completion callback of a blend that is not
// looped, and its end (an additive blend then fades out by itself). Events
// and queued callbacks are delivered after the walk, so a callback may
// start or fade motions; only a stop callback of a blend whose fade-out
// ended runs during the walk, after the blend has left the list.
// calculate_bones samples every blend at its time and mixes the samples
// over the rest pose (by amount x weight and the partition's influence;
// additive blends on top) and places the bones; the locators follow from
// the keys every blend gives them (locator_motion.h), merged by the graph
// runner's locator accumulation. With root-motion
// extraction on, the root's key goes to the owner (rmove_update) instead of
// the root bone. Movement accumulation (movement_update,
// direct_player_movement.cpp) blends the root movement that every motion
// carrying movement made since the previous step into one key, and
// refreshes an ideal move toward the targets move_ideal_params gave. A
// player whose motions are at rest keeps no time of its last update.
//
// Saved state (active data): "_update_tracks_last_time" (its age),
// "playing_motions", "blends" and per blend its channel, amount, time,
// motion by name (a name the set lacks drops the blend, read in full),
// partition, rates, speeds, weight, callbacks, next event, state and flags
// (with flag 0x20 its inverse root keys); then the root key "key_Q",
// "key_T". With no blends only the time and the count.
//
// Threads: as every control (control.h): under the instance's skeleton
// lock.

#include <memory>

#include "animation/player/animated_callback.h"
#include "animation/player/animated_control.h"

class cskeleton;
class skeleton_sequence;

class direct_player final : public animated_control {
public:
    // A player holds at most this many motions.
    static constexpr u32 max_motions = 16;
    // Queued callbacks of one update; further ones are dropped.
    static constexpr u32 max_callbacks = 32;

    explicit direct_player(cskeleton& skeleton);
    ~direct_player() override;

    // ---- uskeleton::control ----
    bool is_active() const override { return m_count != 0; }
    // Some blend's time runs, or it has speed or acceleration.
    bool need_update() const override;
    // Some callback aims at a script block.
    bool mtrpc_restricted() const override;
    // Always true.
    bool update_tracks() override;
    // A player with running motions takes now as its last update, and so
    // does its sequence player; one at rest keeps no time.
    void restart_tracks_time() override;
    void calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx) override;
    void do_calc_locators(const uskeleton::bone_mask& locators, const u_svector<_matrix, 128>* matrices) override;
    void calculate_locator(const uskeleton::locator_def* def, int force) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_scheduler_unreg() override;

    // ---- animated_control ----
    uskeleton::skeleton_adv* try_skeleton_adv() override;
    uskeleton::skeleton_adv* get_skeleton_adv() override;
    bool can_play_motion() const override { return m_count < max_motions; }
    uskeleton::blend* play_motion(u32 channel, u16 part, uskeleton::motion_id motion, const serializable_callback& on_end,
                                  void* data, float callback_point, float accrue, float falloff) override;
    int fade_motion(u32 channel, u16 part, float rate, int root_too, int additive_only) override
    {
        return i_fade_motion(channel, part, rate, root_too, additive_only, 1);
    }
    uskeleton::blend* find_motion(u32 channel, u16 part) override { return i_find_motion(channel, part, false); }
    void remove_callbacks(const serializable_callback& callback) override;
    u16 blend_id(const uskeleton::blend* b) const override;
    uskeleton::blend* find_blend(u32 channel, u16 id) override;
    void fade_blend(const uskeleton::blend* b, float rate) override;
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
    void clear_movement() override;
    // Stores the ideal-move targets; a new live position target (entity or
    // cover) starts a move over the motions that carry movement.
    void move_ideal_params(const uskeleton::variant& pos_target, const uskeleton::variant& rot_target,
                           const uskeleton::variant& attp_offset) override;
    void init_callback(uskeleton::animated_callback* callback) override { m_callback = callback; }
    void stop() override { i_stop(); }
    animated_control* construct() override;

    // Movement accumulation: the root movement of every motion that carries
    // movement (motion flag 0x0100) since the previous step, blended into
    // the root key, and the ideal move refreshed with it.
    void calculate_movement();
    bool movement_present() const { return m_movement_present; }
    const uskeleton::motion_key& root_key() const { return m_root; }

    // The full start. `instant`: the motion is flagged 0x0010 and 0x0020
    // (what it replaces goes at once, root-moving blends covering the root
    // too). A plain start (the sequence player's) skips the checks of the
    // id and the partition and only fades out the same channel and
    // partition; a loading one fades nothing and runs no track update.
    // Null when the motion is not in the set, the partition is refused or
    // the player is full.
    uskeleton::blend* i_play_motion(u32 channel, u16 part, uskeleton::motion_id motion, float accrue, float falloff,
                                    float speed, int looped, int instant, int additive,
                                    const serializable_callback& callback, void* data, float callback_point, int plain,
                                    int loading);
    // fade_motion; `call_stop`: a blend removed at once gets its stop
    // callback.
    int i_fade_motion(u32 channel, u16 part, float rate, int root_too, int additive_only, int call_stop);
    // The first blend in list order on that channel (-1: any) and
    // partition; with include_additive also additive ones.
    uskeleton::blend* i_find_motion(u32 channel, u16 part, bool include_additive);
    // Removes every blend at once, without stop callbacks; the time of the
    // last update is forgotten.
    void i_stop();
    // Advances by `seconds`.
    void i_update_tracks(float seconds);

    // No motion's time runs at a speed and none fades in or out (also with
    // none): updates change nothing.
    bool at_rest() const;
    u32 motion_count() const { return m_count; }
    // How many motions were removed since construction: an owner that keeps
    // pointers to its motions checks them (holds) only when this moved.
    u32 removals() const { return m_removals; }
    uskeleton::blend* motion_at(u32 i) const { return m_blends[i]; }
    // Whether the record is one of the playing motions.
    bool holds(const uskeleton::blend* b) const;
    // Removes that motion at once, without its stop callback; nothing when
    // it does not play.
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
    class event_appender;
    class movement_source;
    struct mixed_pose;
    struct blend_data;
    struct cb_struct;
    struct callback_queue;

    // The keys the playing motions give the locator (blend_locator<1> of
    // each blend of amount x weight 0.001 or more, in list order, while
    // both lists have room).
    void locator_blend(const uskeleton::locator_def& locator, as::locator_key_list& base,
                       as::locator_key_list& additive) const;
    void list_moving_blends(moving_blends& out) const;
    movement_info& movement_record();

    const uskeleton::motion* motion_of(const uskeleton::blend& b) const;
    // The motion's name in the set; empty for none.
    str_shared motion_name(uskeleton::motion_id id) const;
    // The partition covers the skeleton's root bone (no partition does).
    bool covers_root(u16 part) const;
    // Takes the blend out of the list and back to the pool; its stop
    // callback is returned for the caller to call (or drop).
    serializable_callback remove_at(u32 i);
    u32 first_update_time() const;
    // One blend's step; false when it was removed.
    bool advance(u32 i, float seconds, event_appender& events, callback_queue& callbacks);
    void save_blend(u_archive& out, const uskeleton::blend& b) const;
    void load_blend(u_archive& in);
    bool root_keyed(u32 root, uskeleton::skeleton_value& bones) const;
    // Root-motion extraction: the key's rotation and translation become the
    // root key, the key the identity (its scale stays).
    void process_rootmover(u16 bone, uskeleton::bone_key& key);
    // The blends to mix, sorted; their count.
    u32 calc_bones_ctx(blend_data* data) const;
    // One blend mixed into the pose, bone by bone through apply_blend_data.
    void process_blend_data(mixed_pose& pose, const blend_data& d) const;
    void apply_blend_data(mixed_pose& pose, u32 bone, const uskeleton::bone_key& sampled, bool keyed,
                          const blend_data& d, float weight) const;
    // Places the bones from their keys, parents first. <1, 1, 1> goes
    // bone by bone through the skeleton's bone_apply (its bone callback),
    // the facial frame's bone_apply_fx and root extraction, each where it
    // is asked for; <0, 0, 0> places the bones directly.
    template <bool callbacks, bool facial, bool root>
    void apply_datas(uskeleton::bone_key* keys, uskeleton::skeleton_value& bones);
    void apply_scale_offsets(const mixed_pose& pose) const;

    cskeleton& m_skeleton;
    std::unique_ptr<skeleton_sequence> m_sequence;
    // The extracted root key (written by the bone calculation) or the
    // accumulated movement; the later of the two wins.
    uskeleton::motion_key m_root;
    uskeleton::animated_callback* m_callback = nullptr;
    // Engine time of the last update_tracks; no time before the first.
    u32 m_last_time = 0xFFFFFFFF;
    std::unique_ptr<movement_info> m_movement;
    uskeleton::blend* m_blends[max_motions] = {};
    u16 m_count = 0;
    u32 m_removals = 0;
    bool m_rmove = false;
    // Whether the last movement step found a moving motion.
    bool m_movement_present = false;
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
