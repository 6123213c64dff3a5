#pragma once
// headquarter: the capture point of a multiplayer team capture (class id
// "headquarter"). Its progress runs from 0 (the start) to 1 (captured)
// forwards or backwards at a speed the team capture trigger's events set;
// reaching the end forwards tells its listeners on_captured, reaching the
// start backwards on_lost.
//
// Only what the capture trigger drives is here yet: the listeners, the
// progress, its direction and speed, and the speed boosts of the player
// classes (`class_boosts`, by class index; a class without one, or the
// class 0xFFFFFFFF of an event without a player, moves at
// `default_boost`). Its level data, model and animation come with the
// world objects; the class registry still makes a placeholder for it
// (world_kinds.h), so it is made by code alone.
//
// Speeds are progress per second of game time, 0 to `max_speed`.
//
// Threads: the game thread, which runs the script blocks that drive it and
// the step that advances it.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "objects/kinds/centity.h"

class headquarter : public centity {
public:
    // Told when the progress reaches either end; a listener leaves the
    // list (remove_listener) before it goes.
    class listener {
    public:
        virtual void on_captured() = 0;
        virtual void on_lost() = 0;

    protected:
        ~listener() = default;
    };

    static constexpr float max_speed = 10.0f;
    static constexpr u32 no_class = 0xFFFFFFFF;

    headquarter* dcast_headquarter() override { return this; }

    // Listed once however often added; false when the list is full.
    [[nodiscard]] bool add_listener(listener* who);
    void remove_listener(const listener* who);
    u32 listener_count() const { return m_listeners.size(); }

    // Forward / backward at the class's boost.
    void vs_fwd(u32 class_id);
    void vs_bwd(u32 class_id);
    // The speed raised / lowered by the class's boost, kept within 0 to
    // max_speed.
    void vs_acc(u32 class_id);
    void vs_decc(u32 class_id);
    // Speed 0.
    void vs_pause();
    // At the end, stopped, without telling the listeners.
    void vs_captured();

    // Moves the progress by the speed over `seconds` of game time; at the
    // end forwards (1) or the start backwards (0) it stops there and tells
    // the listeners.
    void advance(float seconds);

    void notify_captured();
    void notify_lost();

    float boost(u32 class_id) const;
    float progress() const { return m_progress; }
    float speed() const { return m_speed; }
    bool forward() const { return m_forward; }

    u_vector<float> class_boosts;
    float default_boost = 0.1f;

private:
    template <class Call>
    void tell_listeners(Call call);
    bool is_listed(const listener* who) const;

    u_vector<listener*> m_listeners;
    float m_progress = 0.0f;
    float m_speed = 0.0f;
    bool m_forward = true;
};
