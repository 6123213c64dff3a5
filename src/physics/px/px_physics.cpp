// The physics object: Bullet's allocator, materials and meshes.

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <new>

#include "core/memory/u_memory.h"
#include "physics/px/px_local.h"

namespace px {
namespace {

constexpr const char* bullet_tag = "bullet";

// Serves Bullet's allocations from the program's main allocator: a realloc from null is a plain
// allocation, with the alignment Bullet asked for passed on.
void* bullet_alloc(size_t size, int alignment)
{
    return memory().main_realloc(nullptr, size, u32(alignment), bullet_tag);
}

// The counterpart of bullet_alloc: resizing to 0 gives the block back. The two are installed as a
// pair, since a block must return to the allocator it came from.
void bullet_free(void* pointer)
{
    memory().main_realloc(pointer, 0, 16, bullet_tag);
}

// Grows a box point by point, so each call costs a pass over the points; a count of 0 returns the
// box as default-constructed.
bounds3 bounds_of(const vec3* points, u32 count)
{
    bounds3 b;
    for (u32 i = 0; i < count; ++i)
        b.include(points[i]);
    return b;
}

} // namespace

physics::physics(const error_callback* errors) : m_errors(errors)
{
    // Bullet keeps these two functions in globals, so they serve the whole process, not just this
    // object. They must be in place before Bullet allocates anything that will be freed after the
    // switch.
    btAlignedAllocSetCustomAligned(bullet_alloc, bullet_free);
}

void physics::report(u32 code, const char* message, const char* file, int line) const
{
    // Without a callback the message is dropped, and the null returned by the create call is the
    // only sign of failure.
    if (m_errors)
        m_errors->report_error(code, message, file, line);
}

physics::~physics()
{
    // Only materials still listed are deleted here; a released one has already left the list, so
    // none is deleted twice.
    for (u32 i = 0; i < m_material_count; ++i)
        delete m_materials[i];
    memory().main_realloc(m_materials, 0, alignof(material*), "px list");
}

scene* physics::create_scene(const scene_desc& desc)
{
    return new scene(*this, desc);
}

rigid_static* physics::create_rigid_static(const transform& pose)
{
    return new rigid_static(*this, actor_type::rigid_static, pose);
}

rigid_dynamic* physics::create_rigid_dynamic(const transform& pose)
{
    return new rigid_dynamic(*this, pose);
}

// ---- materials ----

material* physics::create_material(float static_friction, float dynamic_friction, float restitution)
{
    // Room is made before the material is allocated, so a failure here leaves nothing to undo and
    // the append below always fits.
    if (!grow(m_materials, m_material_count, m_material_capacity))
        return nullptr;
    material* m = new material(*this);
    m->static_friction = static_friction;
    m->dynamic_friction = dynamic_friction;
    m->restitution = restitution;
    m_materials[m_material_count++] = m;
    return m;
}

u32 physics::materials(material** out, u32 capacity, u32 start) const
{
    return copy_range(m_materials, m_material_count, out, capacity, start);
}

void material::release()
{
    physics& p = m_owner;
    material** end = p.m_materials + p.m_material_count;
    material** at = std::find(p.m_materials, end, this);
    if (at != end) {
        // Closes the gap by moving the later entries down one, which keeps their order: releasing
        // B from A, B, C leaves A, C and a count of 2.
        std::copy(at + 1, end, at);
        --p.m_material_count;
    }
    delete this;
}

// ---- convex meshes ----

namespace {

// The hull's faces as planes n.p + d = 0, outward normals.
void hull_planes(const btConvexHullComputer& hull, std::vector<float>& planes)
{
    // A face is flat, so the first three corners met on walking its edges fix its plane, however
    // many corners it has. With a = (0,0,1), b = (1,0,1), c = (0,1,1) the normal is (0,0,1) and d
    // is -1; the origin then gives -1, which is the inner side.
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* second = first->getNextEdgeOfFace();
        const btConvexHullComputer::Edge* third = second->getNextEdgeOfFace();
        btVector3 a = hull.vertices[first->getTargetVertex()];
        btVector3 b = hull.vertices[second->getTargetVertex()];
        btVector3 c = hull.vertices[third->getTargetVertex()];
        btVector3 n = (b - a).cross(c - a);
        // Corners in one line give a zero cross product, which cannot be normalised.
        if (n.length2() <= 0)
            continue;
        n.normalize();
        planes.insert(planes.end(), {n.x(), n.y(), n.z(), -n.dot(a)});
    }
}

} // namespace

convex_mesh* physics::create_convex_mesh(const vec3* points, u32 count)
{
    if (count < 4) {
        report(error_code::invalid_parameter, "a convex mesh needs four points", __FILE__, __LINE__);
        return nullptr;
    }
    btConvexHullComputer hull;
    // The two zeros ask for no shrinking, so the hull reaches the outermost points. Points inside
    // it are dropped: eight cube corners and their centre give 8 vertices, not 9.
    hull.compute(&points[0].x, sizeof(vec3), int(count), 0, 0);
    std::vector<float> planes;
    hull_planes(hull, planes);
    // Planes are stored as four floats each, so 16 floats are four planes, the fewest that can
    // enclose a volume (a tetrahedron).
    if (hull.vertices.size() < 4 || planes.size() < 16) {
        report(error_code::invalid_parameter, "a convex mesh without volume", __FILE__, __LINE__);
        return nullptr;
    }
    convex_mesh* mesh = new convex_mesh;
    mesh->m_vertex_count = u32(hull.vertices.size());
    mesh->m_vertices = new vec3[mesh->m_vertex_count];
    for (u32 i = 0; i < mesh->m_vertex_count; ++i)
        mesh->m_vertices[i] = from_bt(hull.vertices[int(i)]);
    mesh->m_plane_count = u32(planes.size() / 4);
    mesh->m_planes = new float[planes.size()];
    std::copy(planes.begin(), planes.end(), mesh->m_planes);
    mesh->m_hull = new btConvexHullShape(&mesh->m_vertices[0].x, int(mesh->m_vertex_count), sizeof(vec3));
    // Bullet pads convex shapes with a margin by default; zero keeps the collision surface on the
    // stored planes.
    mesh->m_hull->setMargin(0);
    return mesh;
}

convex_mesh::~convex_mesh()
{
    delete m_hull;
    delete[] m_planes;
    delete[] m_vertices;
}

u32 convex_mesh::vertex_count() const
{
    return m_vertex_count;
}

const vec3* convex_mesh::vertices() const
{
    return m_vertices;
}

bounds3 convex_mesh::local_bounds() const
{
    return bounds_of(m_vertices, m_vertex_count);
}

void convex_mesh::release()
{
    delete this;
}

// ---- triangle meshes ----

triangle_mesh* physics::create_triangle_mesh(const vec3* vertices, u32 vertex_count, const u32* indices,
                                             u32 triangle_count)
{
    if (!vertex_count || !triangle_count) {
        report(error_code::invalid_parameter, "an empty triangle mesh", __FILE__, __LINE__);
        return nullptr;
    }
    // Checked before anything is allocated, as Bullet would read vertices through these indices
    // unchecked. With 8 vertices the highest index accepted is 7.
    for (u32 i = 0; i < triangle_count * 3; ++i)
        if (indices[i] >= vertex_count) {
            report(error_code::invalid_parameter, "a triangle mesh index past its vertices", __FILE__, __LINE__);
            return nullptr;
        }
    vec3* own_vertices = new vec3[vertex_count];
    u32* own_indices = new u32[triangle_count * 3];
    std::copy_n(vertices, vertex_count, own_vertices);
    std::copy_n(indices, triangle_count * 3, own_indices);
    return adopt_triangle_mesh(own_vertices, vertex_count, own_indices, triangle_count);
}

// Takes ownership of both arrays, which must come from new[] because the destructor uses delete[].
// Counts and indices are not checked here, so they must already be valid.
triangle_mesh* physics::adopt_triangle_mesh(vec3* vertices, u32 vertex_count, u32* indices, u32 triangle_count)
{
    triangle_mesh* mesh = new triangle_mesh;
    mesh->m_vertex_count = vertex_count;
    mesh->m_triangle_count = triangle_count;
    mesh->m_vertices = vertices;
    mesh->m_indices = indices;
    // Bullet refers to these arrays without copying them, so they must outlive the shape. The tree
    // built next is fitted to the current positions and would not follow later edits.
    mesh->m_arrays = new btTriangleIndexVertexArray(int(triangle_count), reinterpret_cast<int*>(mesh->m_indices),
                                                    3 * sizeof(u32), int(vertex_count), &mesh->m_vertices[0].x,
                                                    sizeof(vec3));
    mesh->m_shape = new btBvhTriangleMeshShape(mesh->m_arrays, true);
    return mesh;
}

triangle_mesh::~triangle_mesh()
{
    // Taken down in reverse of building: the shape points at the array view, and the view at the
    // indices and vertices.
    delete m_shape;
    delete m_arrays;
    delete[] m_indices;
    delete[] m_vertices;
}

bounds3 triangle_mesh::local_bounds() const
{
    // Covers every stored vertex, even one that no triangle uses.
    return bounds_of(m_vertices, m_vertex_count);
}

void triangle_mesh::release()
{
    delete this;
}

} // namespace px
