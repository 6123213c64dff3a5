#include "spatial/collectors.h"

#include <cmath>
#include <new>
#include <utility>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace {

constexpr const char* collector_tag = "collector";
constexpr float packed_weld = 0.001f;

bool within(const _vec3<float>& v, const float* p, float eps)
{
    return std::fabs(v.x - p[0]) < eps && std::fabs(v.y - p[1]) < eps && std::fabs(v.z - p[2]) < eps;
}

_vec3<float> point(const float* p)
{
    return {p[0], p[1], p[2]};
}

// Whether b holds a's three vertices, in any order, and a's data.
bool similar(const uspatial::triangle& a, const uspatial::triangle& b)
{
    if (a.data != b.data)
        return false;
    for (u32 k = 0; k < 3; ++k)
        if (b.v[0] != a.v[k] && b.v[1] != a.v[k] && b.v[2] != a.v[k])
            return false;
    for (u32 k = 0; k < 3; ++k)
        if (a.v[0] != b.v[k] && a.v[1] != b.v[k] && a.v[2] != b.v[k])
            return false;
    return true;
}

bool has_edge(const uspatial::triangle& t, u32 a, u32 b)
{
    for (u32 k = 0; k < 3; ++k) {
        const u32 p = t.v[k], q = t.v[(k + 1) % 3];
        if ((p == a && q == b) || (p == b && q == a))
            return true;
    }
    return false;
}

// The arrays grow by exactly the need past two thirds of their 16-bit
// limit; a collector that gets there takes the rest at once instead of
// copying its array on every face.
template <class List>
void reserve_near_the_limit(List& list, u32 more)
{
    constexpr u32 limit = List::count_limit;
    if (list.size() + more > list.capacity() && list.size() + more > limit / 3 * 2)
        (void)list.reserve(limit);
}

template <class T, class... Args>
T* heap_new(Args&&... args)
{
    void* block = memory().main_realloc(nullptr, sizeof(T), 8, collector_tag, true);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void heap_delete(T*& object)
{
    T* doomed = std::exchange(object, nullptr);
    if (!doomed)
        return;
    doomed->~T();
    memory().main_realloc(doomed, 0, 8, collector_tag);
}

} // namespace

// ---- collector_normal ----------------------------------------------------------

u32 collector_normal::find_vertex(const float* p, float eps) const
{
    // No vertex differs by less than a tolerance of 0 (or less, or NaN).
    if (!(eps > 0))
        return none;
    for (u32 i = 0; i < m_verts.size(); ++i)
        if (within(m_verts[i], p, eps))
            return i;
    return none;
}

// Finds every corner's vertex first, so that a face that does not fit is
// refused whole, before any vertex is added for it. Should the heap refuse,
// the vertices already added stay unused.
bool collector_normal::add_welded(const float* const corners[3], u32 data, float eps)
{
    u32 index[3];
    u32 missing = 0;
    for (u32 k = 0; k < 3; ++k) {
        index[k] = find_vertex(corners[k], eps);
        missing += index[k] == none ? 1 : 0;
    }
    bool fits = m_verts.size() + missing <= decltype(m_verts)::count_limit &&
                m_tris.size() < decltype(m_tris)::count_limit;
    reserve_near_the_limit(m_verts, missing);
    reserve_near_the_limit(m_tris, 1);
    for (u32 k = 0; fits && k < 3; ++k) {
        if (index[k] != none)
            continue;
        // Welding the face's own corners to each other is allowed.
        index[k] = find_vertex(corners[k], eps);
        if (index[k] == none) {
            index[k] = m_verts.size();
            fits = m_verts.push_back(point(corners[k]));
        }
    }
    if (fits && m_tris.push_back({{index[0], index[1], index[2]}, data}))
        return true;
    rlog("! collector: full at %u vertices and %u triangles, a face is dropped", m_verts.size(), m_tris.size());
    return false;
}

void collector_normal::add_face(const float* a, const float* b, const float* c, u16 da, u16 db)
{
    add_face_d(a, b, c, triangle_data(da, db));
}

void collector_normal::add_face_d(const float* a, const float* b, const float* c, u32 data)
{
    const float* const corners[3] = {a, b, c};
    // A tolerance of 0 never welds.
    add_welded(corners, data, 0.0f);
}

void collector_normal::add_face_packed(const float* a, const float* b, const float* c, u16 da, u16 db, float eps)
{
    add_face_packed_d(a, b, c, triangle_data(da, db), eps);
}

void collector_normal::add_face_packed_d(const float* a, const float* b, const float* c, u32 data, float eps)
{
    const float* const corners[3] = {a, b, c};
    add_welded(corners, data, eps);
}

void collector_normal::remove_duplicate_t()
{
    for (u32 i = 0; i < m_tris.size(); ++i) {
        for (u32 j = i + 1; j < m_tris.size();) {
            if (similar(m_tris[i], m_tris[j]))
                m_tris.erase_fast(j);
            else
                ++j;
        }
    }
}

void collector_normal::calculate_adjacency(u32* out, unsigned long count) const
{
    for (unsigned long i = 0; i < count; ++i)
        out[i] = none;
    for (u32 i = 0; i < m_tris.size(); ++i) {
        const uspatial::triangle& t = m_tris[i];
        for (u32 k = 0; k < 3; ++k) {
            const unsigned long slot = 3ul * i + k;
            if (slot >= count)
                return;
            for (u32 j = 0; j < m_tris.size(); ++j)
                if (j != i && has_edge(m_tris[j], t.v[k], t.v[(k + 1) % 3]))
                    out[slot] = j;
        }
    }
}

void collector_normal::clear()
{
    m_verts.release();
    m_tris.release();
}

collector_normal* collector_create()
{
    return heap_new<collector_normal>();
}

void collector_destroy(collector_normal*& collector)
{
    heap_delete(collector);
}

// ---- collector_packed ----------------------------------------------------------

collector_packed::collector_packed(const _aabb3& box, int vertex_reserve, int triangle_reserve)
    : m_min{box.min.x, box.min.y, box.min.z},
      m_size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z},
      m_step{std::fmin(packed_weld, m_size.x / 64), std::fmin(packed_weld, m_size.y / 32),
             std::fmin(packed_weld, m_size.z / 64)}
{
    if (vertex_reserve > 0)
        (void)m_verts.reserve(u32(vertex_reserve));
    if (triangle_reserve > 0)
        (void)m_tris.reserve(u32(triangle_reserve));
    const u32 per_bucket = vertex_reserve > 0 ? u32(vertex_reserve) / 37026 : 0;
    if (per_bucket)
        for (bucket& b : m_buckets)
            (void)b.reserve(per_bucket);
}

namespace {

// The cell of a coordinate along one axis of `cells` cells past the first:
// below the box, on an axis of size 0 or not finite, cell 0; beyond the
// top, the last cell.
u32 cell_on_axis(float coordinate, float min, float size, u32 cells)
{
    const float f = (coordinate - min) / size * float(cells);
    if (!(f >= 0) || !std::isfinite(f))
        return 0;
    return f >= float(cells) ? cells : u32(f);
}

} // namespace

u32 collector_packed::cell_of(const float* p) const
{
    const u32 x = cell_on_axis(p[0], m_min.x, m_size.x, cells_x - 1);
    const u32 y = cell_on_axis(p[1], m_min.y, m_size.y, cells_y - 1);
    const u32 z = cell_on_axis(p[2], m_min.z, m_size.z, cells_z - 1);
    return (z * cells_y + y) * cells_x + x;
}

u32 collector_packed::pack(const float* corner)
{
    const u32 own = cell_of(corner);
    bucket& home = m_buckets[own];
    for (u32 i = 0; i < home.size(); ++i) {
        const u32 index = home[i];
        if (!within(m_verts[index], corner, packed_weld))
            continue;
        if (i > 0)
            std::swap(home[i], home[i - 1]);
        return index;
    }
    const u32 index = m_verts.size();
    if (!grown(m_verts.push_back(point(corner)), "collector vertices"))
        return none_index;
    if (!grown(home.push_back(index), "collector bucket")) {
        m_verts.pop_back();
        return none_index;
    }
    // Also filed in the cells a step above on x, y, z and every mix of
    // them, each cell once, so a later corner just across a cell boundary
    // above finds it.
    u32 filed[8] = {own};
    u32 filed_count = 1;
    for (u32 mix = 1; mix < 8; ++mix) {
        const float p[3] = {corner[0] + ((mix & 1) ? m_step.x : 0), corner[1] + ((mix & 2) ? m_step.y : 0),
                            corner[2] + ((mix & 4) ? m_step.z : 0)};
        const u32 cell = cell_of(p);
        bool known = false;
        for (u32 i = 0; i < filed_count; ++i)
            known = known || filed[i] == cell;
        if (known)
            continue;
        filed[filed_count++] = cell;
        (void)grown(m_buckets[cell].push_back(index), "collector bucket");
    }
    return index;
}

void collector_packed::add_triangle(u32 a, u32 b, u32 c, u32 data)
{
    if (a == none_index || b == none_index || c == none_index)
        return;
    (void)grown(m_tris.push_back({{a, b, c}, data}), "collector triangles");
}

void collector_packed::add_face(const float* a, const float* b, const float* c, u16 da, u16 db)
{
    add_face_d(a, b, c, triangle_data(da, db));
}

void collector_packed::add_face_d(const float* a, const float* b, const float* c, u32 data)
{
    const u32 ia = pack(a), ib = pack(b), ic = pack(c);
    add_triangle(ia, ib, ic, data);
}

void collector_packed::add_face_packed(u32 a, u32 b, u32 c, u16 da, u16 db)
{
    add_triangle(a, b, c, triangle_data(da, db));
}

void collector_packed::clear()
{
    m_verts.release();
    m_tris.release();
    for (bucket& b : m_buckets)
        b.release();
}

collector_packed* collector_p_create(const _aabb3& box, int vertex_reserve, int triangle_reserve)
{
    return heap_new<collector_packed>(box, vertex_reserve, triangle_reserve);
}

void collector_p_destroy(collector_packed*& collector)
{
    heap_delete(collector);
}
