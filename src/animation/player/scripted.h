#pragma once
// scripted: the mixin through which a character whose skeleton runs an
// animation graph (scripted_control) talks to it. It keeps the runner bound
// to the character's receivers and parameter values, sends it named
// requests, and tracks one current request through three flags that the
// character and its AI read: the request reached its first begin point,
// its second, its end.
//
// Flags: 1 after binding (nothing pending); a tracked request sets them to
// 0 unless the runner refuses it (then 1 at once), and the notifications
// raise them in order; stop() sets them to 0. A tracked request's
// callbacks come from tracked_callbacks(): here callbacks to this mixin
// (not saved), for world objects their saveable uobject::on_request_*
// methods, which reach the mixin's notifications again.
//
// Saved state: "_request" stringz, "_request_begin0", "_request_begin1",
// "_request_end" bools (any non-zero byte reads as 1).
//
// Threads: the thread that updates the owner; the notifications come from
// the runner's update of the owner's skeleton, on that thread.

#include "animation/player/animated_control.h"
#include "core/archive/serializable_callback.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"

class u_archive;

class scripted {
public:
    // `params` (kept by the owner, may be null) are sized to the skeleton's
    // parameters when the mixin is bound.
    explicit scripted(scripted_control::params* params = nullptr) : m_params(params) {}
    virtual ~scripted() = default;

    // ---- virtual operations, in this order ----
    // The tracked request's progress; another name changes nothing.
    virtual void on_request_begin0(const str_shared& name);
    virtual void on_request_begin1(const str_shared& name);
    virtual void on_request_end(const str_shared& name);

    // Binds the runner (its parameters are the owner's) or, with null,
    // stops and lets go of the one bound.
    void on_scripted(scripted_control* runner, uskeleton::skeleton* skeleton, uskeleton::animated_callback* events,
                     uskeleton::scripted_callback* signals);
    void start();
    // Forgets the tracked request (all flags 0) and stops the runner.
    void stop();
    // A tracked request: non-zero when the runner took it; 0 (all flags
    // 1, the request done at once) without a runner or when refused.
    int request(const str_shared& name, bool flag);
    // The same with the caller's callbacks and the runner's two flags; the
    // tracked flags then change only through the notifications.
    int request(const str_shared& name, const serializable_callback& begin0, const serializable_callback& begin1,
                const serializable_callback& end, bool a, bool b);
    // An untracked request: 1 when a runner exists, whatever it answered.
    int direct_request(const str_shared& name);
    // A detached request: the runner's answer, false without a runner.
    bool detached_request(const str_shared& name);

    // The average root velocity over the whole request: false (0) without
    // a runner, a length or a movement.
    int velocity(_vector& out) const;
    int speed(float& out) const;
    // The heading of the whole request's root movement, atan2(x, z).
    int yaw(float& out) const;

    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    scripted_control* runner() const { return m_runner; }
    const str_shared& tracked_request() const { return m_request; }
    bool begin0() const { return m_begin0 != 0; }
    bool begin1() const { return m_begin1 != 0; }
    bool ended() const { return m_end != 0; }

protected:
    // The callbacks of a tracked request, aimed at the owner.
    virtual void tracked_callbacks(serializable_callback& begin0, serializable_callback& begin1,
                                   serializable_callback& end);

private:
    void set_flags(u8 value) { m_begin0 = m_begin1 = m_end = value; }
    // init_callback and start on the runner.
    void wake();
    // The root movement over the whole request; false without one.
    bool whole_movement(_vector& translation) const;

    scripted_control* m_runner = nullptr;
    uskeleton::skeleton* m_skeleton = nullptr;
    uskeleton::animated_callback* m_events = nullptr;
    uskeleton::scripted_callback* m_signals = nullptr;
    scripted_control::params* m_params;
    str_shared m_request;
    u8 m_begin0 = 0;
    u8 m_begin1 = 0;
    u8 m_end = 0;
};
