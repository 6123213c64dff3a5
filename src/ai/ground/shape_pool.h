#pragma once
// The process's pool of agent shapes: every graph and every caller of
// use_shape shares one octagon per radius, counted; and the shapes the
// navigation service builds (octagons, regular n-gons, boxes) in the kit's
// integer millimetres, clamped to -8191..8191.
//
// Threads: the game thread, during level load and unload.

#include "core/types.h"

#include <vector>

namespace nav {
class iPathEngine;
class iShape;
} // namespace nav

namespace uai {

inline constexpr float sin45 = 0.70710677f;
inline constexpr float cos45 = 0.70710677f;

nav::iShape* create_shape(nav::iPathEngine* kit, float radius);
nav::iShape* create_shape_ex(nav::iPathEngine* kit, float radius, u32 sides);
nav::iShape* create_shape_box(nav::iPathEngine* kit, float half_x, float half_z);

class shape_pool {
public:
    struct entry {
        nav::iShape* shape;
        float radius;
        u32 count;
    };

    // The pooled octagon of that radius (within 0.00001 m), one more
    // reference; a new one with one reference when there is none.
    nav::iShape* use(nav::iPathEngine* kit, float radius);
    // One reference less; at none the shape is destroyed and the last entry
    // takes its place. A shape not in the pool is ignored.
    void release(nav::iShape* shape);
    // Destroys every shape left (the kit stops next) and empties the pool.
    void clear();
    // The references of the shape (0 when it is not pooled).
    u32 count_of(const nav::iShape* shape) const;
    u32 size() const { return u32(m_entries.size()); }

private:
    std::vector<entry> m_entries;
};

} // namespace uai
