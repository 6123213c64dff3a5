/*
 * Loads, saves, grows and searches the named collections of bullet, melee and step descriptions.
 * The template handles the list and the matching of elements to materials, while the overloads of
 * load_fields, save_fields and copy_of handle what differs per description type. Each collection
 * keeps its descriptions indexed by material id, one for each material of the library, so the
 * materials and their name map must be complete before load runs. The file names materials instead
 * of numbering them, which lets ids change between a save and the next load.
 */
#include "game/world/materials/material_collections.h"

#include <utility>

#include "core/log/log.h"
#include "game/world/materials/game_material_manager.h"
#include "game/world/materials/material_descs.h"

namespace game_material {
namespace {

// ---- one description: its fields, and a copy that plays nothing ----

void load_fields(bullet_desc& out, u_archive& in)
{
    // The fields are read under the names and in the order that save_fields writes them.
    out.ai_sound_type = in.r_u32(0, "ai_sound_type");
    out.shoot_factor = in.r_fp32(0, "shoot_factor");
    out.shoot_dist = in.r_fp32(0, "shoot_dist");
    out.penetrable = in.r_bool(0, "penetrable");
    load_effect(out.effect, in);
    load_mark(out.mark, in);
    if (!out.penetrable)
        return;
    // A section that is absent leaves the exit effect at its default: no particles and no sound.
    if (u_archive_ptr back = in.do_r_section(0, "back_effect"))
        load_effect(out.back_effect, *back);
    if (u_archive_ptr back = in.do_r_section(0, "back_mark"))
        load_mark(out.back_mark, *back);
}

void save_fields(const bullet_desc& desc, u_archive& out)
{
    out.w_u32(0, "ai_sound_type", "u32", desc.ai_sound_type);
    out.w_fp32(0, "shoot_factor", "fp32", desc.shoot_factor);
    out.w_fp32(0, "shoot_dist", "fp32", desc.shoot_dist);
    out.w_bool(0, "penetrable", "bool", desc.penetrable);
    save_effect(desc.effect, out);
    save_mark(desc.mark, out);
    if (!desc.penetrable)
        return;
    // The section pointer is a temporary that lives to the end of the statement, so the effect is
    // written while the section is still held.
    save_effect(desc.back_effect, *out.do_w_section(0, "back_effect", "section"));
    save_mark(desc.back_mark, *out.do_w_section(0, "back_mark", "section"));
}

// The plain copy would also take over the state of the source's sounds, so each effect is replaced
// by the result of copy_effect. An effect added to the description needs its own line here.
bullet_desc copy_of(const bullet_desc& from)
{
    bullet_desc copy = from;
    copy.effect = copy_effect(from.effect);
    copy.back_effect = copy_effect(from.back_effect);
    return copy;
}

void load_fields(melee_desc& out, u_archive& in)
{
    load_effect(out.effect, in);
    load_mark(out.mark, in);
}

void save_fields(const melee_desc& desc, u_archive& out)
{
    save_effect(desc.effect, out);
    save_mark(desc.mark, out);
}

melee_desc copy_of(const melee_desc& from)
{
    melee_desc copy = from;
    copy.effect = copy_effect(from.effect);
    return copy;
}

void load_fields(step_desc& out, u_archive& in)
{
    out.snd_pitch_min = in.r_fp32(0, "snd_pitch_min");
    out.snd_pitch_max = in.r_fp32(0, "snd_pitch_max");
    // Keeps min <= max whatever the file says: 1.2 and 0.8 become 0.8 and 1.2.
    if (out.snd_pitch_min > out.snd_pitch_max)
        std::swap(out.snd_pitch_min, out.snd_pitch_max);
    // The token's name picks the section and its value the slot in effects, so the order of
    // sections does not depend on the enum. A step type without a section keeps an empty effect.
    for (const step_type_token& type : step_type_tokens)
        if (u_archive_ptr section = in.do_r_section(0, type.name))
            load_effect(out.effects[type.value], *section);
}

void save_fields(const step_desc& desc, u_archive& out)
{
    out.w_fp32(0, "snd_pitch_min", "fp32", desc.snd_pitch_min);
    out.w_fp32(0, "snd_pitch_max", "fp32", desc.snd_pitch_max);
    for (const step_type_token& type : step_type_tokens)
        save_effect(desc.effects[type.value], *out.do_w_section(0, type.name, "section"));
}

step_desc copy_of(const step_desc& from)
{
    step_desc copy = from;
    // Every step type has its own sound, so each one is copied separately.
    for (u32 i = 0; i < step_type_count; ++i)
        copy.effects[i] = copy_effect(from.effects[i]);
    return copy;
}

} // namespace

// ---- one collection ----

template <class T>
void collections<T>::collection::load(u_archive& in, const manager& library)
{
    in.r_debug_info_impl(0, "name", "name");
    name = in.r_str(0, "name");
    // Unnamed materials count too, because descs is indexed by id and a gap would shift the
    // entries after it.
    const u32 count = library.material_count(false);
    // On failure the list is cleared but the elements are still read, into the skipped
    // description; get then answers null for this collection.
    if (!descs.resize(count)) {
        rlog("! game materials: no room for the %u descriptions of \"%s\"", count, name.c_str());
        descs.clear();
    }
    // Set for every entry before the file is read, so a material with no element still has a
    // description with default fields that points at its record.
    for (u32 i = 0; i < descs.size(); ++i)
        descs[i].mtl = library.record(u16(i));
    auto rows = in.r_array(0, "descs", "rec_%04d");
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        u_archive& element = **row;
        // Elements may come in any order, as the name decides the slot. An unknown name gives
        // 0xFFFF, which is never below the size, so it ends in the skipped description.
        const u16 id = library.material_index(element.r_str(0, "id"));
        // An element of no material is read all the same, so that the next
        // one is found.
        T skipped;
        T& target = id < descs.size() ? descs[id] : skipped;
        load_fields(target, element);
    }
}

template <class T>
void collections<T>::collection::save(u_archive& out, u32 material_count, const manager& library) const
{
    (void)material_count;
    u32 named = 0;
    for (u32 i = 0; i < descs.size(); ++i)
        named += library.record(u16(i))->name.size() != 0;
    out.w_str(0, "name", "name", name);
    // The array wants its length first, hence the separate count of named materials above.
    auto rows = out.w_array(0, "descs", "rec_%04d", named);
    for (u32 i = 0; i < descs.size(); ++i) {
        const material* owner = library.record(u16(i));
        if (!owner || owner->name.size() == 0)
            continue;
        u_archive& element = **rows->next();
        // The name is written, not the id, since ids close up over removed materials at the next
        // load.
        element.w_str(0, "id", "stringz", owner->name);
        save_fields(descs[i], element);
    }
}

// ---- the list ----

template <class T>
bool collections<T>::load(u_archive& in, const char* key, const manager& library)
{
    auto rows = in.r_array(0, key, "rec_%04d");
    if (!rows)
        return true;
    // Indices are 16-bit with 0xFFFF for none, so at most 65535 collections fit, the last at index
    // 65534.
    if (rows->count() > 0xFFFF || !m_list.resize(rows->count())) {
        rlog("! game materials: no room for %u collections of \"%s\"", rows->count(), key);
        unload();
        return false;
    }
    // Counts the elements actually reached; the list was sized by the announced count and is cut
    // to this number afterwards.
    u32 read = 0;
    for (auto* row = rows->next(); *row; row = rows->next())
        m_list[read++].load(**row, library);
    // A damaged file ends the elements early: the list keeps what it read.
    (void)m_list.resize(read);
    return true;
}

template <class T>
void collections<T>::save(u_archive& out, const char* key, u32 material_count, const manager& library) const
{
    // Must count by the same test as the writing loop, because the array's length is fixed before
    // its elements.
    u32 named = 0;
    for (const collection& each : m_list)
        named += each.name.size() != 0;
    auto rows = out.w_array(0, key, "rec_%04d", named);
    for (const collection& each : m_list)
        if (each.name.size() != 0)
            each.save(**rows->next(), material_count, library);
}

// Works in three passes: check every collection, reserve in every collection, then add. Nothing is
// added until the first two have succeeded for all of them, so a failure cannot leave some
// collections longer than others.
template <class T>
bool collections<T>::on_append_material(const material& added, const material* source)
{
    // The new description must land at the index equal to the id: a material with id 12 needs
    // exactly 12 descriptions already there. A collection that missed an earlier material is
    // refused here.
    for (const collection& each : m_list)
        if (each.descs.size() != added.id || added.id == 0xFFFF) {
            rlog("! game materials: collection \"%s\" cannot take material %u", each.name.c_str(), added.id);
            return false;
        }
    for (u32 i = 0; i < m_list.size(); ++i)
        if (!m_list[i].descs.reserve(m_list[i].descs.size() + 1u)) {
            rlog("! game materials: collection \"%s\" cannot grow", m_list[i].name.c_str());
            return false;
        }
    for (collection& each : m_list) {
        T* made = source && source->id < each.descs.size() ? each.descs.emplace_back(copy_of(each.descs[source->id]))
                                                           : each.descs.emplace_back();
        // Needed for copies too, which still carry the source's material pointer.
        made->mtl = &added;
    }
    return true;
}

template <class T>
u16 collections<T>::collection_index(const str_shared& name) const
{
    // A linear search by name, meant to be done once; callers keep the index and use get from then
    // on.
    for (u32 i = 0; i < m_list.size(); ++i)
        if (m_list[i].name == name)
            return u16(i);
    return 0xFFFF;
}

// The member bodies are visible only here, so each description type needs its instantiation in
// this list, as well as its load_fields, save_fields and copy_of overloads.
template class collections<bullet_desc>;
template class collections<melee_desc>;
template class collections<step_desc>;

} // namespace game_material
