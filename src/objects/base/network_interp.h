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
// Each writes every field of the record it is called on and answers 1, or
// answers 0 having written nothing: the buffer blends straight into the
// caller's record and keeps only how it made the answer, so a repeated
// query blends the same samples again rather than copying a cached record
// (a copy of a record just written field by field stalls on its loads).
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
#include <array>

#include "core/containers/u_vector.h"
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
    static_assert(Inline >= 1 && Inline <= 65535, "the inline room holds 1 to 65,535 samples");

public:
    network_interp_t() : m_times(nullptr), m_params(nullptr)
    {
        m_times = m_inline_times.data();
        m_params = m_inline_params.data();
    }
    // The ring's pointers may point into the object itself.
    network_interp_t(const network_interp_t&) = delete;
    network_interp_t& operator=(const network_interp_t&) = delete;

    // A stored snapshot and its time: valid until the next add or clear.
    struct item {
        const P& params;
        u32 time;
    };

    // Inserts the snapshot before the first sample at or older than `time`
    // (newest first), then prunes samples older than now - Window, keeping
    // at least the two newest. A snapshot that cannot be stored is dropped.
    // `params` is never one of the buffer's own samples.
    int add(const P& params, u32 time, u32 now)
    {
        u32 at = 0;
        while (at < m_count && time_at(at) > time)
            ++at;
        if (m_count == m_ring && !grow())
            return 1;
        m_head = m_head == 0 ? m_ring - 1 : m_head - 1;
        ++m_count;
        for (u32 i = 0; i < at; ++i)
            write_slot(wrapped(i), params_at(i + 1), time_at(i + 1));
        write_slot(wrapped(at), params, time);
        prune(now);
        return 1;
    }

    int interpolate(P& base, P& result, int& extrapolated, u32 t) const override
    {
        if (t == 0)
            t = network_interp_now() - 50;
        if (t == m_cached_time)
            return answer_again(base, result, extrapolated);
        extrapolated = 0;
        if (m_count == 0)
            return remember_failure(t, 0);
        u32 older = 0, newer = 0;
        bool extrapolate = pick(t, older, newer);
        const u32 ta = time_at(older), tb = time_at(newer);
        if (extrapolate) {
            const u32 d = t - tb;
            if (d < N + 1 || d > 999) {
                extrapolate = false;
                t = tb;
            }
        }
        // A single time to go by (one sample, or every sample as new as the
        // newest) or a sample's own time answers that sample, even where an
        // extrapolation was wanted: there is no span to extrapolate along.
        if (ta == tb || t == ta || t == tb)
            return hold(wrapped(ta == tb || ta == t ? older : newer), t, base, result);
        // An extrapolation reaches at most 500 ms past the newest sample.
        u32 target = t;
        if (extrapolate) {
            extrapolated = 1;
            target = std::min(tb + 500, t);
            if (tb - ta > 1000 || target - ta > 1000)
                return remember_failure(t, 1);
        }
        remember_blend(extrapolate ? form::extrapolation : form::interpolation, wrapped(older), wrapped(newer),
                       float(target - ta) / float(tb - ta), target);
        return answer_blend(t, u8(extrapolated), base, result);
    }

    // Drops every sample and the heap room; the cached answer stays.
    void clear() override
    {
        keep_answer();
        m_heap_times.release();
        m_heap_params.release();
        m_times = m_inline_times.data();
        m_params = m_inline_params.data();
        m_ring = Inline;
        m_head = m_count = 0;
    }

    u32 count() const { return m_count; }
    // The index-th newest sample (0: the newest).
    item sample(u32 index) const { return {params_at(index), time_at(index)}; }

private:
    static constexpr u32 max_entries = 65535;

    // How the last query's answer is kept: nothing to show, two records of
    // its own, one sample as it stands, or the blend of two samples (by
    // their slots, remade on every repeated query).
    enum class form : u8 { failed, kept, sample, interpolation, extrapolation };

    u32 wrapped(u32 index) const
    {
        const u32 at = m_head + index;
        return at >= m_ring ? at - m_ring : at;
    }
    u32 time_at(u32 index) const { return m_times[wrapped(index)]; }
    const P& params_at(u32 index) const { return m_params[wrapped(index)]; }

    // A slot the cached answer is made of is turned into the answer's own
    // records before it is written.
    void write_slot(u32 slot, const P& params_in, u32 time)
    {
        if (answer_uses(slot))
            keep_answer();
        m_params[slot] = params_in;
        m_times[slot] = time;
    }

    void prune(u32 now)
    {
        if (now <= Window)
            return;
        const u32 limit = now - Window;
        while (m_count > 2 && time_at(m_count - 1) <= limit)
            --m_count;
    }

    // A full ring moves to the heap with half as much room again, its
    // samples laid out from slot 0; false when it is at the limit or the
    // heap refuses. Out of line, as keep_answer: the rare paths kept out of
    // add's code leave its common path in registers.
    [[gnu::noinline]] bool grow()
    {
        if (m_ring >= max_entries)
            return false;
        const u32 capacity = std::min(m_ring + std::max(m_ring / 2, 1u), max_entries);
        u_vector<u32> grown_times;
        u_vector<P> grown_params;
        if (!grown_times.resize(capacity) || !grown_params.resize(capacity))
            return false;
        keep_answer();
        for (u32 i = 0; i < m_count; ++i) {
            grown_times[i] = time_at(i);
            grown_params[i] = params_at(i);
        }
        m_heap_times = std::move(grown_times);
        m_heap_params = std::move(grown_params);
        m_times = m_heap_times.data();
        m_params = m_heap_params.data();
        m_ring = capacity;
        m_head = 0;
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
        const u32 newest = time_at(0);
        if (newest <= t) {
            newer = 0;
            older = 0;
            for (u32 i = 1; i <= last; ++i)
                if (time_at(i) != newest) {
                    older = i;
                    break;
                }
            return true;
        }
        if (t < time_at(last)) {
            older = newer = last;
            return false;
        }
        older = 1;
        while (time_at(older) > t)
            ++older;
        newer = older - 1;
        return false;
    }

    int hold(u32 slot, u32 t, P& base, P& result) const
    {
        m_form = form::sample;
        m_older = m_newer = slot;
        m_cached_time = t;
        m_cached_extrapolated = 0;
        base = m_params[slot];
        result = m_params[slot];
        return 1;
    }

    int remember_failure(u32 t, u8 extrapolated) const
    {
        m_form = form::failed;
        m_cached_time = t;
        m_cached_extrapolated = extrapolated;
        return 0;
    }

    void remember_blend(form how, u32 older, u32 newer, float factor, u32 target) const
    {
        m_form = how;
        m_older = older;
        m_newer = newer;
        m_factor = factor;
        m_target = target;
    }

    // The remembered blend into `into`; the record's answer.
    int blend_into(P& into) const
    {
        const P& a = m_params[m_older];
        const P& b = m_params[m_newer];
        const u32 ta = m_times[m_older], tb = m_times[m_newer];
        if (m_form == form::extrapolation)
            return into.extrapolate(a, b, m_factor, ta, tb, m_target);
        return into.interpolate(a, b, m_factor, ta, tb, m_target);
    }

    // The snapshot the blend went from: the older one of an interpolation,
    // the newer one of an extrapolation.
    const P& blend_base() const { return m_params[m_form == form::extrapolation ? m_newer : m_older]; }

    int answer_blend(u32 t, u8 extrapolated, P& base, P& result) const
    {
        if (!blend_into(result))
            return remember_failure(t, extrapolated);
        m_cached_time = t;
        m_cached_extrapolated = extrapolated;
        // One record given for both ends up the result, as a copy would.
        if (&base != &result)
            base = blend_base();
        return 1;
    }

    int answer_again(P& base, P& result, int& extrapolated) const
    {
        extrapolated = m_cached_extrapolated;
        switch (m_form) {
        case form::failed:
            return 0;
        case form::kept:
            base = m_base;
            result = m_result;
            return 1;
        case form::sample:
            base = m_params[m_older];
            result = m_params[m_older];
            return 1;
        case form::interpolation:
        case form::extrapolation:
            if (!blend_into(result))
                return 0;
            if (&base != &result)
                base = blend_base();
            return 1;
        }
        return 0;
    }

    bool answer_uses(u32 slot) const { return m_form >= form::sample && (slot == m_older || slot == m_newer); }

    // Makes the cached answer independent of the samples.
    [[gnu::noinline]] void keep_answer() const
    {
        if (m_form == form::sample) {
            m_base = m_params[m_older];
            m_result = m_base;
        } else if (m_form == form::interpolation || m_form == form::extrapolation) {
            (void)blend_into(m_result);
            m_base = blend_base();
        } else {
            return;
        }
        m_form = form::kept;
    }

    // A ring over the slots: m_count samples from m_head on, newest first,
    // wrapping at m_ring. The slots are the object's own while the samples
    // fit its inline room, the heap's once they outgrew it; the pointers sit
    // beside the ring's counts, which every access reads anyway.
    u32 m_head = 0;
    u32 m_count = 0;
    u32 m_ring = Inline;
    u32* m_times;
    P* m_params;
    std::array<u32, Inline> m_inline_times{};
    // The last query: its time, whether it extrapolated, and how its
    // answer is kept (the slots and the blend's factor and target time).
    mutable u32 m_cached_time = 0xFFFFFFFF;
    mutable form m_form = form::failed;
    mutable u8 m_cached_extrapolated = 0;
    mutable u32 m_older = 0;
    mutable u32 m_newer = 0;
    mutable float m_factor = 0;
    mutable u32 m_target = 0;
    u_vector<u32> m_heap_times;
    u_vector<P> m_heap_params;
    std::array<P, Inline> m_inline_params{};
    mutable P m_base{};
    mutable P m_result{};
};
