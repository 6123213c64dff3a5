/*
 * Stands in for the animation players behind a skeleton control: calls are written to public logs,
 * and answers come from public fields that a test sets beforehand. The direct player hands out its
 * own sequence player, so a test reaches both through one object, while the scripted player stands
 * alone. No time passes in any of them, and a blend lives until it is replaced, faded out,
 * finished or cleared. None of them invokes the callbacks it is given, so a test has to take them
 * from the records and call them itself. The load and save pairs must read and write their fields
 * in the same order.
 */
#pragma once
// Test doubles of a skeleton control's players: a direct player that
// records what it is asked and hands out the channels and movement a test
// sets, its skeleton sequence, and a scripted player with keys by time.

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animation/player/animated_control.h"
#include "core/archive/u_archive.h"

namespace object_test {

// A sequence player over a set the test fills: blends live by channel until
// a fade of 1000 or more (or finish()) removes them.
class test_sequence final : public uskeleton::skeleton_adv {
public:
    void add_sequence(const char* name, bool looped, u8 flags = 0)
    {
        uskeleton::anim_sequence& record = *set.emplace_back();
        record.name = str_shared(name);
        record.looped = looped;
        // Any nonzero flags value marks the sequence as delta; the individual bits are not looked
        // at.
        record.delta = flags != 0;
    }

    u32 find_seq(const str_shared& name) const override
    {
        // A linear search, so of two sequences with the same name the first one added is found.
        for (u32 i = 0; i < set.size(); ++i)
            if (set[i].name == name)
                return i;
        return no_sequence;
    }
    const u_vector<uskeleton::anim_sequence>& sequences() const override { return set; }
    int make_ready(u32 seq) override
    {
        // The index is not checked, so seq must come from find_seq and not be no_sequence.
        // Repeated calls are logged again even if the sequence is already ready.
        set[seq].ready = true;
        readied.push_back(seq);
        return 1;
    }
    uskeleton::sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& on_end, float offset,
                                          float speed) override
    {
        // Checked before the map is touched, because blends[channel] would create an entry. A
        // refused play leaves the blend already on the channel as it was.
        if (refuse || seq >= set.size())
            return nullptr;
        uskeleton::sequence_blend& blend = blends[channel];
        // A channel holds one blend. Playing on a busy channel resets that object in place, so a
        // pointer kept from the earlier play now shows the new sequence, and the old callback is
        // dropped without a call.
        blend = {};
        blend.channel = channel;
        blend.seq_idx = seq;
        blend.flags = set[seq].looped ? uskeleton::sequence_blend::flag_looped : 0;
        blend.callback = on_end;
        blend.callback_offset = offset;
        blend.speed = speed;
        return &blend;
    }
    uskeleton::sequence_blend* find_blend_by_channel(u32 channel) override
    {
        const auto found = blends.find(channel);
        return found == blends.end() ? nullptr : &found->second;
    }
    u32 blend_fade(u32 channel, float time, bool keep) override
    {
        // Logged before the threshold is checked, so a slow fade is visible to the test although
        // it returns 0 and leaves the blend alive. From 1000 on the blend goes at once, and the
        // result is 1 even if the channel was empty.
        fades.push_back({channel, time, keep});
        if (time < 1000.0f)
            return 0;
        if (channel == all_channels)
            blends.clear();
        else
            blends.erase(channel);
        return 1;
    }
    // Positions are channel numbers.
    u32 blend_idx(const uskeleton::sequence_blend* blend) const override
    {
        // Matches blend_by_idx, which takes the same channel number back. Null gives 0xFFFFFFFF.
        return blend ? blend->channel : 0xFFFFFFFF;
    }
    uskeleton::sequence_blend* blend_by_idx(u32 index) override { return find_blend_by_channel(index); }
    void update_state(const uskeleton::param_values& params) override
    {
        ++updates;
        // Keeps the address, not a copy, so it may be read only while the caller's parameters
        // live. The count and this pointer are set before on_update runs, so the listener sees the
        // current step.
        last_params = &params;
        if (on_update)
            on_update();
    }
    // The blends' channels and sequences.
    void load_active(u_archive& in, u16) override
    {
        blends.clear();
        const u32 count = in.r_u32(0, "blends");
        // A failed archive ends the loop, so a damaged count does not keep it running.
        for (u32 i = 0; i < count && !in.failed(); ++i) {
            // Read in a statement of its own because the order in which call arguments are
            // evaluated is not fixed; channel must come off the archive before sequence.
            const u32 channel = in.r_u32(0, "channel");
            // Goes through blend_play, so the set must be filled and refuse must be off before
            // loading, otherwise the blend is dropped silently. Callbacks are not saved and come
            // back empty.
            blend_play(channel, in.r_u32(0, "sequence"), {}, 1.0f, -1.0f);
        }
    }
    void save_active(u_archive& out) override
    {
        out.w_u32(0, "blends", "u32", u32(blends.size()));
        // The map iterates by channel number, so the saved order does not depend on the order in
        // which the blends were started.
        for (const auto& [channel, blend] : blends) {
            out.w_u32(0, "channel", "u32", channel);
            out.w_u32(0, "sequence", "u32", blend.seq_idx);
        }
    }

    // The lengths the test gives; a sequence without one has none.
    bool length_seq(u32 seq, float, float, const uskeleton::param_values&, float& length) override
    {
        // The result tells a missing length from a zero one: an entry of 0 returns true, no entry
        // returns false, and length is 0 in both cases.
        const auto found = lengths.find(seq);
        length = found == lengths.end() ? 0.0f : found->second;
        return found != lengths.end();
    }

    // The sequence on a channel ended by itself.
    void finish(u32 channel) { blends.erase(channel); }
    float seq_remain() const override { return remain; }
    // What seq_remain answers (seconds).
    float remain = 0;
    void precache_synchronize(uskeleton::skeleton_adv* other) override { precache_followed = other; }

    struct fade {
        u32 channel;
        float time;
        bool keep;
    };
    u_vector<uskeleton::anim_sequence> set;
    // Map nodes do not move, so a pointer handed out stays good until its channel is erased or the
    // map is cleared.
    std::map<u32, uskeleton::sequence_blend> blends;
    std::map<u32, float> lengths;
    std::vector<fade> fades;
    std::vector<u32> readied;
    bool refuse = false;
    int updates = 0;
    const uskeleton::param_values* last_params = nullptr;
    uskeleton::skeleton_adv* precache_followed = nullptr;
    // What a step tells its listeners (a time tag the blends pass).
    std::function<void()> on_update;
};

// A player that appends each accepted motion to channels and removes none before stop(). A blend
// let go is only listed in gone, which the id functions respect and find_motion does not consult.
class test_player final : public animated_control {
public:
    struct start {
        u32 layer;
        u16 part;
        uskeleton::motion_id motion;
        serializable_callback callback;
        float callback_point, accrue, falloff;
    };
    struct fade {
        u32 layer;
        u16 part;
        float rate;
        int root_too, additive_only;
    };
    struct ideal_params {
        uskeleton::variant pos_target, rot_target, attp_offset;
    };

    bool can_play_motion() const override { return room; }
    uskeleton::blend* play_motion(u32 layer, u16 part, uskeleton::motion_id motion, const serializable_callback& on_end,
                                  void*, float callback_point, float accrue, float falloff) override
    {
        // Recorded before the refusal, so a test can also see the starts that were turned down.
        starts.push_back({layer, part, motion, on_end, callback_point, accrue, falloff});
        if (refuse)
            return nullptr;
        uskeleton::blend& channel = channels.emplace_back();
        channel.channel = layer;
        channel.partition = part;
        channel.motion = motion;
        channel.flags = uskeleton::blend::flag_time_runs | start_flags;
        channel.length = motion_length;
        return &channel;
    }
    uskeleton::blend* find_motion(u32 layer, u16 part) override
    {
        // Searches from the back, so the newest motion on that layer and part wins.
        for (auto it = channels.rbegin(); it != channels.rend(); ++it)
            if (it->channel == layer && it->partition == part)
                return &*it;
        return nullptr;
    }
    int fade_motion(u32 layer, u16 part, float rate, int root_too, int additive_only) override
    {
        // Only the request is kept; the blend itself is left untouched and can still be found.
        fades.push_back({layer, part, rate, root_too, additive_only});
        return 0;
    }
    // Ids count the channel's blends that were not let go (fade_blend).
    u16 blend_id(const uskeleton::blend* b) const override
    {
        for (u32 i = 0; i < channels.size(); ++i) {
            if (&channels[i] != b || gone.count(b))
                continue;
            u16 id = 0;
            // Counts the earlier blends of the same channel that are still held. With three blends
            // on a channel and the first let go, the second has id 0 and the third id 1, so ids
            // shift down after a fade.
            for (u32 j = 0; j < i; ++j)
                id += !gone.count(&channels[j]) && channels[j].channel == b->channel ? 1 : 0;
            return id;
        }
        // The answer for null, for a blend of another player and for one already let go.
        return 0xFFFF;
    }
    uskeleton::blend* find_blend(u32 layer, u16 id) override
    {
        u16 seen = 0;
        for (uskeleton::blend& each : channels)
            if (!gone.count(&each) && each.channel == layer && seen++ == id)
                return &each;
        return nullptr;
    }
    // The blend is let go at once, whatever the rate; the rate is kept.
    void fade_blend(const uskeleton::blend* b, float rate) override
    {
        // A second fade of the same blend is ignored, and so its rate is not logged twice.
        if (blend_id(b) == 0xFFFF)
            return;
        blend_fades.push_back(rate);
        gone.insert(b);
    }
    void move_ideal_params(const uskeleton::variant& pos, const uskeleton::variant& rot,
                           const uskeleton::variant& attp) override
    {
        ideals.push_back({pos, rot, attp});
    }
    void rmove_enabled(bool on) override
    {
        rmove_on = on;
        rmove_switches.push_back(on);
    }
    void rmove_update(_quat& rotation, _vector& position) override
    {
        // The values are given whether or not rmove_enabled was switched on; a test checks the
        // switch through rmove_on.
        rotation = root_rotation;
        position = root_position;
    }
    bool movement_update(uskeleton::motion_key& key, uskeleton::move_ideal& ideal) override
    {
        // Both outputs are written even when gives_movement is false, so only the result says
        // whether they count.
        key = movement_key;
        ideal = movement_ideal;
        return gives_movement;
    }
    uskeleton::skeleton_adv* try_skeleton_adv() override { return &sequence; }
    uskeleton::skeleton_adv* get_skeleton_adv() override { return &sequence; }
    void remove_callbacks(const serializable_callback&) override {}
    void clear_movement() override {}
    void init_callback(uskeleton::animated_callback*) override {}
    void stop() override
    {
        channels.clear();
        // Must be emptied together with channels: gone holds addresses of its elements, and a new
        // blend placed at an old address would otherwise count as let go. The logs of starts and
        // fades are kept.
        gone.clear();
    }
    animated_control* construct() override { return this; }
    void restart_tracks_time() override { ++track_restarts; }
    // The state of a player without motions.
    void load_active(u_archive& in, u16) override
    {
        loaded_time = in.r_u32(0, "_update_tracks_last_time");
        loaded_count = in.r_u8(0, "playing_motions");
    }
    void save_active(u_archive& out) override
    {
        out.w_u32(0, "_update_tracks_last_time", "u32", 0xFFFFFFFF);
        out.w_u8(0, "playing_motions", "u8", 0);
    }

    bool room = true;
    bool refuse = false;
    // Flags a new channel starts with besides "time runs" (the motion's
    // looping).
    u8 start_flags = 0;
    // The cycle length of every motion started.
    float motion_length = 0;
    // A deque because adding at the end does not move existing elements, so blend pointers held by
    // callers and by gone stay valid.
    std::deque<uskeleton::blend> channels;
    std::set<const uskeleton::blend*> gone;
    std::vector<float> blend_fades;
    std::vector<start> starts;
    std::vector<fade> fades;
    std::vector<ideal_params> ideals;
    bool rmove_on = false;
    std::vector<bool> rmove_switches;
    _quat root_rotation = {0, 0, 0, 1};
    _vector root_position = {0, 0, 0, 0};
    bool gives_movement = true;
    uskeleton::motion_key movement_key;
    uskeleton::move_ideal movement_ideal;
    test_sequence sequence;
    u32 loaded_time = 0;
    // Starts at a value that save_active does not write, so a 0 here proves that a load took
    // place.
    u8 loaded_count = 0xFF;
    int track_restarts = 0;
};

class test_scripted final : public scripted_control {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    // Keeps the caller's pointer, through which a test can look at the live graph parameters.
    void init_params(params* values) override { graph_params = values; }
    bool movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const override
    {
        key = movement_key;
        ideal = movement_ideal;
        absolute = 0;
        return gives_movement;
    }
    bool movement(uskeleton::motion_key& key, float time) const override
    {
        // Counted before the lookup, so misses are included; it is mutable because this query is
        // const.
        ++asked;
        // The float must match exactly. A time reached by adding steps may differ in the last bit
        // from the key and then counts as having no movement.
        const auto found = keys.find(time);
        if (found == keys.end())
            return false;
        key = found->second;
        return true;
    }
    void load_active(u_archive& in, u16) override { loaded = in.r_u32(0, "scripted_state"); }
    void save_active(u_archive& out) override { out.w_u32(0, "scripted_state", "u32", loaded); }
    void init_callback(uskeleton::animated_callback* events, uskeleton::scripted_callback* signals) override
    {
        event_receiver = events;
        signal_receiver = signals;
    }
    bool length(float& out) const override
    {
        // Written in either case; gives_length alone decides whether the caller may use it.
        out = cycle;
        return gives_length;
    }
    // Requests are recorded; `takes` answers them.
    struct sent {
        str_shared name;
        serializable_callback begin0, begin1, end;
        bool flag0, flag1;
    };
    bool request(const str_shared& name, float, const serializable_callback& begin0,
                 const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                 bool flag1) override
    {
        // Stored even when the answer is no. With takes at its default of false, every request is
        // turned down but can still be examined.
        requests.push_back({name, begin0, begin1, end, flag0, flag1});
        return takes;
    }
    bool detached_request(const str_shared& name) override
    {
        detached.push_back(name);
        return takes;
    }
    // The graph takes a request for a name it lists, with any flag.
    bool can_request(const str_shared& name, int) const override { return playable.count(name.c_str()) != 0; }
    // Empty by default, so no request is possible until a test lists the name.
    std::set<std::string> playable;

    int starts = 0;
    int stops = 0;
    params* graph_params = nullptr;
    bool gives_movement = true;
    uskeleton::motion_key movement_key;
    uskeleton::move_ideal movement_ideal;
    // Keys by the exact time asked.
    std::map<float, uskeleton::motion_key> keys;
    mutable int asked = 0;
    u32 loaded = 0;
    uskeleton::animated_callback* event_receiver = nullptr;
    uskeleton::scripted_callback* signal_receiver = nullptr;
    float cycle = 0;
    bool gives_length = false;
    bool takes = false;
    std::vector<sent> requests;
    std::vector<str_shared> detached;
};

} // namespace object_test
