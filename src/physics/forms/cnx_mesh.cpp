/*
 * Turns cooked triangle meshes, from files or from descriptors, into SDK meshes with packed
 * material, group and raycast properties, and shares the sets of models through a list keyed by
 * name. A model request locks the list, looks for the name and on a miss opens the file, whose
 * header, mesh count and records are then parsed in order. The level's set takes the same parsing
 * path with its own version thresholds, but is not kept in the list. The private helpers that
 * search the list or load a model do not lock, so their callers hold the mutex.
 */
#include "physics/forms/cnx_mesh.h"

#include <cstdio>
#include <cstring>

#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "physics/collection/nxu_mesh_desc.h"
#include "physics/collection/nxu_stream.h"
#include "physics/world/nx_world.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 max_name_bytes = 260;
// Cooked bytes are read in steps of this size, so that a size larger than
// the file never sizes an allocation.
constexpr u32 cooked_step = 64 * 1024;

// The file versions from which a record without a material index carries
// its optional fields.
struct record_thresholds {
    u32 material_key;
    u32 group;
    u32 raycast;
};
// Versions are compared with `>`: a model file of version 6 has the material key (6 > 5) but no
// group (6 > 6 fails) and no raycast flag.
constexpr record_thresholds model_thresholds{5, 6, 7};
constexpr record_thresholds level_thresholds{8, 9, 10};

// The defaults stand for whatever a record does not carry: no material, group 0, raycasts on.
struct record_material {
    u16 material = engine_material_factory::no_material;
    u16 group = 0;
    s32 raycast = 1;
};

// An index without a table entry is logged and gives no_material; the mesh itself is still loaded.
u16 material_from_table(u16 index)
{
    const u16 id = engine.materials().table_id(index);
    if (id == engine_material_factory::no_material)
        rlog("!G collision mesh: material index %u is beyond the engine material table (%u)", index,
             engine.materials().table_size());
    return id;
}

// A length-prefixed name into a zeroed buffer; false when it is 260 bytes
// or more or the stream ran out.
bool read_name(NxuInputStream& stream, char (&out)[max_name_bytes], const char* field)
{
    u32 length = 0;
    stream.readDword(length, field);
    // The limit is strict so that the zeroed buffer keeps a terminator: at most 259 characters are
    // read into 260 bytes.
    if (stream.error || length >= max_name_bytes)
        return false;
    std::memset(out, 0, sizeof(out));
    stream.readCharBuffer(out, length, field);
    return stream.error == 0;
}

bool read_named_material(NxuInputStream& stream, int has_key, int has_group, int has_raycast,
                         record_material& out)
{
    char shader[max_name_bytes], textures[max_name_bytes], material[max_name_bytes];
    if (!read_name(stream, shader, "shader") || !read_name(stream, textures, "textures") ||
        !read_name(stream, material, "material"))
        return false;
    // The optional fields follow the names in this order. Reading one that the file's version
    // lacks, or skipping one it has, would shift every later read of the stream.
    u16 key = 0xFFFF;
    if (has_key)
        stream.readWord(key, "key");
    if (has_group)
        stream.readWord(out.group, "group");
    if (has_raycast)
        stream.readBool(out.raycast, "raycast");
    if (stream.error)
        return false;
    out.material = engine.materials().map(str_shared(shader), str_shared(textures), str_shared(material), key);
    return true;
}

// The cooked bytes, read in steps; false when the stream ends first.
bool read_cooked(NxuInputStream& stream, u_vector32<u8>& bytes)
{
    u32 size = 0;
    stream.readDword(size, "cookedSize");
    if (stream.error)
        return false;
    // Capacity doubles but is capped at `size`. For 200000 bytes, an empty buffer asks for 65536,
    // then 131072, then 200000 (262144 capped), and the last step reads the remaining 3392 bytes.
    // A stream that ends early fails at the step that meets the end, before more memory is taken.
    for (u32 done = 0; done < size;) {
        const u32 step = size - done < cooked_step ? size - done : cooked_step;
        if (done + step > bytes.capacity()) {
            const u32 doubled = bytes.capacity() * 2 > done + step ? bytes.capacity() * 2 : done + step;
            if (!bytes.reserve(doubled < size ? doubled : size))
                return false;
        }
        if (!bytes.resize(done + step))
            return false;
        stream.readByteBuffer(bytes.data() + done, step, "cooked");
        if (stream.error)
            return false;
        done += step;
    }
    return true;
}

// The stream over the file in its byte order, or null.
NxuInputStream* open_mesh_file(const char* path)
{
    return NxuStreamFactory::getInputStream(nxu_binary, path, 0, nullptr);
}

} // namespace

gtl::intrusive_ptr<cnx_mesh_data> cnx_mesh_data::read_file(NxuInputStream& stream, const str_shared& name, bool level)
{
    const record_thresholds& at = level ? level_thresholds : model_thresholds;
    u32 version = 0, reserved = 0;
    stream.readDword(version, "version");
    // Not used, but it must be read to bring the stream to the mesh count.
    stream.readDword(reserved, "reserved");
    if (stream.error)
        return nullptr;
    gtl::intrusive_ptr<cnx_mesh_data> data(new cnx_mesh_data(name));
    if (!data->create_from_stream(stream, version > at.material_key, name.c_str(), version > at.group,
                                  version > at.raycast))
        return nullptr;
    return data;
}

namespace {

// The name cut at its last '@'.
str_shared model_key(const urender::model& model)
{
    // Models that differ only after the last '@' share one cache entry: "barrel@2" and "barrel@3"
    // both give "barrel", while "a@b@c" gives "a@b".
    const str_shared& full = model.name();
    const char* at = std::strrchr(full.c_str(), '@');
    return at ? str_shared(full.c_str(), u32(at - full.c_str()), full.type()) : full;
}

// "<level folder>meshes\<name><ext>", or "content\meshes\<name><ext>"
// when the first does not exist; false when the path does not fit.
bool model_file_path(const char* name, char (&out)[1024])
{
    const char* ext = generate_nxcform_ext(1);
    const char* folder = g_level ? g_level->folder().c_str() : "";
    const int n = std::snprintf(out, sizeof(out), "%smeshes\\%s%s", folder, name, ext);
    // Only the level's path is tested for existence. The fallback path is returned untested, so a
    // missing file shows up when the stream is opened.
    if (n > 0 && size_t(n) < sizeof(out) && g_level && vfs::exists(out))
        return true;
    const int m = std::snprintf(out, sizeof(out), "content\\meshes\\%s%s", name, ext);
    return m > 0 && size_t(m) < sizeof(out);
}

} // namespace

const char* generate_nxcform_ext(int flag)
{
    return flag ? ".nxcform33x" : ".nxcform_xbox";
}

// ---- nx_trimesh ----

nx_trimesh::~nx_trimesh()
{
    if (!mesh)
        return;
    cnxph_world* world = physics_world();
    px::scene* scene = world ? world->main_scene() : nullptr;
    // Dropping the last reference to a holder takes the main scene's write lock, so it must not
    // happen while the same thread holds only that scene's read lock. Without a scene the mesh is
    // released unlocked.
    if (scene)
        scene->lock_write();
    mesh->release();
    mesh = nullptr;
    if (scene)
        scene->unlock_write();
}

u32 nx_trimesh::triangle_count() const
{
    return mesh ? mesh->triangle_count() : 0;
}

nx_trimesh* nx_trimesh::create_from_stream(NxuInputStream& stream, int has_material_key, const char* name,
                                           int has_group, int has_raycast_flag, bool& damaged)
{
    // Set before the first read, so that each early return reports a damaged stream. It becomes
    // false once the whole record has been consumed; a null result with `damaged` false therefore
    // means that the mesh could not be created, and the next record can still be read.
    damaged = true;
    s32 has_index = 0;
    stream.readBool(has_index, "hasMaterialIndex");
    if (stream.error)
        return nullptr;
    record_material material;
    // An indexed record has no names, group or raycast flag: the cooked size follows the index
    // directly.
    if (has_index) {
        u16 index = 0;
        stream.readWord(index, "materialIndex");
        if (stream.error)
            return nullptr;
        material.material = material_from_table(index);
    } else if (!read_named_material(stream, has_material_key, has_group, has_raycast_flag, material)) {
        return nullptr;
    }
    u_vector32<u8> cooked;
    if (!read_cooked(stream, cooked))
        return nullptr;
    damaged = false;
    nx_trimesh* mesh = create_from_data_buffer(cooked.data(), cooked.size(), name, material.group, material.raycast);
    // The factory leaves all material bits set, so they are cleared before the record's id is put
    // in.
    if (mesh)
        mesh->props = (mesh->props & ~material_mask) | material.material;
    return mesh;
}

nx_trimesh* nx_trimesh::create_from_data_buffer(const u8* bytes, u32 size, const char*, u16 group, int raycast)
{
    cnxph_world* world = physics_world();
    px::triangle_mesh* cooked = world && world->sdk() ? world->sdk()->create_triangle_mesh_cooked(bytes, size) : nullptr;
    if (!cooked)
        return nullptr;
    nx_trimesh* holder = new nx_trimesh;
    // One word packs the raycast bit, the group (bits beyond group_mask are dropped) and the
    // material, which stays all ones unless the caller replaces it.
    holder->props = (raycast ? raycast_bit : 0) | (u32(group & group_mask) << group_shift) | material_mask;
    holder->mesh = cooked;
    return holder;
}

// ---- cnx_mesh_data ----

bool cnx_mesh_data::create_from_stream(NxuInputStream& stream, int has_material_key, const char* name,
                                       int has_group, int has_raycast_flag)
{
    u32 count = 0;
    stream.readDword(count, "meshCount");
    if (stream.error)
        return false;
    // The count only bounds the loop and sizes no allocation; a count larger than the file holds
    // ends at the first failed read. Zero gives an empty set and success.
    for (u32 i = 0; i < count; ++i) {
        bool damaged = false;
        gtl::intrusive_ptr<nx_trimesh> mesh(
            nx_trimesh::create_from_stream(stream, has_material_key, name, has_group, has_raycast_flag, damaged));
        if (damaged)
            return false;
        // A mesh that could not be created is skipped, so positions may differ from the file's: if
        // the second of three records is refused, the third lands at index 1.
        if (mesh && !add_mesh(mesh.get()))
            return false;
    }
    return true;
}

bool cnx_mesh_data::add_mesh(nx_trimesh* mesh)
{
    if (!meshes.push_back(gtl::intrusive_ptr<nx_trimesh>(mesh)))
        return false;
    triangles += mesh->triangle_count();
    return true;
}

void cnx_mesh_data::destroy(bool all)
{
    if (all)
        meshes.clear(true);
}

// ---- cnx_mesh ----

s32 cnx_mesh::find(const str_shared& name) const
{
    // Linear search; the caller holds m_lock, and the index is valid only while it does.
    for (u32 i = 0; i < m_list.size(); ++i)
        if (m_list[i]->name == name)
            return s32(i);
    return -1;
}

cnx_mesh::data_ptr cnx_mesh::_create_meshdata(const str_shared& name)
{
    char path[1024];
    NxuInputStream* stream = model_file_path(name.c_str(), path) ? open_mesh_file(path) : nullptr;
    data_ptr data = stream ? cnx_mesh_data::read_file(*stream, name, false) : nullptr;
    NxuStreamFactory::releaseStream(stream);
    if (!data)
        rlog("!![PhysX] Cform-file for model '%s' has invalid plain static format or invalid model format!", path);
    return data;
}

cnx_mesh::data_ptr cnx_mesh::create_from_nxcform(const gtl::intrusive_ptr<urender::model>& model)
{
    // Held across the file read as well, so two threads asking for the same model load it once;
    // the second finds it in the list.
    threading::scoped_lock<threading::mutex> hold(m_lock);
    const str_shared name = model_key(*model);
    const s32 cached = find(name);
    if (cached >= 0)
        return m_list[u32(cached)];
    data_ptr data = _create_meshdata(name);
    // A failed load is not remembered, so the next request tries the file again. When the list
    // cannot grow, the set is still returned and lives by the caller's reference.
    if (data && !m_list.push_back(data))
        rlog("! collision meshes: the cache is full, '%s' is not kept", name.c_str());
    return data;
}

cnx_mesh::data_ptr cnx_mesh::create_as_super_static()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (!g_level) {
        rlog("!P g_level not exists (exit from program?), skip level.cform_xxx loading...");
        return nullptr;
    }
    char path[1024];
    const bool named = g_level->name().size() != 0;
    // A level without a name takes its file from the "empty" subfolder: the folder, then
    // "empty\level.nxcform33x".
    const int n = std::snprintf(path, sizeof(path), "%s%slevel%s", g_level->folder().c_str(), named ? "" : "empty\\",
                                generate_nxcform_ext(1));
    if (n <= 0 || size_t(n) >= sizeof(path))
        return nullptr;
    NxuInputStream* stream = open_mesh_file(path);
    data_ptr data = stream ? cnx_mesh_data::read_file(*stream, str_shared("level"), true) : nullptr;
    NxuStreamFactory::releaseStream(stream);
    // A set without meshes is returned as null, so callers have one case to test.
    return data && data->meshes.size() ? data : nullptr;
}

cnx_mesh::data_ptr cnx_mesh::get_by_model(const str_shared& name, u_vector<NxuTriangleMeshDesc*>& descs)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    // On a hit the descriptors' cooked bytes are not looked at: the name alone decides which
    // meshes are used.
    const s32 cached = find(name);
    data_ptr data = cached >= 0 ? m_list[u32(cached)] : nullptr;
    if (!data) {
        data = new cnx_mesh_data(name);
        for (NxuTriangleMeshDesc* desc : descs) {
            nx_trimesh* mesh = nx_trimesh::create_from_data_buffer(desc->cooked.data(), desc->cooked.size(),
                                                                   name.c_str(), 0, 1);
            // Positions must match the descriptors': a refused blob keeps
            // its place as an empty holder.
            if (!data->meshes.push_back(gtl::intrusive_ptr<nx_trimesh>(mesh ? mesh : new nx_trimesh)))
                break;
        }
        if (!m_list.push_back(data))
            rlog("! collision meshes: the cache is full, '%s' is not kept", name.c_str());
    }
    // Runs for cached sets too, so new descriptors of a known model receive the shared meshes.
    setup_tdescs(*data, descs);
    return data;
}

void cnx_mesh::destroy_by_model(const gtl::intrusive_ptr<urender::model>& model)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    const s32 cached = find(model_key(*model));
    // Drops the list's reference only; a set still held elsewhere lives on, and the next request
    // for the name builds a new one.
    if (cached >= 0)
        m_list.erase(u32(cached));
}

void cnx_mesh::destroy()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_list.clear(true);
}

u32 cnx_mesh::size()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    return m_list.size();
}

void setup_tdescs(const cnx_mesh_data& meshes, u_vector<NxuTriangleMeshDesc*>& descs)
{
    // Stops at the shorter of the two lists and leaves descriptors that already have a mesh alone.
    // A descriptor can receive an empty holder, whose own `mesh` is null and whose triangle count
    // is 0.
    for (u32 i = 0; i < descs.size() && i < meshes.meshes.size(); ++i)
        if (!descs[i]->mesh)
            descs[i]->mesh = meshes.meshes[i];
}
