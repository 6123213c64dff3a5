// The human cover evaluator's weight, which a human's cover search computes
// for every candidate: 500 covers of four combat positions (six firing
// points each, some with the enemy's line blocked) scored for one human
// against one enemy, against a plain loop doing the same dot products,
// distances and weights on plain arrays. The counter "ratio" is ours over
// the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/npc/human/human_cover_evaluator.h"
#include "thread_clock.h"

namespace {

// The position count is 500 * 4 = 2,000, and each pass scores all of them on both sides.
constexpr u32 cover_count = 500, positions = 4, points = 6;

// node[p] is true where the point's line to the enemy is free; a false entry costs extra in
// plain_score.
struct plain_cover {
    float pos[3], dir[3];
    float point[points][3];
    u16 protection[points];
    bool node[points];
};

// Runs from 0.1 to 1.9 and repeats every seven indices: index 11 gives 0.1 + 4 * 0.3 = 1.3.
float weights_of(u32 i) { return 0.1f + float(i % 7) * 0.3f; }

// Adds up penalties, so with the positive weights used here a better cover ends nearer to zero.
float plain_score(const float* w, const plain_cover& c, const float* enemy, const float* body, const float* facing)
{
    const float ex = enemy[0] - c.pos[0], ey = enemy[1] - c.pos[1], ez = enemy[2] - c.pos[2];
    const float e = std::sqrt(ex * ex + ey * ey + ez * ez);
    const bool in_band = w[20] <= e && e <= w[21];
    // One cover of the grid stands exactly on the enemy, where e is 0; a zero direction avoids
    // dividing by it.
    const float dx = e > 0 ? ex / e : 0, dz = e > 0 ? ez / e : 0;
    const u32 sector = human_cover_evaluator::sector_of({dx, 0, dz});
    float sum = 0;
    for (u32 p = 0; p < points; ++p) {
        const float px = enemy[0] - c.point[p][0], pz = enemy[2] - c.point[p][2];
        float s = 0;
        // A point within 0.3 m of the enemy on the ground plane adds nothing, but still counts in
        // the average over six.
        if (px * px + pz * pz > 0.09f) {
            const float g = float(human_cover_evaluator::protection_toward(c.protection[p], sector)) / 15.0f;
            s = -(1 - g) * (in_band ? w[8] : w[7]);
            if (!c.node[p])
                s -= in_band ? w[10] : w[9];
        }
        sum += s;
    }
    float score = sum / float(points);
    // Too near costs a flat amount, too far grows with the excess: at e = 30 it is 1.6 + (30 - 25)
    // * 1.9 = 11.1.
    if (e < w[20])
        score -= w[4];
    else if (e > w[21])
        score -= w[5] + (e - w[21]) * w[6];
    float o = c.dir[0] * dx + c.dir[2] * dz;
    // From 0.9 up the cover counts as facing the enemy fully and pays nothing. Below 0 the penalty
    // doubles: o = -0.5 costs 1.5 * 1.3 * 2 = 3.9.
    if (o >= w[12])
        o = 1;
    float f = -(1 - o) * w[11];
    if (o < 0)
        f *= 2;
    const float t = e < w[1] ? -w[0] : 0;
    float m = -e * w[13];
    const float bx = c.pos[0] - body[0], by = c.pos[1] - body[1], bz = c.pos[2] - body[2];
    const float r = std::sqrt(bx * bx + by * by + bz * bz);
    if (r < w[22])
        m -= w[15];
    else if (r <= w[23])
        m -= (r - w[22]) * w[17];
    else
        m -= w[16];
    const float ux = r > 0 ? bx / r : 0, uy = r > 0 ? by / r : 0, uz = r > 0 ? bz / r : 0;
    // The cosine of 45 degrees: a cover further off the body's facing pays w[14], as does one at
    // the body itself, whose direction is zero.
    if (facing[0] * ux + facing[2] * uz < 0.70710677f)
        m -= w[14];
    const float tx = enemy[0] - body[0], ty = enemy[1] - body[1], tz = enemy[2] - body[2];
    const float te = std::sqrt(tx * tx + ty * ty + tz * tz);
    // Charges a cover that lies beyond the enemy in nearly the same direction from the body.
    if (te > 0 && (ux * tx + uy * ty + uz * tz) / te > w[18] && te < r)
        m -= w[19];
    return t + score + f + m;
}

void score_covers(benchmark::State& state)
{
    float w[25];
    for (u32 i = 0; i < 25; ++i)
        w[i] = weights_of(i);
    // These entries are cosines and distances in metres, so they must form ordered ranges (5 to
    // 25, 2 to 30) and replace the generated values.
    w[12] = 0.9f, w[18] = 0.8f, w[20] = 5, w[21] = 25, w[22] = 2, w[23] = 30, w[24] = 0;
    const float enemy[3] = {0, 0, 20}, body[3] = {0, 0, 0}, facing[3] = {0, 0, 1};
    std::vector<cover_score_input> ours;
    std::vector<plain_cover> theirs;
    // The 2,000 indices fill a grid of 40 by 50 cells once, x from -20 to 19 and z from -10 to 39:
    // c = 41 gives (-19, -9).
    for (u32 c = 0; c < cover_count * positions; ++c) {
        const float x = float(c % 40) - 20, z = float(c / 40 % 50) - 10;
        cover_score_input in;
        in.enemy = {enemy[0], enemy[1], enemy[2]};
        in.body = {body[0], body[1], body[2]};
        in.cover = {x, 0, z};
        in.cover_direction = {0, 0, 1};
        in.enemy_has_node = true;
        in.position.mask = 0x3F;
        plain_cover pc{};
        pc.pos[0] = x, pc.pos[2] = z, pc.dir[2] = 1;
        for (u32 p = 0; p < points; ++p) {
            // Packs three fields at bits 12, 4 and 0: c = 1, p = 2 gives 3, 10 and 6, so 0x30A6.
            const u16 code = u16((c + p) % 8 << 12 | (p * 5 % 16) << 4 | (p * 3 % 16));
            in.position.points[p] = {{x + float(p) * 0.4f, 0, z}, 1, code};
            pc.point[p][0] = x + float(p) * 0.4f, pc.point[p][2] = z;
            pc.protection[p] = code;
            // Every third point is blocked, and the same pattern goes into free_directions: c = 0
            // blocks points 0 and 3, leaving 0x36.
            pc.node[p] = (c + p) % 3 != 0;
            if (pc.node[p])
                in.free_directions = u8(in.free_directions | 1u << p);
        }
        ours.push_back(in);
        theirs.push_back(pc);
    }
    bench::paired_times times;
    float sum = 0;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (const cover_score_input& in : ours)
                sum += human_cover_evaluator::score(w, in);
        });
        const double peer = bench::thread_time([&] {
            for (const plain_cover& pc : theirs)
                sum += plain_score(w, pc, enemy, body, facing);
        });
        benchmark::DoNotOptimize(sum);
        times.add(mine, peer);
    }
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(score_covers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
