// The portal walk (a primary view's gathering of sectors without
// geometry) of a 64-sector, 200-portal level (an 8 x 8 grid of
// rooms with doors in their shared walls) from a corner room looking across
// the grid, against a plain walk from the same room clipping by the view
// frustum's planes only the doors of the rooms it reaches (a room is
// reached through a door whose clipped polygon is left), as the ratio of
// the least thread times (counter "ratio", work / reference; "share" its
// inverse; aim 2).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/fs/reader.h"
#include "level/level_render_writer.h"
#include "thread_clock.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/gather/gather_context.h"
#include "uRender/sectors/sector_server.h"

namespace {

constexpr int grid = 8;
constexpr float room = 10;

urender::reader_ptr reader_of(const vfx::bytes& data)
{
    void* copy = memory().main_realloc(nullptr, u32(data.size() ? data.size() : 1), 16, "bench");
    std::memcpy(copy, data.data(), data.size());
    return urender::reader_ptr(new vfs::autofree_reader(copy, s32(data.size())));
}

// Doors between neighbours along x (normal +x) and along z (normal +z),
// two in each shared wall until there are 200.
std::vector<vfx::portal_record> doors()
{
    std::vector<vfx::portal_record> out;
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0; a < grid; ++a)
            for (int b = 0; b + 1 < grid; ++b)
                for (int along_x = 0; along_x < 2 && out.size() < 200; ++along_x) {
                    const float wall = float(b + 1) * room, lo = float(a) * room + 1 + float(pass) * 5;
                    vfx::portal_record door;
                    if (along_x)
                        door.points = {{wall, 0, lo}, {wall, 2.5f, lo}, {wall, 2.5f, lo + 2}, {wall, 0, lo + 2}};
                    else
                        door.points = {{lo, 0, wall}, {lo + 2, 0, wall}, {lo + 2, 2.5f, wall}, {lo, 2.5f, wall}};
                    out.push_back(door);
                }
    return out;
}

int room_of(float x, float z) { return int(z / room) * grid + int(x / room); }

// Loads the grid and links each door to the rooms on its sides.
void load_grid()
{
    urender::sector_server& server = rimpl.sectors();
    const std::vector<vfx::portal_record> list = doors();
    const urender::reader_ptr level = reader_of(vfx::chunk_file().chunk(8, vfx::sectors_bytes(std::vector<u32>(64, 0))).get());
    server.load(*level, reader_of(vfx::portals_bytes(2, list)));
    for (u32 i = 0; i < server.portal_count(); ++i) {
        r_portal& door = server.portal(i);
        const _vec3<float> c = door.sphere.c, n = door.plane.n;
        door.front = &server.sectors()[room_of(c.x + n.x, c.z + n.z)];
        door.back = &server.sectors()[room_of(c.x - n.x, c.z - n.z)];
        door.commit();
    }
}

const _vector eye = {2, 1.5f, 2, 1};

_matrix view_projection()
{
    const float s = 0.70710678f;
    const _matrix world = {{s, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, s, 0}, eye};
    return urender::mul(urender::inverse(world), urender::perspective(90.0f, 1.0f, 0.1f, 200.0f));
}

// The doors of each room, listed once before the timing.
std::vector<std::vector<u32>> doors_by_room()
{
    urender::sector_server& server = rimpl.sectors();
    std::vector<std::vector<u32>> rooms(size_t(grid) * grid);
    const r_sector* first = &server.sectors()[0];
    for (u32 i = 0; i < server.portal_count(); ++i) {
        const r_portal& door = server.portal(i);
        rooms[size_t(door.front - first)].push_back(i);
        rooms[size_t(door.back - first)].push_back(i);
    }
    return rooms;
}

// A breadth-first walk over the rooms from room 0 through the doors that
// the view leaves some of.
size_t clip_reached_doors(const frustum& view, const std::vector<std::vector<u32>>& rooms)
{
    urender::sector_server& server = rimpl.sectors();
    const r_sector* first = &server.sectors()[0];
    bool reached[grid * grid] = {true};
    u32 queue[grid * grid] = {0};
    u32 head = 0, tail = 1;
    size_t left = 0;
    while (head < tail) {
        const u32 at = queue[head++];
        for (u32 i : rooms[at]) {
            const r_portal& door = server.portal(i);
            const u32 other = u32((door.front - first) == s32(at) ? door.back - first : door.front - first);
            if (reached[other])
                continue;
            frustum_base::polygon poly, scratch;
            for (const _vector& p : door.points)
                (void)poly.push_back(p);
            if (const frustum_base::polygon* clipped = view.clip_poly(poly, scratch, 3)) {
                left += clipped->size();
                reached[other] = true;
                queue[tail++] = other;
            }
        }
    }
    return left;
}

void walk_vs_clip_loop(benchmark::State& state)
{
    load_grid();
    const _matrix vp = view_projection();
    frustum view;
    view.do_construct_from_matrix44(vp, 0x1F);
    view._finalize();
    const r_sector* start = rimpl.sectors().sector(0);
    const std::vector<std::vector<u32>> rooms = doors_by_room();
    bench::paired_times times;
    u32 frustums = 0;
    for (auto _ : state) {
        u16 hint = 64;
        auto context = std::make_unique<gather_context>(hint, gather_context::kind_main, start, &view, vp, eye,
                                                        gather_context::flag_sectors | gather_context::flag_primary, 0,
                                                        gather_context::completion_hook{});
        // The gathering of a primary view runs where its owner calls it: the
        // walk, and the sector geometry (none here) through its frustums.
        const double work = bench::thread_time([&] { context->gather(); });
        frustums = context->portal_frustum_count();
        size_t left = 0;
        const double reference = bench::thread_time([&] { left = clip_reached_doors(view, rooms); });
        benchmark::DoNotOptimize(left);
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["frustums"] = frustums;
    // The server's storage comes from the renderer's pool, which ends before
    // the renderer at exit.
    rimpl.sectors().unload();
}

} // namespace

BENCHMARK(walk_vs_clip_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
