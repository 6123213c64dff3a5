/*
 * Forwards named requests to a bound runner and follows one of them by name. A tracked request
 * stores its name and clears the three flags; the notifications raise them later, only while the
 * name still matches. Each request path wakes a bound runner first, which hands it the receivers
 * again, since stop() takes them away. Velocity, speed and yaw all build on the root movement at
 * 1.0 and leave zero in their output when it fails.
 */
#include "animation/player/scripted.h"

#include <cmath>

#include "animation/motion/motion.h"
#include "animation/player/animated.h"
#include "core/archive/u_archive.h"

namespace {

constexpr float shortest_length = 1e-7f;

} // namespace

void scripted::on_scripted(scripted_control* runner, uskeleton::skeleton* skeleton,
                           uskeleton::animated_callback* events, uskeleton::scripted_callback* signals)
{
    m_skeleton = skeleton;
    m_events = events;
    m_signals = signals;
    if (m_params)
        zero_param_values(*m_params, skeleton);
    if (runner) {
        m_runner = runner;
        runner->init_params(m_params);
    } else if (m_runner) {
        m_request = str_shared();
        set_flags(0);
        m_runner->init_callback(nullptr, nullptr);
        m_runner->stop();
        if (m_params)
            m_params->release();
        m_runner = nullptr;
    }
    m_request = str_shared();
    // Reached with and without a runner, so unbinding ends with flags of 1, unlike stop(), which
    // leaves them 0.
    set_flags(1);
}

void scripted::wake()
{
    m_runner->init_callback(m_events, m_signals);
    m_runner->start();
}

void scripted::start()
{
    if (m_runner)
        wake();
}

void scripted::stop()
{
    m_request = str_shared();
    set_flags(0);
    if (m_runner) {
        m_runner->init_callback(nullptr, nullptr);
        m_runner->stop();
    }
}

void scripted::tracked_callbacks(serializable_callback& begin0, serializable_callback& begin1,
                                 serializable_callback& end)
{
    begin0 = serializable_callback::bind<&scripted::on_request_begin0>(this, 0);
    begin1 = serializable_callback::bind<&scripted::on_request_begin1>(this, 0);
    end = serializable_callback::bind<&scripted::on_request_end>(this, 0);
}

int scripted::request(const str_shared& name, bool flag)
{
    serializable_callback begin0, begin1, end;
    tracked_callbacks(begin0, begin1, end);
    return request(name, begin0, begin1, end, flag, false);
}

int scripted::request(const str_shared& name, const serializable_callback& begin0,
                      const serializable_callback& begin1, const serializable_callback& end, bool a, bool b)
{
    if (m_runner)
        wake();
    // Name and flags are set before the runner is called: a notification raised inside that call
    // then finds its name, and its flag is not cleared afterwards.
    m_request = name;
    set_flags(0);
    if (m_runner && m_runner->request(name, 1.0f, begin0, begin1, end, a, b))
        return 1;
    // The refused name stays in m_request; the raised flags keep a caller that waits for the end
    // from waiting forever.
    set_flags(1);
    return 0;
}

int scripted::direct_request(const str_shared& name)
{
    if (!m_runner)
        return 0;
    wake();
    (void)m_runner->request(name, 1.0f, {}, {}, {}, false, false);
    return 1;
}

bool scripted::detached_request(const str_shared& name)
{
    if (!m_runner)
        return false;
    wake();
    return m_runner->detached_request(name);
}

void scripted::on_request_begin0(const str_shared& name)
{
    if (name == m_request)
        m_begin0 = 1;
}

void scripted::on_request_begin1(const str_shared& name)
{
    // Raises the first flag as well, so begin1 never shows without begin0 even if the first
    // notification did not come.
    if (name == m_request)
        m_begin0 = m_begin1 = 1;
}

void scripted::on_request_end(const str_shared& name)
{
    if (name == m_request)
        set_flags(1);
}

bool scripted::whole_movement(_vector& translation) const
{
    uskeleton::motion_key key;
    if (!m_runner || !m_runner->movement(key, 1.0f))
        return false;
    translation = key.position;
    return true;
}

int scripted::velocity(_vector& out) const
{
    out = {0, 0, 0, 0};
    float length = 0;
    _vector moved{};
    // The length is tested before the division below; a request shorter than shortest_length
    // counts as having no velocity.
    if (!m_runner || !m_runner->length(length) || length < shortest_length || !whole_movement(moved))
        return 0;
    // A movement of 3 along z over a length of 2 gives 1.5 along z.
    const float per_second = 1.0f / length;
    out = {moved.x * per_second, moved.y * per_second, moved.z * per_second, moved.w * per_second};
    return 1;
}

int scripted::speed(float& out) const
{
    out = 0;
    _vector v{};
    if (!velocity(v))
        return 0;
    out = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return 1;
}

int scripted::yaw(float& out) const
{
    out = 0;
    _vector t{};
    if (!whole_movement(t))
        return 0;
    // Movement without an x or z part still succeeds, with a yaw of 0. Otherwise (0, 1) in x, z
    // gives 0 and (1, 0) gives about 1.571.
    if (t.x != 0.0f || t.z != 0.0f)
        out = float(std::atan2(double(t.x), double(t.z)));
    return 1;
}

void scripted::load_active(u_archive& in, u16 version)
{
    (void)version;
    // Reads in the order save_active writes; change both together.
    m_request = in.r_str(0, "_request");
    // An empty name is no request.
    if (m_request.size() == 0)
        m_request = str_shared();
    m_begin0 = in.r_bool(0, "_request_begin0") ? 1 : 0;
    m_begin1 = in.r_bool(0, "_request_begin1") ? 1 : 0;
    m_end = in.r_bool(0, "_request_end") ? 1 : 0;
}

void scripted::save_active(u_archive& out) const
{
    out.w_str(0, "_request", "stringz", m_request);
    out.w_bool(0, "_request_begin0", "bool", m_begin0 != 0);
    out.w_bool(0, "_request_begin1", "bool", m_begin1 != 0);
    out.w_bool(0, "_request_end", "bool", m_end != 0);
}
