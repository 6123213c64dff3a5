// One HUD frame of six registered hud items: the frame step (inertia, turn
// lag, each item's pose and world transform) and the serial copy with each
// item's render state refilled, against a plain loop doing the same matrix
// products, normalisations and copies on plain arrays, in the same run.
// The counter "ratio" is the ratio of the least processor times; the aim
// is 1.3 or less. And one step of a burning lighter's wick (the motion and
// way leans, the smoothing, one 4x4 inverse for the screen limit, the
// re-aim and two flame frames, the light's place) against a plain loop
// doing the same vector and trigonometric work; aim 1.5.
//
// And the map's page: the view model's draw of eight objective texts too
// long for the page at any scale, so that every frame lays them out in all
// ten passes (scale 1 down to 0.55) and draws them at the last (the copy
// taken under the texts' lock, the locale look-ups, the 2D transform onto
// the page, the font's queue and its render on a device that records),
// against a plain loop making the same get_subt_units calls, the same
// font sizes and outi calls and the same render; aim 1.3. The counter
// "passes" is the plain loop's count of layout passes (10).

#include <benchmark/benchmark.h>

#include <cmath>

#include <string>
#include <vector>

#include "../tests/uRender/backend/device/device_double.h"
#include "core/math/matrix4.h"
#include "game/hud/items/chud_item_registry.h"
#include "game/items/left_hand/lighters_wick.h"
#include "game/items/map/map_texts.h"
#include "game/items/player_map_hud_item.h"
#include "graphics/font_writer.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "uRender/lights/light.h"
#include "bench_fonts.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr u32 item_count = 6;

// A hud item drawing two entries of its own, as a weapon with its flame
// does.
class drawn_item final : public chud_item {
public:
    drawn_item() : chud_item(gtl::intrusive_ptr<urender::model>()) {}
    void hud_render(hud_renderstate& state) override
    {
        const matrix_43T at = matrix4::to_43T(transform);
        (void)state.add_extra(nullptr, at);
        (void)state.add_extra(nullptr, at);
    }
};

using vec3 = _vec3<float>;

vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot3(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross3(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 unit(const vec3& v)
{
    const float l = std::sqrt(dot3(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// The same frame on plain arrays: the inertia step, the products, the
// world rows and the two copies an item's draw takes.
struct plain_frame {
    _matrix offsets[item_count];
    _matrix poses[item_count];
    _matrix world[item_count];
    matrix_43T drawn[item_count][2];
    vec3 inertia{0, 0, 1};

    void run(const hud_camera& camera, const _matrix& view)
    {
        const vec3 delta = sub(camera.direction, inertia);
        const float a = std::min(camera.dt, 0.045f) * 8.0f * std::pow(camera.fov_ratio, 10.0f);
        inertia = {inertia.x + delta.x * a, inertia.y + delta.y * a, inertia.z + delta.z * a};
        _matrix base = m4f_identity;
        base.c = {-delta.x * 0.1f, -delta.y * 0.1f, -delta.z * 0.1f, 1};
        for (u32 i = 0; i < item_count; ++i) {
            poses[i] = matrix4::mul(offsets[i], base);
            const vec3 d = unit(transform_direction(vec3{poses[i].k.x, poses[i].k.y, poses[i].k.z}, view));
            const vec3 u = transform_direction(vec3{poses[i].j.x, poses[i].j.y, poses[i].j.z}, view);
            const vec3 r = unit(cross3(u, d));
            const vec3 up = cross3(d, r);
            world[i].i = {r.x, r.y, r.z, 0};
            world[i].j = {up.x, up.y, up.z, 0};
            world[i].k = {d.x, d.y, d.z, 0};
            world[i].c = transform4(poses[i].c, view);
        }
        for (u32 i = 0; i < item_count; ++i)
            drawn[i][0] = drawn[i][1] = matrix4::to_43T(world[i]);
    }
};

hud_camera frame_camera(int frame)
{
    const float yaw = 0.02f * float(frame % 100);
    hud_camera camera;
    camera.direction = {std::sin(yaw), 0, std::cos(yaw)};
    camera.right = {std::cos(yaw), 0, -std::sin(yaw)};
    camera.position = {0.01f * float(frame % 50), 1.7f, 0};
    camera.dt = 1.0f / 30;
    return camera;
}

void hud_items_frame(benchmark::State& state)
{
    chud_item_registry registry;
    gtl::intrusive_ptr<drawn_item> items[item_count];
    plain_frame plain;
    for (u32 i = 0; i < item_count; ++i) {
        items[i] = new drawn_item;
        items[i]->active = true;
        items[i]->hud_offset.c = {0.1f * float(i), -0.2f, 0.3f, 1};
        plain.offsets[i] = items[i]->hud_offset;
        registry.add_item(items[i].get());
    }
    _matrix view;
    make_hud_view_proj(view);
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state) {
        const hud_camera camera = frame_camera(frame++);
        const double ours = bench::thread_time([&] {
            registry.frame_step(camera);
            registry.serial_copy(true);
        });
        const double theirs = bench::thread_time([&] { plain.run(camera, view); });
        benchmark::DoNotOptimize(plain.drawn);
        benchmark::DoNotOptimize(items[0]->render_state.transforms[0]);
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(hud_items_frame)->Unit(benchmark::kMicrosecond);

class bench_wick final : public lighters_wick {
public:
    urender::model* lighter_model() const override { return nullptr; }
    _matrix lighter_transform() const override { return m4f_identity; }
};

_vector v4(float x, float y, float z, float w) { return {x, y, z, w}; }

// The wick's step on plain floats.
struct plain_wick {
    _vector last{0, 0, 0, 1}, dir{0, 1, 0, 0};
    _matrix frames[2];
    _vector light_at{0, 0, 0, 1};

    static _matrix frame_of(const _vector& v, const _vector& at)
    {
        const double h = std::atan2(double(v.x), double(v.z));
        const double q = std::atan2(-double(v.y), std::sqrt(double(v.x) * v.x + double(v.z) * v.z));
        const float sh = std::sin(float(h)), ch = std::cos(float(h)), sq = std::sin(float(q)), cq = std::cos(float(q));
        return {v4(ch, 0, -sh, 0), v4(sh * cq, -sq, ch * cq, 0), v4(-sh * sq, -cq, -ch * sq, 0), at};
    }
    void run(const lighters_wick::step_input& in, const lighters_wick::static_params& p, const _vector& way)
    {
        const float dx = last.x - in.flame.x, dz = last.z - in.flame.z, d = std::sqrt(dx * dx + dz * dz);
        const float s = std::min(d / (in.dt + 0.00001f), p.wick_dev_max_move) / p.wick_dev_max_move;
        const float t = std::tan(s * p.wick_dev_move_angle);
        const _vector move = v4(d > 0 ? t * dx / d : 0, 1, d > 0 ? t * dz / d : 0, 0);
        const float wl = std::sqrt(way.x * way.x + way.z * way.z), tw = std::tan(p.wick_dev_way_angle);
        const _vector lean = v4(tw * way.x / wl, 1, tw * way.z / wl, 0);
        _vector mean = v4((lean.x + move.x) * 0.5f, (lean.y + move.y) * 0.5f, (lean.z + move.z) * 0.5f, 0);
        const float ml = std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z);
        mean = v4(mean.x / ml, mean.y / ml, mean.z / ml, 0);
        const float k = std::min(10 * in.dt, 1.0f);
        _vector smooth = v4(dir.x + k * (mean.x - dir.x), dir.y + k * (mean.y - dir.y), dir.z + k * (mean.z - dir.z), 0);
        const _matrix inv = matrix4::inverse({in.right, in.up, in.forward, in.flame});
        const _vector local = v4(smooth.x * inv.i.x + smooth.y * inv.j.x + smooth.z * inv.k.x,
                                 smooth.x * inv.i.y + smooth.y * inv.j.y + smooth.z * inv.k.y,
                                 smooth.x * inv.i.z + smooth.y * inv.j.z + smooth.z * inv.k.z, 0);
        const _matrix aimed = frame_of(local, in.flame);
        const float q = std::min(float(std::atan2(-double(local.y), std::sqrt(double(local.x) * local.x + double(local.z) * local.z))), -0.2617994f);
        const float h = std::atan2(aimed.j.x, aimed.j.z);
        const float x = std::sin(h) * std::cos(q), y = -std::sin(q), z = std::cos(h) * std::cos(q);
        dir = v4(in.right.x * x + in.up.x * y + in.forward.x * z, in.right.y * x + in.up.y * y + in.forward.y * z,
                 in.right.z * x + in.up.z * y + in.forward.z * z, 0);
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = v4(dir.x / l, dir.y / l, dir.z / l, 0);
        frames[0] = frame_of(dir, in.flame);
        frames[1] = frame_of(mean, in.flame);
        last = in.flame;
        light_at = v4(in.flame.x + in.right.x * 0.1f, in.flame.y + in.up.y * 0.1f, in.flame.z, 1);
    }
};

lighters_wick::step_input wick_input(int frame)
{
    const float yaw = 0.02f * float(frame % 100);
    return {v4(std::cos(yaw), 0, -std::sin(yaw), 0), v4(0, 1, 0, 0), v4(std::sin(yaw), 0, std::cos(yaw), 0),
            v4(0.05f * float(frame % 40), 1.5f, 0.02f * float(frame % 30), 1), 1.0f / 30};
}

void wick_step(benchmark::State& state)
{
    lighters_wick::static_params record;
    record.wick_dev_way_angle = 0.5f;
    record.wick_dev_move_angle = 0.6f;
    record.wick_dev_max_move = 2;
    record.wick_light_offset = {0.1f, 0.1f, 0};
    bench_wick wick;
    wick.current_params(record);
    wick.light = new urender::light;
    wick.light->data.flags |= urender::light_flags::enabled;
    wick.way_valid = true;
    wick.way_dir = v4(1, 0, 2, 0);
    plain_wick plain;
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state) {
        const lighters_wick::step_input in = wick_input(frame++);
        const double ours = bench::thread_time([&] { wick.steer(in); });
        const double theirs = bench::thread_time([&] { plain.run(in, record, wick.way_dir); });
        benchmark::DoNotOptimize(plain.frames);
        benchmark::DoNotOptimize(wick.wick_xform);
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(wick_step);

// ---- the map's page ----------------------------------------------------------------------------

constexpr u32 page_text_count = 8;
constexpr u32 page_passes = 10;
constexpr u32 page_black = 0xFF000000;

// A renderer whose fonts are the library's (the subtitle manager takes
// them at its start).
class font_server final : public urender::server {
public:
    explicit font_server(urender::font_library& fonts) : m_fonts(fonts) {}
    gtl::intrusive_ptr<urender::font> create_font(const str_shared& name) override { return m_fonts.create_font(name); }

private:
    urender::font_library& m_fonts;
};

// The demo map's sizes.
player_map_hud_item::static_params page_record()
{
    player_map_hud_item::static_params r;
    r.header_font_size = 64;
    r.header_offset = 16;
    r.task_font_size = 48;
    r.task_offset = 8;
    r.line_spacing = 2;
    return r;
}

// Eight texts (keys the string table lacks: each draws as it stands), a
// heading first, each of some fifty words.
std::vector<std::string> page_strings()
{
    std::vector<std::string> out;
    for (u32 i = 0; i < page_text_count; ++i) {
        std::string text = "objective " + std::to_string(i);
        for (u32 word = 0; word < 50; ++word)
            text += word % 3 == 0 ? " crates" : word % 3 == 1 ? " by the" : " far wall";
        out.push_back(text);
    }
    return out;
}

u8 page_type(u32 i) { return i == 0 ? 1 : 0; }

struct plain_text {
    str_shared string;
    u8 type = 0;
    subtitle_manager::text_units units;
    u32 lines = 0;
};

float plain_size(const plain_text& t, const player_map_hud_item::static_params& r, float scale)
{
    return float(t.type == 1 ? r.header_font_size : r.task_font_size) * scale / 768.0f;
}

// The same layout passes and draw in a plain loop over plain records; the
// passes it took.
u32 plain_page(urender::font& font, std::vector<plain_text>& texts, const player_map_hud_item::static_params& r,
               const _matrix& onto_page)
{
    font.set_h_alignment(urender::h_alignment(0));
    font.set_v_alignment(urender::v_alignment(0));
    float scale = 1.0f;
    u32 passes = 0;
    while (passes < page_passes) {
        ++passes;
        float y = 0.1f;
        for (u32 i = 0; i < texts.size(); ++i) {
            plain_text& t = texts[i];
            const float size = plain_size(t, r, scale);
            font.set_sizei(size, false);
            font.set_color(page_black);
            if (i != 0)
                y += float(t.type == 1 ? r.header_offset : r.task_offset) / 768.0f;
            (void)subtitle_manager::get_subt_units(t.string, &font, {-1.0f, y - 1.0f, 2.0f, 2.0f},
                                                   float(r.line_spacing), t.units, 0, &t.lines);
            y += size * 2.0f * float(t.lines);
        }
        if (y < 1.7f)
            break;
        scale -= 0.05f;
        if (!(scale > 0.5f))
            break;
    }
    for (const plain_text& t : texts) {
        font.set_sizei(plain_size(t, r, scale), false);
        font.set_color(page_black);
        for (const subtitle_manager::text_unit& unit : t.units)
            if (unit.text.size() != 0)
                (unit.font ? unit.font : &font)->outi(unit.x, unit.y, "%s", unit.text.c_str());
    }
    g_render->switch_to_2d(&onto_page);
    font.render(urender::font::rendermode(1), 0);
    g_render->switch_to_2d(nullptr);
    return passes;
}

void map_page_texts(benchmark::State& state)
{
    static int native = 0;
    engine.window().initialize(1024, 768, true, &native, &native);
    urender::font_library library;
    bench::load_fonts(library, vfx::demo_fonts());
    test_backend::recorder_on_double on;
    font_server fonts(library);
    urender::server* const engine_render = g_render;
    g_render = &fonts;
    subtitle_manager::create();
    {
        const player_map_hud_item::static_params record = page_record();
        player_map_hud_item view(gtl::intrusive_ptr<urender::model>{});
        view.params = &record;
        view.page1.c = {0.14f, 0, 0, 1};
        map_texts written;
        std::vector<plain_text> plain;
        const std::vector<std::string> strings = page_strings();
        for (u32 i = 0; i < page_text_count; ++i) {
            (void)written.add(str_shared(strings[i].c_str()), page_type(i), u8(i));
            plain_text t;
            t.string = str_shared(strings[i].c_str());
            t.type = page_type(i);
            plain.push_back(t);
        }
        view.update_wms(written);
        urender::font* font = subtitle_manager::font(subtitle_manager::font_regular);
        const _matrix onto_page = m4f_identity;
        const engine_camera& camera = engine.camera();
        bench::paired_times times;
        u32 passes = 0;
        for (auto _ : state) {
            const double ours = bench::thread_time([&] {
                view.render_wms(camera);
                backend_mt.kickoff(false);
            });
            on.device.clear();
            backend_mt.vb_restart();
            const double peer = bench::thread_time([&] {
                passes = plain_page(*font, plain, record, onto_page);
                backend_mt.kickoff(false);
            });
            on.device.clear();
            backend_mt.vb_restart();
            times.add(ours, peer);
        }
        state.counters["ratio"] = times.ratio();
        state.counters["passes"] = passes;
    }
    subtitle_manager::destroy();
    g_render = engine_render;
    library.release_all();
}

BENCHMARK(map_page_texts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
