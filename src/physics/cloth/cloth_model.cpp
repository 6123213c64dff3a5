/*
 * Loads cloth geometry by model name and keeps the results in one registry under a spin lock. A
 * request searches the registry first; on a miss the file is opened, its body is parsed and
 * checked, and the box, top vertices and shortest edge are derived before the model is registered.
 * A file that fails gives a model with empty geometry, so callers get a usable pointer either way.
 * Those pointers stay valid until the cleanup deletes the registered models.
 */
#include "physics/cloth/cloth_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "physics/collection/nxu_stream.h"
#include "physics/world/nx_world.h"

namespace {

// Keeps vertex numbers within the u16 used by the index buffer and by `top_vertices`.
constexpr u32 count_limit = 0xFFFF;
constexpr u32 new_vertex_bytes = 32;
constexpr u32 old_vertex_bytes = 36;

threading::spin_lock g_models_locker;
u_vector<cloth_model*> g_cloth_models;

// Reads every field in order; `failed` sticks once a read runs short.
struct field_reader {
    NxuInputStream& in;
    bool failed = false;

    u32 dword(const char* name)
    {
        u32 v = 0;
        in.readDword(v, name);
        failed |= in.error != 0;
        return v;
    }
    float real(const char* name)
    {
        float v = 0;
        in.readFloat(v, name);
        failed |= in.error != 0;
        return v;
    }
    s32 flag(const char* name)
    {
        s32 v = 0;
        in.readBool(v, name);
        failed |= in.error != 0;
        return v;
    }
    void raw(void* out, u32 bytes, const char* name)
    {
        in.readByteBuffer(out, bytes, name);
        failed |= in.error != 0;
    }
};

// The version blocks add up: version 0 reads nothing here, version 2 reads one flag and four
// floats, version 3 and later read all nine fields. Reading one too many or too few would shift
// the counts that follow.
void read_params(field_reader& r, cloth_model_header& out)
{
    if (out.version >= 1) {
        out.flags[0] = r.flag("flag1");
        out.params[0] = r.real("param1");
        out.params[1] = r.real("param2");
        out.params[2] = r.real("param3");
    }
    if (out.version >= 2)
        out.params[3] = r.real("param4");
    if (out.version >= 3) {
        out.flags[1] = r.flag("flag2");
        out.params[4] = r.real("param5");
        out.flags[2] = r.flag("flag3");
        out.params[5] = r.real("param6");
    }
}

// A 36-byte record of the old layout: position, the fourth float, a
// dropped float, normal, u and v.
vformat::v_soft_vertex from_old(const u8* record)
{
    // f[4] is the dropped float. f[8] is not used as a float: its four bytes hold u and v, two
    // bytes each, which are copied unchanged from offsets 32 and 34.
    float f[9];
    std::memcpy(f, record, sizeof(f));
    vformat::v_soft_vertex v;
    v.x = f[0], v.y = f[1], v.z = f[2], v.w = f[3];
    v.normal = {f[5], f[6], f[7]};
    std::memcpy(&v.u, record + 32, 2);
    std::memcpy(&v.v, record + 34, 2);
    return v;
}

// Returns false for lack of memory alone; data that runs short shows in `r.failed`, so the caller
// has to check both.
bool read_vertices(field_reader& r, u32 count, cloth_model_header& out)
{
    if (!out.vertices.resize(count))
        return false;
    if (out.version >= 5) {
        // The new layout matches the vertex in memory, so the whole array is read in one go.
        r.raw(out.vertices.data(), count * new_vertex_bytes, "vertices");
        return true;
    }
    u8 record[old_vertex_bytes];
    for (u32 i = 0; i < count && !r.failed; ++i) {
        r.raw(record, old_vertex_bytes, "vertex");
        out.vertices[i] = from_old(record);
    }
    return true;
}

// Why a file is refused, or null.
const char* check_counts(u32 indices, u32 vertices, u32 vertex_bytes, u32 left)
{
    if (indices > count_limit || vertices > count_limit)
        return "a count passes 65,535";
    if (indices % 3)
        return "the index count is not a multiple of 3";
    // Six indices and four vertices of the old layout need 6 * 2 + 4 * 36 = 156 bytes. Data left
    // over after them is accepted.
    const u64 needed = u64(indices) * 2 + u64(vertices) * vertex_bytes;
    // When the stream reports 0xFFFFFFFF the size test is skipped, and a short file is caught
    // later by the failed read.
    if (left != 0xFFFFFFFF && needed > left)
        return "the counts pass the data";
    return nullptr;
}

void empty_header(cloth_model_header& out)
{
    // The two leading words survive a refusal; the geometry and the parameter block do not.
    const u32 version = out.version, second = out.second;
    out = {};
    out.version = version;
    out.second = second;
}

float distance(const vformat::v_soft_vertex& a, const vformat::v_soft_vertex& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Runs with the registry lock held by get_cloth_model, so two threads asking for the same new name
// cannot both load it.
cloth_model* load_model(const str_shared& name)
{
    auto* model = new cloth_model;
    model->name = name;
    char path[512];
    std::snprintf(path, sizeof(path), "content\\meshes\\%s%s", name.c_str(), generate_softmdl_ext(1));
    NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, path, 0, nullptr);
    const char* why = nullptr;
    if (!stream)
        rlog("! cloth model '%s': cannot open '%s', the model is empty", name.c_str(), path);
    else if (!read_cloth_header(stream, model->header, &why))
        rlog("! cloth model '%s': '%s' is refused (%s), the model is empty", name.c_str(), path, why);
    NxuStreamFactory::releaseStream(stream);
    // Also run on an empty model, which gives `box` and `min_edge` their values for no geometry.
    model->prepare();
    return model;
}

} // namespace

bool read_cloth_header(NxuInputStream* stream, cloth_model_header& out, const char** why)
{
    out = {};
    if (!stream)
        return false;
    field_reader r{*stream};
    out.version = r.dword("version");
    out.second = r.dword("second");
    read_params(r, out);
    const u32 index_count = r.dword("indexCount");
    const u32 vertex_count = r.dword("vertexCount");
    (void)r.dword("thirdCount");
    const u32 vertex_bytes = out.version >= 5 ? new_vertex_bytes : old_vertex_bytes;
    // The counts are judged only if the reads before them succeeded, and before any buffer is
    // sized from them.
    const char* refusal = r.failed ? "it ends early" : check_counts(index_count, vertex_count, vertex_bytes,
                                                                      stream->bytes_left());
    if (!refusal && !out.indices.resize(index_count))
        refusal = "no memory";
    if (!refusal) {
        r.raw(out.indices.data(), index_count * 2, "indices");
        if (!read_vertices(r, vertex_count, out))
            refusal = "no memory";
    }
    // Catches data that ended inside the indices or vertices, which the size test cannot rule out
    // for a stream of unreported length.
    if (!refusal && r.failed)
        refusal = "it ends early";
    // prepare() uses the indices without a bounds check, so this test is what keeps it inside the
    // vertex array. With four vertices, 3 passes and 4 is refused.
    for (u32 i = 0; !refusal && i < out.indices.size(); ++i)
        if (out.indices[i] >= vertex_count)
            refusal = "an index passes the vertices";
    if (why)
        *why = refusal;
    if (refusal) {
        empty_header(out);
        return false;
    }
    return true;
}

// The order matters: the box is measured and widened, then its middle is subtracted from vertices
// and box alike, and the top is searched in the moved coordinates. Heights from 0 to 2 give a box
// of -0.001 to 2.001 with its middle at 1, so the vertices end at -1 to 1 and the box at -1.001 to
// 1.001. The w components are neither widened nor moved.
void cloth_model::prepare()
{
    u_vector<vformat::v_soft_vertex>& vertices = header.vertices;
    constexpr float big = 3.4028235e38f;
    top_vertices.clear(true);
    if (vertices.empty()) {
        box = {{big, big, big, big}, {big, big, big, big}};
    } else {
        box = {{big, big, big, big}, {-big, -big, -big, -big}};
        for (const vformat::v_soft_vertex& v : vertices) {
            box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z),
                       std::min(box.min.w, v.w)};
            box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z),
                       std::max(box.max.w, v.w)};
        }
        box.min = {box.min.x - box_margin, box.min.y - box_margin, box.min.z - box_margin, box.min.w};
        box.max = {box.max.x + box_margin, box.max.y + box_margin, box.max.z + box_margin, box.max.w};
        const float cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2,
                    cz = (box.min.z + box.max.z) / 2;
        for (vformat::v_soft_vertex& v : vertices)
            v.x -= cx, v.y -= cy, v.z -= cz;
        box.min = {box.min.x - cx, box.min.y - cy, box.min.z - cz, box.min.w};
        box.max = {box.max.x - cx, box.max.y - cy, box.max.z - cz, box.max.w};
        // With a box top at 1.001, a vertex at 0.9 is listed and one at 0.85 is not. The list ends
        // early if it cannot grow.
        for (u32 i = 0; i < vertices.size(); ++i)
            if (std::fabs(vertices[i].y - box.max.y) < top_band && !top_vertices.push_back(u16(i)))
                break;
    }
    min_edge = big;
    const u_vector<u16>& indices = header.indices;
    // Written as t + 2 < size because size - 2 would wrap around for an empty list. A triangle
    // that repeats a vertex brings the shortest edge down to 0.
    for (u32 t = 0; t + 2 < indices.size(); t += 3) {
        const vformat::v_soft_vertex& a = vertices[indices[t]];
        const vformat::v_soft_vertex& b = vertices[indices[t + 1]];
        const vformat::v_soft_vertex& c = vertices[indices[t + 2]];
        min_edge = std::min({min_edge, distance(a, b), distance(b, c), distance(c, a)});
    }
}

cloth_model* get_cloth_model(const str_shared& name, bool)
{
    // Held across both the search and the load. A model left empty by a bad file is found here
    // like the others, so its file is not opened again.
    threading::scoped_lock<threading::spin_lock> hold(g_models_locker);
    for (cloth_model* model : g_cloth_models)
        if (model->name == name)
            return model;
    cloth_model* model = load_model(name);
    if (!g_cloth_models.push_back(model))
        rlog("! cloth models: the registry is full, '%s' is not kept", name.c_str());
    return model;
}

const char* generate_softmdl_ext(int flag)
{
    return flag ? ".sftmdl331" : ".sftmdl3xx";
}

void cleanup_cloth_models()
{
    // Ends the life of the pointers that get_cloth_model handed out from the registry, so their
    // users must be done with them. A later request for the same name reads the file anew.
    threading::scoped_lock<threading::spin_lock> hold(g_models_locker);
    for (cloth_model* model : g_cloth_models)
        delete model;
    g_cloth_models.clear(true);
}

u32 cloth_model_count()
{
    threading::scoped_lock<threading::spin_lock> hold(g_models_locker);
    return g_cloth_models.size();
}

void init_bbox(const cloth_model* model, _aabb3& out)
{
    out = model->box;
}

bool cnxph_world::cloth_params(const char* name, u32& indices, u32& vertices)
{
    // Loads the model if it is not registered yet, so this call may read a file. The first result
    // counts indices, not triangles: two triangles give 6. A refused file gives 0 for both and
    // still returns true.
    const cloth_model* model = get_cloth_model(str_shared(name));
    indices = model->header.indices.size();
    vertices = model->header.vertices.size();
    return true;
}
