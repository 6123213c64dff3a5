/*
 * Reads the material library from an archive, keeps it in memory for lookups by id or name, and
 * writes it back. Materials come first, because the pairs and collections read after them are
 * sized by the material count and find their materials through the sorted name map. A material's
 * id is its index in m_materials, and the tables hold pointers to the records, so removal only
 * blanks a name and never shifts an id. While the library is loaded, the model loader's lookup
 * functions point here; unload puts the earlier ones back.
 */
#include "game/world/materials/game_material_manager.h"

#include <algorithm>
#include <new>

#include "animation/skeleton/model_value.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace game_material {
namespace {

constexpr const char* file_name = "content\\scripts\\materials.bin";

// These three wrappers give the model loader plain functions that reach the one library. The
// address of library_index also serves as the mark that the library's lookups are installed,
// tested in load and unload.
u16 library_index(const str_shared& name)
{
    return global_manager().material_index(name);
}
u16 library_melee(const str_shared& name)
{
    return global_manager().melee_collection(name);
}
u16 library_step(const str_shared& name)
{
    return global_manager().step_collection(name);
}

// The model loader's lookups before the library installed its own.
uskeleton::material_lookup s_models_before;

} // namespace

manager& global_manager()
{
    static manager one;
    return one;
}

manager::~manager()
{
    unload();
}

// ---- loading ---------------------------------------------------------------------

bool manager::load()
{
    // The same path as file_name, which the log lines use; a change to one must be made in the
    // other.
    char path[] = "content\\scripts\\materials.bin";
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    // An empty chunk counts as a missing file: no stream is made for it.
    u_archive_ptr in = chunk && chunk->elapsed() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in) {
        rlog("! game materials: \"%s\" not found: no surface has a material", file_name);
        unload();
        return false;
    }
    const bool loaded = load_internal(*in);
    // Saving library_index as the earlier lookup would make unload restore the library's own
    // functions, hence the test.
    if (uskeleton::g_material_lookup.material != library_index)
        s_models_before = uskeleton::g_material_lookup;
    // Installed even when the file was damaged, so that models can still find the materials that
    // were kept.
    uskeleton::g_material_lookup = {library_index, library_melee, library_step};
    return loaded;
}

bool manager::load_internal(u_archive& in)
{
    // The atlas survives this call, so a file without a "common" section leaves the previous atlas
    // values in place.
    unload();
    if (u_archive_ptr common = in.do_r_section(0, "common")) {
        common->r_debug_info_impl(0, "marks_texture", "texture, str_shared");
        m_marks.marks_texture = common->r_str(0, "marks_texture");
        m_marks.marks_frame_width = common->r_u16(0, "marks_frame_width");
        m_marks.marks_frame_height = common->r_u16(0, "marks_frame_height");
    }
    // The tables are sized to the materials read, all of them or not.
    const bool all_materials = load_materials(in);
    const bool tables = load_tables(in);
    if (!in.failed() && all_materials && tables)
        return true;
    rlog("! game materials: \"%s\" is damaged: %u materials, %u bullet, %u melee and %u step collections kept",
         file_name, m_materials.size(), m_bullets.size(), m_melees.size(), m_steps.size());
    return false;
}

bool manager::load_materials(u_archive& in)
{
    auto rows = in.r_array(0, "materials", "rec_%04d");
    if (!rows)
        return true;
    // Ids stop at 65534, because 0xFFFF means no material: of 70000 records the first 65535 are
    // read.
    const u32 count = std::min<u32>(rows->count(), 0xFFFF);
    u_vector<name_entry> queued;
    // With the room for queued taken here, the push at the end of the loop needs no check.
    if (!m_materials.reserve(count) || !queued.reserve(count)) {
        rlog("! game materials: no room for %u materials", count);
        return false;
    }
    for (auto* row = rows->next(); *row && m_materials.size() < count; row = rows->next()) {
        material* made = new (std::nothrow) material;
        if (!made || !m_materials.push_back(made)) {
            delete made;
            break;
        }
        // The record is already in the list, so its index is size - 1: the first material gets id
        // 0.
        made->id = u16(m_materials.size() - 1);
        load_material(**row, *made);
        // A record the data ended inside is no material.
        if (in.failed()) {
            // Taken out before its name is queued, so the map never refers to the deleted record.
            m_materials.pop_back();
            delete made;
            break;
        }
        (void)queued.push_back({made->name, made->id});
    }
    // The names are committed first, so a list cut short still answers by name for the materials
    // it kept, though the result is false.
    return commit_names(queued) && m_materials.size() == count;
}

void manager::load_material(u_archive& in, material& out)
{
    in.r_debug_info_impl(0, "name", "name");
    out.name = in.r_str(0, "name");
    out.ph_friction = in.r_fp32(0, "ph_friction");
    out.ph_damping = in.r_fp32(0, "ph_damping");
    out.ph_spring = in.r_fp32(0, "ph_spring");
    out.cl_dmg_factor = in.r_fp32(0, "cl_dmg_factor");
    out.vs_transp_factor = in.r_fp32(0, "vs_transp_factor");
}

// Equal names lie next to each other after the sort, so comparing with the last name stored finds
// every repeat. If materials 3 and 7 share a name, the map answers 3; material 7 keeps its record
// and is reached by id only.
bool manager::commit_names(u_vector<name_entry>& queued)
{
    // Stable: of two materials of one name the first, in file order, stays.
    std::stable_sort(queued.begin(), queued.end());
    // Both arrays get their room before either is filled, which keeps them the same length and
    // index for index in step.
    if (!m_names.reserve(queued.size()) || !m_name_ids.reserve(queued.size())) {
        rlog("! game materials: no room for the names of %u materials", queued.size());
        return false;
    }
    for (const name_entry& entry : queued) {
        if (m_names.size() > 0 && m_names.back() == entry.name) {
            rlog("!G game materials: material %u repeats the name \"%s\" of material %u; the first keeps it",
                 entry.id, entry.name.c_str(), m_name_ids.back());
            continue;
        }
        (void)m_names.push_back(entry.name);
        (void)m_name_ids.push_back(entry.id);
    }
    return true;
}

// A failure in the pairs empties the whole library. A failure in a collection list empties that
// list alone, keeps the materials and the lists before it, and leaves the later lists unread.
bool manager::load_tables(u_archive& in)
{
    // Pairs and collections name their materials, found through the map.
    if (!m_pairs.load(in, *this)) {
        unload();
        return false;
    }
    return m_bullets.load(in, "bullets", *this) && m_melees.load(in, "melees", *this) &&
           m_steps.load(in, "steps", *this);
}

void manager::unload()
{
    // The tables go before the records, since their descriptions point at them.
    m_steps.unload();
    m_melees.unload();
    m_bullets.unload();
    m_pairs.unload();
    for (material* each : m_materials)
        delete each;
    m_materials = u_vector<material*>();
    m_names = u_vector<str_shared>();
    m_name_ids = u_vector<u16>();
    // Lookups that someone else has installed since are left alone.
    if (uskeleton::g_material_lookup.material == library_index)
        uskeleton::g_material_lookup = s_models_before;
}

// ---- writing ---------------------------------------------------------------------

void manager::save_internal(u_archive& out) const
{
    {
        // The inner block releases the section before the materials are written.
        u_archive_ptr common = out.do_w_section(0, "common", "section");
        common->w_str(0, "marks_texture", "texture, str_shared", m_marks.marks_texture);
        common->w_u16(0, "marks_frame_width", "u16", m_marks.marks_frame_width);
        common->w_u16(0, "marks_frame_height", "u16", m_marks.marks_frame_height);
    }
    save_materials(out);
    // The count covers only materials with a name, the same ones save_materials writes.
    const u32 named = material_count(true);
    m_pairs.save(out, named, *this);
    m_bullets.save(out, "bullets", named, *this);
    m_melees.save(out, "melees", named, *this);
    m_steps.save(out, "steps", named, *this);
}

void manager::save_materials(u_archive& out) const
{
    // The array's length is given up front, so the loop below must skip exactly the materials that
    // material_count(true) leaves out. With ids 0, 1 and 2 and material 1 removed, two records are
    // written, and the old material 2 gets id 1 at the next load.
    auto rows = out.w_array(0, "materials", "rec_%04d", material_count(true));
    for (const material* each : m_materials) {
        if (each->name.size() == 0)
            continue;
        u_archive& row = **rows->next();
        row.w_str(0, "name", "name", each->name);
        row.w_fp32(0, "ph_friction", "fp32", each->ph_friction);
        row.w_fp32(0, "ph_damping", "fp32", each->ph_damping);
        row.w_fp32(0, "ph_spring", "fp32", each->ph_spring);
        row.w_fp32(0, "cl_dmg_factor", "fp32", each->cl_dmg_factor);
        row.w_fp32(0, "vs_transp_factor", "fp32", each->vs_transp_factor);
    }
}

// ---- lookups ---------------------------------------------------------------------

u16 manager::material_count(bool named_only) const
{
    if (!named_only)
        return u16(m_materials.size());
    u16 named = 0;
    for (const material* each : m_materials)
        named += each->name.size() != 0;
    return named;
}

// Removed materials add an empty name, so in a list that was empty at the start the position
// equals the id. A failed push ends the list early.
void manager::names(u_vector<str_shared>& out) const
{
    for (const material* each : m_materials)
        if (!out.push_back(each->name))
            return;
}

s32 manager::bullet_collection(const str_shared& name) const
{
    // Turns the 16-bit "none" of the collections into -1, which bullet tests for before its cast
    // to unsigned.
    const u16 index = m_bullets.collection_index(name);
    return index == 0xFFFF ? -1 : s32(index);
}

const bullet_desc* manager::bullet(s32 collection, u16 material) const
{
    return collection < 0 ? nullptr : m_bullets.get(u32(collection), material);
}

// ---- editing ---------------------------------------------------------------------

u16 manager::append_material(const str_shared& name, u16 source_id)
{
    // The next id would be 0xFFFF, the value that means none.
    if (m_materials.size() >= no_id) {
        rlog("! game materials: the library holds %u materials: \"%s\" is not added", m_materials.size(),
             name.c_str());
        return no_id;
    }
    const material* source = record(source_id);
    // The copy brings the source's name and id along; both are overwritten below.
    material* made = new (std::nothrow) material(source ? *source : material());
    // Room in all three arrays is taken before anything changes, so the pushes and inserts below
    // cannot leave them at different lengths.
    if (!made || !m_materials.reserve(m_materials.size() + 1u) || !m_names.reserve(m_names.size() + 1u) ||
        !m_name_ids.reserve(m_name_ids.size() + 1u)) {
        delete made;
        rlog("! game materials: no room for material \"%s\"", name.c_str());
        return no_id;
    }
    made->name = name;
    made->id = u16(m_materials.size());
    (void)m_materials.push_back(made);
    // The record must be in the list with its final id by now: each collection checks that id
    // against its own length. The first table that fails ends the chain, and the name is not
    // mapped.
    if (!m_pairs.on_append_material(*made, source, *this) || !m_bullets.on_append_material(*made, source) ||
        !m_melees.on_append_material(*made, source) || !m_steps.on_append_material(*made, source)) {
        // The record stays (the tables that grew refer to it); the lookups
        // of the tables that did not answer none for it.
        rlog("! game materials: no room for the pairs and collections of \"%s\"", name.c_str());
        return no_id;
    }
    // The insert position keeps the names sorted for the binary search: a name that belongs
    // between entries 0 and 1 goes in at 1, in both arrays. A name already in the map is
    // redirected to the new id instead.
    const u32 at = u32(std::lower_bound(m_names.begin(), m_names.end(), name) - m_names.begin());
    if (at < m_names.size() && m_names[at] == name) {
        m_name_ids[at] = made->id;
    } else {
        (void)m_names.insert(at, name);
        (void)m_name_ids.insert(at, made->id);
    }
    return made->id;
}

void manager::remove_material(u16 id)
{
    // Erasing the record would shift every later id and leave the tables' pointers dangling. An id
    // out of range is ignored.
    if (id < m_materials.size())
        m_materials[id]->name = str_shared();
}

} // namespace game_material
