/*
 * Fills a model description from the chunks of a model file and lists the motion names its
 * skeleton offers. The load reads the version byte first because it decides the layout of the
 * material tables, then obtains the skeleton and the remaining chunks, and stops at the first step
 * that fails. Names of meshes, physics models, voice, tables and substitutions are checked for a
 * terminator before they are read. A failed load leaves the fields read so far filled, so only a
 * true result means a complete description.
 */
#include "animation/skeleton/model_value.h"

#include <algorithm>
#include <cstring>

#include "animation/manager/skeleton_manager_impl.h"
#include "core/log/log.h"

namespace uskeleton {

namespace {

u16 unknown_material_name(const str_shared&) { return 0xFFFF; }

// Model file chunks.
enum : u32 {
    model_chunk_header = 1,
    model_chunk_lod_meshes = 16,
    model_chunk_tables = 18,
    model_chunk_skeleton_name = 20,
    model_chunk_skeleton = 24,
    model_chunk_physics = 25,
    model_chunk_voice = 31,
    model_chunk_substitutions = 34,
};

// A name at the position; false (nothing read) when no NUL ends it before
// the end of the range.
bool read_model_name(vfs::reader_base& in, str_shared& out)
{
    // The end test comes first, so memchr scans only when bytes remain. A NUL found there
    // guarantees that r_stringz stops inside the range.
    if (in.eof() || !memchr(in.pointer(), 0, u32(in.elapsed())))
        return false;
    in.r_stringz(out, 0);
    return true;
}

// u32 n entries of (u16 key, name[, 4 bytes]) into `entries`, sorted.
bool load_mtl_entries(vfs::reader_base& in, u32 count, bool skip4, name_index index_of, mtls<u16>::list& entries)
{
    // The count comes from the file, so it is bounded before resize asks for memory: 65,535
    // entries pass, 65,536 are refused.
    if (count > 0xFFFF || !entries.resize(count))
        return false;
    for (auto& e : entries) {
        e.id = in.r_u16();
        str_shared name;
        if (!read_model_name(in, name))
            return false;
        // The name is resolved here and not kept. An entry loaded while the lookup is still
        // unknown_material_name keeps 0xFFFF, even if a real lookup is installed later.
        e.material = index_of(name);
        if (skip4)
            in.advance(4);
    }
    // The file may list bones in any order: ids 7, 2, 5 become 2, 5, 7. std::sort is not stable,
    // so the order of entries sharing an id is unspecified.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return true;
}

} // namespace

material_lookup g_material_lookup = {unknown_material_name, unknown_material_name, unknown_material_name};

bool r_mtls::load(vfs::reader_base& in, bool skip4, u16 version, name_index index_of, mtls<unsigned short>& out)
{
    if (!load_mtl_entries(in, in.r_u32(), skip4, index_of, out.global))
        return false;
    // Below version 9 the table ends with the global list. Reading a set count here would consume
    // the first bytes of the next table in the same chunk.
    if (version < 9)
        return true;
    const u16 count = in.r_u16();
    if (!out.sets.resize(count) || !out.set_names.resize(count))
        return false;
    for (u32 i = 0; i < count; ++i)
        if (!read_model_name(in, out.set_names[i]) || !load_mtl_entries(in, in.r_u16(), false, index_of, out.sets[i]))
            return false;
    return true;
}

// Returns false so that a failing step can log and leave in one statement. The line prints the
// model name, which must therefore be set before loading starts.
bool model_value::refuse(const char* why) const
{
    rlog("!A Model '%s': %s", name.c_str(), why);
    return false;
}

bool model_value::load(vfs::reader_base& in, u32 flags)
{
    // Zeroed so that bytes the read does not fill count as 0; a header left empty gives version 0
    // and is refused below.
    u8 header[64] = {};
    in.chunk_read(model_chunk_header, header, sizeof header);
    version = header[0];
    if (version <= 6) {
        rlog("!A Invalid format version.");
        return false;
    }
    const u8 kind = header[1];
    if (kind != 2 && kind != 3 && kind != 13)
        return false;
    kind_flag = kind != 2 ? 1 : 0;
    if (!load_skeleton(in, flags))
        return false;
    if (in.chunk_find(model_chunk_lod_meshes) && !load_names(in, model_chunk_lod_meshes, lod_meshes, lod_count))
        return refuse("damaged mesh names");
    if (!load_tables(in))
        return false;
    // This chunk is mandatory, unlike those for meshes, voice and substitutions. A chunk with a
    // count of 0 still passes and leaves the physics names empty.
    if (!in.chunk_find(model_chunk_physics) || !load_names(in, model_chunk_physics, physics_models, physics_count))
        return refuse("no or damaged physics model names");
    if (auto voice_chunk = in.chunk_open(model_chunk_voice); voice_chunk && !read_model_name(*voice_chunk, voice))
        return refuse("damaged voice name");
    if (in.chunk_find(model_chunk_substitutions) && !load_substitutions(in))
        return refuse("damaged motion substitutions");
    return true;
}

bool model_value::load_skeleton(vfs::reader_base& in, u32 flags)
{
    str_shared skeleton_name = name;
    if (in.chunk_find(model_chunk_skeleton_name)) {
        char text[261] = {};
        if (auto chunk = in.chunk_open(model_chunk_skeleton_name))
            chunk->r_stringz(text, sizeof text);
        // Only the last dot and what follows it are cut: "hero.v2.skl" becomes "hero.v2".
        if (char* dot = strrchr(text, '.'))
            *dot = 0;
        skeleton_name = str_shared(text);
    }
    skeleton = skeletons().create_skeleton_def(skeleton_name, in.chunk_open(model_chunk_skeleton), flags);
    return skeleton != nullptr;
}

bool model_value::load_names(vfs::reader_base& in, u32 id, str_shared* out, u32 held)
{
    gtl::intrusive_ptr<vfs::ireader> chunk = in.chunk_open(id);
    if (!chunk)
        return false;
    const u32 count = chunk->r_u32();
    for (u32 i = 0; i < count; ++i) {
        str_shared name_read;
        if (!read_model_name(*chunk, name_read))
            return false;
        // Names past the held slots are still read and must be terminated. With a count of 5 and 3
        // slots, names 0 to 2 are stored and 3 and 4 dropped; with a count of 1, slots 1 and 2
        // keep their value.
        if (i < held)
            out[i] = name_read;
    }
    return true;
}

bool model_value::load_tables(vfs::reader_base& in)
{
    gtl::intrusive_ptr<vfs::ireader> chunk = in.chunk_open(model_chunk_tables);
    if (!chunk)
        return refuse("no material tables");
    if (version >= 8 && !read_model_name(*chunk, hit_preset))
        return refuse("damaged hit preset name");
    // The three tables lie back to back, so each must be consumed exactly for the next to start at
    // the right byte. Only the material table of version 7 has 4 extra bytes per entry: one named
    // "wood" takes 2 + 5 + 4 = 11 bytes there and 7 in other versions.
    if (!r_mtls::load(*chunk, version == 7, version, g_material_lookup.material, materials) ||
        !r_mtls::load(*chunk, false, version, g_material_lookup.melee_collection, melee_collections) ||
        !r_mtls::load(*chunk, false, version, g_material_lookup.step_collection, step_collections))
        return refuse("damaged material tables");
    return true;
}

bool model_value::load_substitutions(vfs::reader_base& in)
{
    gtl::intrusive_ptr<vfs::ireader> chunk = in.chunk_open(model_chunk_substitutions);
    if (!chunk)
        return true;
    const u16 count = chunk->r_u16();
    if (!substitutions.resize(count))
        return false;
    for (auto& pair : substitutions)
        if (!read_model_name(*chunk, pair.first) || !read_model_name(*chunk, pair.second))
            return false;
    return true;
}

void model_value::motion_names(u_vector<str_shared>& out) const
{
    if (!skeleton || !skeleton->motions)
        return;
    // Names are appended behind whatever the caller's vector already holds. When grown returns
    // false the listing ends early and the names added so far stay.
    for (const auto& slot : skeleton->motions->motions)
        if (!grown(out.push_back(slot.second), "motion names"))
            return;
    for (const collection& c : skeleton->collections)
        if (!grown(out.push_back(c.name), "motion names"))
            return;
}

} // namespace uskeleton
