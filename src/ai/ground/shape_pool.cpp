/*
 * Builds kit shapes from sizes in metres and shares the octagons among their users by reference
 * count. The three builders convert through one clamping helper and list their corners in the same
 * turning direction. The pool builds an octagon only when no entry has the radius asked for. Each
 * use needs one matching release, since the last release destroys the shape; clearing destroys
 * what is left whatever its count, so pointers handed out earlier are dead afterwards.
 */
#include "ai/ground/shape_pool.h"

#include "ai/nav/nav_kit.h"

#include <algorithm>
#include <cmath>

namespace uai {

namespace {

s32 kit_units(float metres)
{
    // The cast drops the fraction towards zero before the clamp: 0.5 m gives 500, 10 m gives 8191.
    return std::clamp<s32>(s32(metres * 1000.0f), -8191, 8191);
}

} // namespace

nav::iShape* create_shape(nav::iPathEngine* kit, float r)
{
    const float s = sin45;
    const float points[16] = {r, 0, s * r, -s * r, 0, -r, -s * r, -s * r, -r, 0, -s * r, s * r, 0, r, s * r, s * r};
    s32 coords[16];
    for (int i = 0; i < 16; ++i)
        coords[i] = kit_units(points[i]);
    return kit->newShape(8, coords);
}

nav::iShape* create_shape_ex(nav::iPathEngine* kit, float r, u32 sides)
{
    std::vector<s32> coords(size_t(sides) * 2);
    for (u32 i = 0; i < sides; ++i) {
        // The negative angle goes round the same way as the octagon: with radius 1 and six sides
        // the second corner is (500, -866).
        const double angle = -2.0 * 3.14159265358979 * double(i) / double(sides);
        coords[i * 2] = kit_units(float(double(r) * std::cos(angle)));
        coords[i * 2 + 1] = kit_units(float(double(r) * std::sin(angle)));
    }
    return kit->newShape(sides, coords.data());
}

nav::iShape* create_shape_box(nav::iPathEngine* kit, float hx, float hz)
{
    const s32 coords[8] = {kit_units(-hx), kit_units(-hz), kit_units(-hx), kit_units(hz),
                           kit_units(hx),  kit_units(hz),  kit_units(hx),  kit_units(-hz)};
    return kit->newShape(4, coords);
}

nav::iShape* shape_pool::use(nav::iPathEngine* kit, float radius)
{
    for (entry& e : m_entries)
        if (std::fabs(e.radius - radius) < 0.00001f) {
            ++e.count;
            return e.shape;
        }
    nav::iShape* shape = create_shape(kit, radius);
    // A failed build is not pooled, so the next use tries again.
    if (shape)
        m_entries.push_back({shape, radius, 1});
    return shape;
}

void shape_pool::release(nav::iShape* shape)
{
    for (entry& e : m_entries)
        if (e.shape == shape) {
            if (--e.count == 0) {
                e.shape->destroy();
                e = m_entries.back();
                m_entries.pop_back();
            }
            // The loop must end here, because pop_back may have invalidated its iterators.
            return;
        }
}

void shape_pool::clear()
{
    for (entry& e : m_entries)
        e.shape->destroy();
    m_entries.clear();
}

u32 shape_pool::count_of(const nav::iShape* shape) const
{
    for (const entry& e : m_entries)
        if (e.shape == shape)
            return e.count;
    return 0;
}

} // namespace uai
