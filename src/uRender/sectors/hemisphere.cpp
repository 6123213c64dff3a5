// The hemisphere tables: level 1 from the icosahedron's upper faces split
// once, level 2 and level 3 from level 1's edges.

#include "uRender/sectors/hemisphere.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace hemisphere {

namespace {

using vec = _vec3<float>;

constexpr float pi = 3.14159265358979f;

// Azimuth turns from +X toward +Z: elevation 0 and azimuth 90 give (0, 0, 1).
vec on_sphere(float elevation_degrees, float azimuth_degrees)
{
    const float e = elevation_degrees * pi / 180, a = azimuth_degrees * pi / 180;
    return {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
}

// The vector must not be zero, since its own length is the divisor.
vec scaled(const vec& v, float length)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * length / l, v.y * length / l, v.z * length / l};
}

struct mesh {
    std::vector<vec> vertices;
    std::vector<u16> indices;
};

// Adds the triangle wound toward the centre.
void add_inward(mesh& m, u16 a, u16 b, u16 c)
{
    const vec& p = m.vertices[a];
    const vec& q = m.vertices[b];
    const vec& r = m.vertices[c];
    const vec u = {q.x - p.x, q.y - p.y, q.z - p.z}, v = {r.x - p.x, r.y - p.y, r.z - p.z};
    const vec n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // The sum of the corners is three times the triangle's centroid, so its dot product with the
    // normal is positive when the normal points away from the origin. For (1,0,0), (0,1,0),
    // (0,0,1) the normal is (1,1,1) and the product 3, so the last two corners are swapped.
    // Callers may therefore pass corners in either order.
    const bool outward = n.x * (p.x + q.x + r.x) + n.y * (p.y + q.y + r.y) + n.z * (p.z + q.z + r.z) > 0;
    m.indices.insert(m.indices.end(), {a, outward ? c : b, outward ? b : c});
}

// Level 1: the top, ring A (58.28 degrees), ring B (31.72), ring C (the
// icosahedron's upper ring, 26.57) and ten points on the equator.
mesh level1()
{
    mesh m;
    // Ring A lies midway between the top at 90 degrees and ring C at 26.57, half their sum being
    // 58.285.
    const float a_elevation = 58.28f, b_elevation = 31.72f, c_elevation = 26.57f;
    m.vertices.push_back({0, 1, 0});
    for (u32 i = 0; i < 5; ++i)
        m.vertices.push_back(on_sphere(a_elevation, 72.0f * i));
    for (u32 i = 0; i < 5; ++i)
        m.vertices.push_back(on_sphere(b_elevation, 36.0f + 72.0f * i));
    for (u32 i = 0; i < 5; ++i)
        m.vertices.push_back(on_sphere(c_elevation, 72.0f * i));
    for (u32 i = 0; i < 10; ++i)
        m.vertices.push_back(on_sphere(0, 18.0f + 36.0f * i));
    // These give vertex indices and depend on the order of the pushes above: 0 is the top, then 1
    // to 5, 6 to 10, 11 to 15 and 16 to 25. The remainder closes each ring, so A(5) is vertex 1
    // again.
    auto A = [](u32 i) { return u16(1 + i % 5); };
    auto B = [](u32 i) { return u16(6 + i % 5); };
    auto C = [](u32 i) { return u16(11 + i % 5); };
    // The equator point at azimuth 18 + 36 i.
    auto E = [](u32 i) { return u16(16 + i % 10); };
    // Each turn fills a 72 degree wedge with 8 triangles: 5 x 8 x 3 gives the 120 indices.
    for (u32 i = 0; i < 5; ++i) {
        add_inward(m, 0, A(i), A(i + 1));
        add_inward(m, A(i), C(i), B(i));
        add_inward(m, A(i + 1), B(i), C(i + 1));
        add_inward(m, A(i), B(i), A(i + 1));
        add_inward(m, C(i), B(i), E(2 * i));
        add_inward(m, B(i), C(i + 1), E(2 * i + 1));
        add_inward(m, B(i), E(2 * i + 1), E(2 * i));
        add_inward(m, C(i + 1), E(2 * i + 1), E(2 * i + 2));
    }
    return m;
}

// Level 2: every edge of level 1 split at its middle, projected out.
mesh level2(const mesh& base)
{
    mesh m;
    // Level 1's vertices keep their numbers, so the base indices can be used here unchanged.
    m.vertices = base.vertices;
    std::map<std::pair<u16, u16>, u16> middles;
    auto middle = [&](u16 a, u16 b) {
        // The smaller index goes first, so both faces at an edge find the same middle point. Level
        // 1 has 65 edges, which makes 26 + 65 = 91 vertices.
        const std::pair<u16, u16> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        const auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const vec& p = m.vertices[a];
        const vec& q = m.vertices[b];
        // p and q refer into the vector that grows here; the new point is complete before
        // push_back can move the storage, and they are not read afterwards.
        m.vertices.push_back(scaled({p.x + q.x, p.y + q.y, p.z + q.z}, 1));
        return middles[key] = u16(m.vertices.size() - 1);
    };
    for (size_t t = 0; t < base.indices.size(); t += 3) {
        const u16 a = base.indices[t], b = base.indices[t + 1], c = base.indices[t + 2];
        const u16 ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the central one replace each face, so 40 faces become 160.
        add_inward(m, a, ab, ca);
        add_inward(m, ab, b, bc);
        add_inward(m, ca, bc, c);
        add_inward(m, ab, bc, ca);
    }
    return m;
}

// Level 3: level 1's vertices, two points on each edge and one inside each
// face, all at radius 0.5.
std::vector<vec> level3(const mesh& base)
{
    std::vector<vec> points;
    for (const vec& v : base.vertices)
        points.push_back(scaled(v, 0.5f));
    std::map<std::pair<u16, u16>, bool> done;
    for (size_t t = 0; t < base.indices.size(); t += 3)
        for (u32 e = 0; e < 3; ++e) {
            u16 a = base.indices[t + e], b = base.indices[t + (e + 1) % 3];
            if (a > b)
                std::swap(a, b);
            // emplace reports false for an edge already met from its other face, whose points
            // would otherwise be added twice. The total is 26 + 2 x 65 + 40 = 196.
            if (!done.emplace(std::make_pair(a, b), true).second)
                continue;
            const vec& p = base.vertices[a];
            const vec& q = base.vertices[b];
            for (float f : {1.0f / 3, 2.0f / 3})
                points.push_back(scaled({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f}, 0.5f));
        }
    for (size_t t = 0; t < base.indices.size(); t += 3) {
        const vec& p = base.vertices[base.indices[t]];
        const vec& q = base.vertices[base.indices[t + 1]];
        const vec& r = base.vertices[base.indices[t + 2]];
        // The sum needs no division by three, because scaled sets the length anyway.
        points.push_back(scaled({p.x + q.x + r.x, p.y + q.y + r.y, p.z + q.z + r.z}, 0.5f));
    }
    return points;
}

// Members are initialised in the order they are declared, so one must stay ahead of the two tables
// built from it.
struct tables {
    mesh one = level1();
    mesh two = level2(one);
    std::vector<vec> three = level3(one);
};

const tables& all()
{
    // Initialisation of a local static runs once even when several threads arrive together.
    static const tables made;
    return made;
}

} // namespace

u32 vertices(u32 level, const _vec3<float>*& out)
{
    const tables& t = all();
    const std::vector<vec>* table = level == 1 ? &t.one.vertices : level == 2 ? &t.two.vertices
                                  : level == 3 ? &t.three : nullptr;
    if (!table)
        return 0;
    out = table->data();
    return u32(table->size());
}

u32 indices(u32 level, const u16*& out)
{
    const tables& t = all();
    const std::vector<u16>* table = level == 1 ? &t.one.indices : level == 2 ? &t.two.indices : nullptr;
    if (!table)
        return 0;
    out = table->data();
    return u32(table->size());
}

} // namespace hemisphere
