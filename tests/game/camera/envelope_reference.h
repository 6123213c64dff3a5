/*
 * Copies an envelope's keys into doubles once and then answers for any time through the call
 * operator. A time outside the keys is first treated by the behaviour code, which gives a value
 * directly or folds the time back among the keys and may add an offset. A linear scan then finds
 * the segment, and the shape of its later key chooses the interpolation, with tangents from out
 * and in for the cubic shapes and bez for shape 5. Nothing is kept between calls, so a result does
 * not depend on the times asked before.
 */
#pragma once
// A double-precision evaluation of key envelopes, written straight from the
// envelope model (LightWave's), without the key-search hint: the tests
// compare the engine's single-precision envelopes against it.

#include <cmath>
#include <vector>

#include "game/camera/envelope.h"

namespace envelope_test {

struct reference {
    struct key {
        double value, time, tension, continuity, bias, p[4];
        u32 shape;
    };
    // Expected in ascending time order: the first and last keys are taken as the limits and the
    // scan relies on it.
    std::vector<key> keys;
    u8 pre = 1, post = 1;

    explicit reference(const cenvelope& e) : pre(e.pre), post(e.post)
    {
        // Parameters are read through param and not from the stored p, so the reference starts
        // from the same quantised values as the envelope.
        for (const st_key& k : e.keys())
            keys.push_back({k.value, k.time, k.tension, k.continuity, k.bias,
                            {k.param(0), k.param(1), k.param(2), k.param(3)}, k.shape});
    }

    static double bez(double a, double b, double c, double d, double s)
    {
        const double u = 1 - s;
        return a * u * u * u + 3 * b * s * u * u + 3 * c * s * s * u + d * s * s * s;
    }

    // The tangent leaving the earlier key, as a value change over the whole segment and not per
    // second.
    double out(size_t i0, size_t i1) const
    {
        const key &k0 = keys[i0], &k1 = keys[i1];
        const double d = k1.value - k0.value;
        const bool prev = i0 > 0;
        // Scales the tangent for uneven spacing: with keys at 0, 1 and 4, the segment from 1 to 4
        // gets 3 / 4. The first key has no earlier neighbour and uses 1.
        const double s = prev ? (k1.time - k0.time) / (k1.time - keys[i0 - 1].time) : 1;
        switch (k0.shape) {
        case 0: {
            const double a = (1 - k0.tension) * (1 + k0.continuity) * (1 + k0.bias);
            const double b = (1 - k0.tension) * (1 - k0.continuity) * (1 - k0.bias);
            return prev ? s * (a * (k0.value - keys[i0 - 1].value) + b * d) : b * d;
        }
        case 1:
        case 2: return k0.p[1] * s;
        case 3: return prev ? s * (k0.value - keys[i0 - 1].value + d) : d;
        // The slope of the handle times the segment length. A time handle near zero would blow up
        // the division, so 1 / 1e-5 takes its place.
        case 5: return std::fabs(k0.p[2]) > 1e-5 ? k0.p[3] * (k1.time - k0.time) / k0.p[2]
                                                 : k0.p[3] * (k1.time - k0.time) * 100000;
        default: return 0;
        }
    }

    // The mirror of out for the tangent arriving at the later key: it uses that key's shape and
    // the key after it, and the continuity terms change sign.
    double in(size_t i0, size_t i1) const
    {
        const key &k0 = keys[i0], &k1 = keys[i1];
        const double d = k1.value - k0.value;
        const bool next = i1 + 1 < keys.size();
        const double s = next ? (k1.time - k0.time) / (keys[i1 + 1].time - k0.time) : 1;
        switch (k1.shape) {
        case 0: {
            const double a = (1 - k1.tension) * (1 - k1.continuity) * (1 + k1.bias);
            const double b = (1 - k1.tension) * (1 + k1.continuity) * (1 - k1.bias);
            return next ? s * (b * (keys[i1 + 1].value - k1.value) + a * d) : a * d;
        }
        case 1:
        case 2: return k1.p[0] * s;
        case 3: return next ? s * (keys[i1 + 1].value - k1.value + d) : d;
        case 5: return std::fabs(k1.p[0]) > 1e-5 ? k1.p[1] * (k1.time - k0.time) / k1.p[0]
                                                 : k1.p[1] * (k1.time - k0.time) * 100000;
        default: return 0;
        }
    }

    double wrap(double t, u8 how, double& offset) const
    {
        const double r = keys.back().time - keys[0].time;
        // Keys all at one time have no period to divide by.
        if (r == 0)
            return keys[0].time;
        // The periods are counted from time 0 and not from the first key. With keys at 1 and 3,
        // both 4.5 and 0.5 map to 1.5.
        const double mapped = keys[0].time + t - r * std::floor(t / r);
        // Adding a half before the cut to an integer rounds to the nearest: for 4.5 above, -1.5 -
        // 0.5 gives -2, so 2 periods.
        const long periods = -long((mapped - t) / r + (mapped > t ? 0.5 : -0.5));
        // Odd periods run backwards: with keys at 0 and 2, time 2.5 maps to 0.5 and becomes 1.5.
        if (how == 3 && periods % 2 != 0)
            return r - mapped;
        if (how == 4)
            offset = double(periods) * (keys.back().value - keys[0].value);
        return mapped;
    }

    double operator()(double t, double fallback) const
    {
        const size_t n = keys.size();
        if (n == 0)
            return fallback;
        if (n == 1)
            return keys[0].value;
        double offset = 0;
        if (t < keys[0].time) {
            if (pre == 0)
                return 0;
            if (pre == 1)
                return keys[0].value;
            if (pre == 5)
                return keys[0].value + (t - keys[0].time) * out(0, 1) / (keys[1].time - keys[0].time);
            // A code above 5 leaves the time as it is, so the first segment is evaluated with a
            // negative u. After the keys, an unknown code holds the last value instead.
            if (pre <= 4)
                t = wrap(t, pre, offset);
        } else if (t > keys.back().time) {
            if (post == 0)
                return 0;
            if (post == 5)
                return keys.back().value + (t - keys.back().time) * in(n - 2, n - 1) /
                                               (keys.back().time - keys[n - 2].time);
            if (post < 2 || post > 4)
                return keys.back().value;
            t = wrap(t, post, offset);
        }
        size_t i = 1;
        while (i + 1 < n && keys[i].time < t)
            ++i;
        const key &k0 = keys[i - 1], &k1 = keys[i];
        // A time exactly on a key gives that key's value for every shape, so a stepped segment
        // already has the new value at its later key.
        if (t == k0.time)
            return k0.value + offset;
        if (t == k1.time)
            return k1.value + offset;
        const double u = (t - k0.time) / (k1.time - k0.time);
        switch (k1.shape) {
        case 0:
        case 1:
        case 2:
            return k0.value * (2 * u * u * u - 3 * u * u + 1) + k1.value * (3 * u * u - 2 * u * u * u) +
                   out(i - 1, i) * (u * u * u - 2 * u * u + u) + in(i - 1, i) * (u * u * u - u * u) + offset;
        case 3: return k0.value + u * (k1.value - k0.value) + offset;
        case 4: return k0.value + offset;
        case 5: {
            // If the earlier key is not of shape 5 it has no handle of its own, and one a third of
            // the way along the segment is used.
            const double x1 = k0.time + (k0.shape == 5 ? k0.p[2] : (k1.time - k0.time) / 3);
            const double x2 = k1.time + k1.p[0];
            const double h1 = k0.value + (k0.shape == 5 ? k0.p[3] : k0.p[1] / 3);
            const double h2 = k1.value + k1.p[1];
            // Time is itself a curve in s, so s is found by halving, which needs time to rise
            // along the segment. The 60 steps bound the search even if the tolerance is never met.
            double lo = 0, hi = 1, s = 0.5;
            for (int step = 0; step < 60; ++step) {
                s = (lo + hi) / 2;
                const double x = bez(k0.time, x1, x2, k1.time, s);
                if (std::fabs(t - x) <= 1e-7)
                    break;
                (t < x ? hi : lo) = s;
            }
            return bez(k0.value, h1, h2, k1.value, s) + offset;
        }
        default: return offset;
        }
    }
};

} // namespace envelope_test
