#pragma once
// network_interp_t: the network snapshots a client received for one object,
// blended for the time being drawn.
//
// A client shows remote objects 50 ms in the past, blending the two
// snapshots around that time. Past the newest snapshot it holds it for the
// dead zone N ms, then extrapolates along the last two distinct snapshots
// for at most 500 ms of motion (never from snapshots more than 1,000 ms
// apart); from 1,000 ms past the newest it holds the newest again.
//
// P is the kind's snapshot record, with
//   int P::interpolate(const P& a, const P& b, float f, u32 ta, u32 tb, u32 t)
//   int P::extrapolate(const P& a, const P& b, float f, u32 ta, u32 tb, u32 t)
// Window is the age in milliseconds past which samples are pruned (keeping
// the two newest), Inline the number of samples held without allocating.
// The NPC bodies, humans and the player use network_interp_t<P, 25, 110, 10>.
//
// A query is typed: it reads and writes whole P records, and a kind reaches
// its object's buffer through network_interp_of<P>, which answers null for
// a buffer of any other snapshot type (a record is never read as a longer
// or shorter one).
//
// The object owns its interpolator (uobject::network_interp): made by the
// first network import, emptied by a forced transform, deleted with the
// object. No lock: imports and queries of one object never overlap (network
// input is read on the main thread after the game half has finished).

#include <algorithm>

#include "core/containers/u_hvector.h"
#include "core/types.h"

class network_interp_base {
public:
    virtual ~network_interp_base() = default;
    // Drops every sample and the heap room; the cached result stays.
    virtual void clear() = 0;
    // The snapshot type the buffer holds (network_snapshot_tag<P>).
    virtual const void* snapshot_type() const = 0;
};

// One address per snapshot type: what network_interp_of checks.
template <class P>
inline constexpr char network_snapshot_tag = 0;

// A buffer of P snapshots whatever its windows.
template <class P>
class network_interp_typed : public network_interp_base {
public:
    // Fills `base` (the snapshot the result came from) and `result` for
    // time t (0: engine time - 50). Returns 1 when a result is available;
    // 0 leaves both as they were.
    virtual int interpolate(P& base, P& result, int& extrapolated, u32 t) const = 0;
    const void* snapshot_type() const final { return &network_snapshot_tag<P>; }
};

// The object's buffer as one of P snapshots; null when it holds another
// type (a kind's snapshot is never read as another kind's).
template <class P>
const network_interp_typed<P>* network_interp_of(const network_interp_base* buffer)
{
    if (!buffer || buffer->snapshot_type() != &network_snapshot_tag<P>)
        return nullptr;
    return static_cast<const network_interp_typed<P>*>(buffer);
}

// The engine time in milliseconds (the timer queue's clock).
u32 network_interp_now();

template <class P, u32 N, u32 Window = 110, u32 Inline = 10>
class network_interp_t final : public network_interp_typed<P> {
public:
    struct item {
        P params;
        u32 time;
    };

    // Inserts the snapshot before the first sample at or older than `time`
    // (newest first), then prunes samples older than now - Window, keeping
    // at least the two newest. A snapshot that cannot be stored is dropped.
    int add(const P& params, u32 time, u32 now)
    {
        u32 at = 0;
        while (at < m_count && sample(at).time > time)
            ++at;
        if (m_count == m_slots.size() && !grow())
            return 1;
        m_head = m_head == 0 ? m_slots.size() - 1 : m_head - 1;
        ++m_count;
        for (u32 i = 0; i < at; ++i)
            slot(i) = slot(i + 1);
        slot(at) = item{params, time};
        if (now <= Window)
            return 1;
        const u32 limit = now - Window;
        while (m_count > 2 && sample(m_count - 1).time <= limit)
            --m_count;
        return 1;
    }

    int interpolate(P& base, P& result, int& extrapolated, u32 t) const override
    {
        if (t == 0)
            t = network_interp_now() - 50;
        if (t == m_result.time) {
            extrapolated = m_extrapolated;
            if (!m_valid)
                return 0;
            copy_out(base, result);
            return 1;
        }
        extrapolated = 0;
        const P& caller_base = base;
        const P& caller_result = result;
        if (m_count == 0) {
            cache(caller_base, caller_result, t, 0, 0);
            return 0;
        }
        u32 older = 0, newer = 0;
        bool extrapolate = pick(t, older, newer);
        const item& a = sample(older);
        const item& b = sample(newer);
        if (extrapolate) {
            const u32 d = t - b.time;
            if (d < N + 1 || d > 999) {
                extrapolate = false;
                t = b.time;
            }
        }
        // A single time to go by (one sample, or every sample as new as the
        // newest) or a sample's own time answers that sample, even where an
        // extrapolation was wanted: there is no span to extrapolate along.
        if (a.time == b.time || t == a.time || t == b.time)
            return hold(a.time == b.time || a.time == t ? a : b, t, base, result);
        // The blend is made in the cache's own record, from the caller's.
        P& blended = m_result.params;
        int valid;
        if (extrapolate) {
            extrapolated = 1;
            const u32 limited = std::min(b.time + 500, t);
            if (b.time - a.time > 1000 || limited - a.time > 1000) {
                cache(caller_base, caller_result, t, 1, 0);
                return 0;
            }
            const float f = float(limited - a.time) / float(b.time - a.time);
            blended = caller_result;
            valid = blended.extrapolate(a.params, b.params, f, a.time, b.time, limited);
            cache_blend(b.params, t, 1, valid != 0);
        } else {
            const float f = float(t - a.time) / float(b.time - a.time);
            blended = caller_result;
            valid = blended.interpolate(a.params, b.params, f, a.time, b.time, t);
            cache_blend(a.params, t, 0, valid != 0);
        }
        if (!valid)
            return 0;
        copy_out(base, result);
        return 1;
    }

    void clear() override
    {
        m_slots.release();
        m_head = m_count = 0;
    }

    u32 count() const { return m_count; }
    // The index-th newest sample (0: the newest).
    const item& sample(u32 index) const { return m_slots[wrapped(index)]; }

private:
    u32 wrapped(u32 index) const
    {
        const u32 at = m_head + index;
        return at >= m_slots.size() ? at - m_slots.size() : at;
    }
    item& slot(u32 index) { return m_slots[wrapped(index)]; }

    // A full ring takes all the room its storage has (growing it when that
    // is full too), its samples laid out from slot 0; false when the
    // storage cannot grow.
    bool grow()
    {
        item* first = m_slots.data();
        std::rotate(first, first + m_head, first + m_slots.size());
        m_head = 0;
        if (m_slots.size() == m_slots.capacity() && !m_slots.push_back(item{}))
            return false;
        while (m_slots.size() < m_slots.capacity())
            (void)m_slots.push_back(item{});
        return true;
    }

    // Chooses the older and newer sample for t; true to extrapolate.
    bool pick(u32 t, u32& older, u32& newer) const
    {
        const u32 last = m_count - 1;
        if (last == 0) {
            older = newer = 0;
            return false;
        }
        if (sample(0).time <= t) {
            newer = 0;
            older = 0;
            for (u32 i = 1; i <= last; ++i)
                if (sample(i).time != sample(0).time) {
                    older = i;
                    break;
                }
            return true;
        }
        if (t < sample(last).time) {
            older = newer = last;
            return false;
        }
        older = 1;
        while (sample(older).time > t)
            ++older;
        newer = older - 1;
        return false;
    }

    int hold(const item& held, u32 t, P& base, P& result) const
    {
        cache(held.params, held.params, t, 0, 1);
        copy_out(base, result);
        return 1;
    }

    void cache(const P& base, const P& result, u32 t, u8 extrapolated, u8 valid) const
    {
        m_base = {base, t};
        m_result = {result, t};
        m_extrapolated = extrapolated;
        m_valid = valid;
    }

    // The blend already stands in m_result.
    void cache_blend(const P& base, u32 t, u8 extrapolated, u8 valid) const
    {
        m_base = {base, t};
        m_result.time = t;
        m_extrapolated = extrapolated;
        m_valid = valid;
    }

    void copy_out(P& base, P& result) const
    {
        base = m_base.params;
        result = m_result.params;
    }

    // A ring over the storage: m_count samples from m_head on, newest
    // first, wrapping at the end of the storage's slots.
    u_hvector<item, Inline> m_slots;
    u32 m_head = 0;
    u32 m_count = 0;
    mutable item m_base{P{}, 0xFFFFFFFF};
    mutable item m_result{P{}, 0xFFFFFFFF};
    mutable u8 m_extrapolated = 0;
    mutable u8 m_valid = 0;
};
