// Dynamic ambient occlusion: the per-draw update of an object's occlusion
// word (renderable.h holds its fields), the light server's queue of four
// requests a frame and the ray computation its jobs run.

#include <algorithm>
#include <cmath>
#include <limits>

#include "uRender/front/render_owner.h"
#include "uRender/front/renderable.h"
#include "uRender/front/world_queries.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_local.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

float r_dao_smooth = 1.0f;
s32 r_dao_enable = 1;

namespace {

uconsole::cmd_float s_dao_smooth("r_dao_smooth", uconsole::command::flag_enabled, &r_dao_smooth, 0.01f, 10);
uconsole::cmd_integer s_dao_enable("r_dao_enable", uconsole::command::flag_enabled, &r_dao_enable, 0, 1);

// The upper hemisphere's directions of the computation.
constexpr float hdir[26][3] = {
    {0, 1, 0},                   {0.52573f, 0.85065f, 0},      {0.16246f, 0.85065f, 0.5f},
    {-0.42533f, 0.85065f, 0.30902f}, {-0.42533f, 0.85065f, -0.30902f}, {0.16246f, 0.85065f, -0.5f},
    {0.89443f, 0.44721f, 0},     {0.27639f, 0.44721f, 0.85065f}, {-0.72361f, 0.44721f, 0.52573f},
    {-0.72361f, 0.44721f, -0.52573f}, {0.27639f, 0.44721f, -0.85065f}, {0.68819f, 0.52573f, 0.5f},
    {-0.26287f, 0.52573f, 0.80902f}, {-0.85065f, 0.52573f, 0},  {-0.26287f, 0.52573f, -0.80902f},
    {0.68819f, 0.52573f, -0.5f}, {0.95106f, 0, 0.30902f},      {0.58779f, 0, 0.80902f},
    {0, 0, 1},                   {-0.58779f, 0, 0.80902f},     {-0.95106f, 0, 0.30902f},
    {-0.95106f, 0, -0.30902f},   {-0.58779f, 0, -0.80902f},    {0, 0, -1},
    {0.58779f, 0, -0.80902f},    {0.95106f, 0, -0.30902f},
};
constexpr float ray_length = 100;
constexpr u32 ray_options = 0x60000;
constexpr u32 ray_query_flags = 2;
// pi / 65536: one blink lasts 1,024 ms.
constexpr float blink_rate = 4.7937632e-5f;

u64 field(u64 word, u64 bits, u32 shift) { return (word & bits) >> shift; }
u64 with_field(u64 word, u64 bits, u32 shift, u64 value) { return (word & ~bits) | ((value << shift) & bits); }

// A value of 0..1 as 0..65535, truncated and saturated.
u64 dao_fixed(float value)
{
    if (!(value > 0))
        return 0;
    return value >= 1 ? 0xFFFF : u64(value * 65535.0f);
}

// The next value in use on the way from `current` to `target` (both
// 0..65535) for the blend `value` (0..1). Truncated, a rising value would
// stop short of its target as soon as a step falls under one unit; rounded
// toward the target every step moves, and none passes it.
u64 dao_approach(u64 target, u64 current, float value)
{
    const float scaled = (value > 0 ? std::fmin(value, 1.0f) : 0.0f) * 65535.0f;
    if (target > current)
        return std::min(u64(std::ceil(scaled)), target);
    return std::max(u64(scaled), target);
}

// Where the object was drawn: its first transform as the last commit left
// it (the row-major 4x3's last column). The game's update workers move the
// owner's own transform while the frame draws and these jobs run, so
// neither reads it. False while the state holds no transform yet.
bool drawn_position(const renderable& object, _vec3<float>& at)
{
    const renderable::renderstate* state = object.render_state();
    if (!state || state->current[0].m[0][0] == std::numeric_limits<float>::max())
        return false;
    const float (&m)[3][4] = state->current[0].m;
    at = {m[0][3], m[1][3], m[2][3]};
    return true;
}

// Whether the object at `at` blinks now: marked, and near enough to the
// camera.
bool blinking(u64 word, const irender_owner* object, const _vec3<float>& at)
{
    if (!(word & renderable::dao_blink) || !object)
        return false;
    // The draw's jobs run beside the game half: the published view.
    const _vector& eye = engine.frame_view().position;
    const float reach = object->dao_blink_distance();
    const _vec3<float> d = lights_local::sub(at, {eye.x, eye.y, eye.z});
    return lights_local::dot(d, d) <= reach * reach;
}

u64 blink_step(u64 word, u32 stamp)
{
    const u64 phase = (field(word, renderable::dao_target_bits, renderable::dao_target_shift) +
                       64 * u64(engine.timing().delta_ms())) & 0xFFFF;
    const u64 current = u64(std::max(0.0f, std::sin(float(phase) * blink_rate)) * 65535.0f);
    word = with_field(word, renderable::dao_current_bits, renderable::dao_current_shift, current);
    word = with_field(word, renderable::dao_target_bits, renderable::dao_target_shift, phase);
    return (word & ~renderable::dao_stamp_bits) | stamp | renderable::dao_request;
}

u64 smooth_step(u64 word, u32 stamp)
{
    const float k = std::clamp(engine.timing().delta() * r_dao_smooth, 1e-7f, 1.0f);
    const u64 target = field(word, renderable::dao_target_bits, renderable::dao_target_shift);
    const u64 current = field(word, renderable::dao_current_bits, renderable::dao_current_shift);
    u64 value = dao_approach(target, current, (float(target) * k + float(current) * (1 - k)) / 65535.0f);
    if (!(word & renderable::dao_ready)) {
        value = target;
        word |= renderable::dao_ready;
    }
    word = with_field(word, renderable::dao_current_bits, renderable::dao_current_shift, value);
    return (word & ~renderable::dao_stamp_bits) | stamp;
}

} // namespace

_vector dao_sample(renderable& owner)
{
    if (light_server* server = light_server::instance())
        server->dao_update(&owner);
    return owner.ambient_sample();
}

void light_server::dao_update(renderable* object)
{
    const u32 stamp = engine.frame() & 0xFF;
    if ((object->render_word0.load(std::memory_order_acquire) & renderable::dao_stamp_bits) == stamp)
        return;
    irender_owner* owner = object->dcast_render_owner();
    _vec3<float> at;
    if (!drawn_position(*object, at))
        return;
    bool blinked = false;
    const u64 before = object->change_word0([&](u64 word) {
        blinked = blinking(word, owner, at);
        return blinked ? blink_step(word, stamp) : smooth_step(word, stamp);
    });
    if (!blinked && (!(before & renderable::dao_ready) || (before & renderable::dao_request)))
        dao_put(gtl::weak_ptr<uobject>::of_base(gtl::weak_ptr<irender_owner>(owner)), at);
}

void light_server::dao_put(const gtl::weak_ptr<uobject>& object, const _vec3<float>& at)
{
    if (m_dao_count >= dao_slots)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_dao_lock);
    m_dao_at[m_dao_count] = at;
    m_dao_queue[m_dao_count++] = object;
}

void light_server::dao_update_queue()
{
    const u32 count = std::min(m_dao_count, dao_jobs);
    for (u32 i = 0; i < count; ++i) {
        bool queued = false;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_dao_lock);
            queued = m_dao_queue[i].has_part();
        }
        if (queued) {
            m_dao_pending.fetch_add(1, std::memory_order_relaxed);
            engine.pool().add(threading::taskpool::job::bind<&dao_job::run>(&m_dao_jobs[i]));
        }
    }
}

void light_server::dao_cancel()
{
    threading::taskpool& pool = engine.pool();
    for (dao_job& job : m_dao_jobs)
        m_dao_pending.fetch_sub(pool.blank(threading::taskpool::job::bind<&dao_job::run>(&job)),
                                std::memory_order_relaxed);
    while (m_dao_pending.load(std::memory_order_acquire) != 0)
        pool.help();
}

void light_server::dao_mt(u32 slot)
{
    // Only a live object: one whose last reference went while the request
    // waited may be in its destructor on another thread.
    owner_hold held;
    _vec3<float> at;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_dao_lock);
        held.hold(render_owner_of(m_dao_queue[slot & 3]));
        at = m_dao_at[slot & 3];
    }
    if (held)
        dao_calculate(held->owner_renderable(), at);
}

void light_server::dao_calculate(renderable* object, const _vec3<float>& at)
{
    if (!object || !r_dao_enable)
        return;
    constexpr u64 wanted = renderable::dao_dynamic | renderable::dao_request;
    bool taken = false;
    object->change_word0([&](u64 word) {
        taken = (word & wanted) == wanted;
        return taken ? word & ~renderable::dao_request : word;
    });
    const owner_hold owner(taken ? object->dcast_render_owner() : nullptr);
    if (!owner)
        return;
    const auto skip = gtl::weak_ptr<uobject>::of_base(gtl::weak_ptr<irender_owner>(owner.get()));
    u32 free_rays = 0;
    for (const float (&d)[3] : hdir) {
        const _vec3<float> dir = lights_local::normalized({d[0], d[1], d[2]});
        if (!g_ray_blocked(at, dir, ray_length, ray_options, ray_query_flags, skip))
            ++free_rays;
    }
    const u64 target = dao_target_of(free_rays, m_dao_base);
    object->change_word0([&](u64 word) {
        return with_field(word, renderable::dao_target_bits, renderable::dao_target_shift, target);
    });
}

u64 light_server::dao_target_of(u32 free_rays, float base)
{
    return dao_fixed((0.5f * base + 0.5f * float(free_rays) / 26) * 1.75f);
}

} // namespace urender
