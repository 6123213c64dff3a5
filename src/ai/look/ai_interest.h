#pragma once
// Interests: what an NPC may look at, with a weight that ramps in and out
// over the interest's lifetime. The look manager (ai_look_manager.h) keeps
// three lists of them (tactical, random and synthetic targets) and chooses
// one by weight; calc_interest gives an interest's weight at a moment.
//
//   ai_interest made = create_interest(0.6f, 2000, 0.4f, 1.0f, "try enemy");
//   list.add(enemy, made);               // follows the enemy while it lives
//   float w = list[0].calc_interest(now);
//   list.cleanup();                      // ended ones go, their on_end called
//
// Threads: a list is written by its brain's thread; every access to its
// storage takes the list's spin lock (0 free, -1 held; busy-waiting), and
// readers take it only to fetch an element. No lock is held while an
// on_end callback runs (call_and_clear takes the entries out first).

#include <mutex>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "objects/base/uobject_fwd.h"

class u_archive;
class uobject;

struct ai_interest {
    // Positions not set yet hold this on every axis.
    static constexpr float invalid_coord = 3.4028235e38f;
    // No interest lasts longer: its end stays within 32-bit engine time.
    static constexpr u32 max_duration_ms = 100000000;

    _vector pos = {invalid_coord, invalid_coord, invalid_coord, invalid_coord};
    // Called once when the aim first meets the goal while this is the
    // current interest; not saved.
    serializable_callback on_aimed;
    // Called when the interest is dropped once it ended, or when a script
    // replaces the synthetic interests.
    serializable_callback on_end;
    gtl::weak_ptr<uobject> target;
    u32 start_time = 0;
    u32 end_time = 0;
    float interest = 0;
    // The share of the lifetime that ramps in and out.
    float ramp = 0;
    // Head and aim turning speed factor; below 0.001 means 1.
    float speed_coef = 0;
    // Eye turning speed factor; negative means 1, 0 keeps the eyes still.
    float eyes_speed_coef = -1;
    // Follows its target and ends when the target is gone.
    bool look_at_target = false;
    // Head-turn limit (radians; 0 = the brain's own limits).
    float max_angle = 0;
    // Limit of turning the look away from the body's forward direction
    // (radians; 0 = none); not saved.
    float clamp_angle = 0;
    u32 enabled = 1;
    u32 enable_time = 0;
    float look_probability = 0;
    // Where the interest came from (a constant text); not saved.
    const char* name = "";

    bool pos_valid() const { return pos.x != invalid_coord; }
    // The weight at `now`: the ramped shape times `interest`, within
    // [0, 1]; 0 outside the lifetime and for an empty lifetime.
    float calc_interest(u32 now) const;
    // False once it ended; one that follows its target lives only as long
    // as the target.
    bool is_active(u32 now) const;
    // In the saved field order; `now` is the engine time of the save.
    void load_active(u_archive& in, u32 now);
    void save_active(u_archive& out, u32 now) const;
};

// A new interest starting at `now`: no position, no target, enabled, its
// duration capped at max_duration_ms and its ramp given in seconds.
ai_interest create_interest(const serializable_callback& on_aimed, const serializable_callback& on_end,
                            float interest, u32 duration_ms, float ramp_s, float speed_coef, const char* name,
                            float max_angle, float clamp_angle, float look_probability, float eyes_speed_coef,
                            u32 now);
ai_interest create_interest(float interest, u32 duration_ms, float ramp_s, float speed_coef, const char* name,
                            float max_angle, float clamp_angle, float look_probability, float eyes_speed_coef,
                            u32 now);

class ai_interests {
public:
    // Saved lists hold at most this many (the count is 16-bit).
    static constexpr u32 max_count = 0xFFFF;

    ai_interests() = default;
    ai_interests(const ai_interests&) = delete;
    ai_interests& operator=(const ai_interests&) = delete;

    // An interest ending at `now` is not added. By target: the first entry
    // on the same target with a ramp of exactly 0 goes (its weight kept
    // when it was made at this same moment and is larger); the new one
    // follows the target. By position: the first entry within 0.001 m on
    // each axis goes. False when it was not added.
    bool add(const gtl::weak_ptr<uobject>& target, const ai_interest& made, u32 now);
    bool add(const _vector& position, const ai_interest& made, u32 now);
    // Drops every inactive interest, keeping the others in order, then
    // calls the dropped ones' on_end in order (no lock held). True when
    // any was dropped.
    bool cleanup(u32 now);
    // Empties the list, then calls each taken entry's on_end in order.
    void call_and_clear();
    // Empties the list without calling anything.
    void clear();

    u32 size() const;
    bool empty() const { return size() == 0; }
    // A copy of entry `index` (false when there is none).
    bool get(u32 index, ai_interest& out) const;
    // Runs `visit(ai_interest&)` on entry `index` under the lock (the
    // visit calls nothing that takes this lock); false when there is none.
    template <class F>
    bool with(u32 index, F&& visit)
    {
        std::lock_guard<threading::spin_lock> hold(m_lock);
        if (index >= m_items.size())
            return false;
        visit(m_items[index]);
        return true;
    }

    // "items" (u32 count) then the entries. A count beyond what the data
    // can hold or the list's room loads an empty list with a "!" line.
    void load_active(u_archive& in, u32 now);
    void save_active(u_archive& out, u32 now) const;

private:
    bool append(const ai_interest& made);

    mutable threading::spin_lock m_lock;
    u_vector16<ai_interest> m_items;
};
