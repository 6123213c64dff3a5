/*
 * Gives each distinct combination of shader, texture list, material and sector a small integer by
 * linear search over a table that only grows. A lookup shortens the list, searches under the lock,
 * reads the texture colour with the lock released, then locks and searches again before appending.
 * The private helpers take no lock themselves and rely on the caller holding it. A separate table
 * lists ids by position and can be cleared without touching the records.
 */
#include "vEdiroz/engine/engine_material_factory.h"

#include <cstring>

#include "core/log/log.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/game_material.h"

namespace {

const char* or_unknown(const str_shared& text)
{
    return text.size() ? text.c_str() : "unknown";
}

// The list cut to the longest text a record keeps.
str_shared bounded_list(const str_shared& textures)
{
    if (textures.size() <= engine_material_factory::max_textures)
        return textures;
    // The cut counts characters, not names, so the last texture name may end up partial; a list of
    // exactly 255 characters passes whole.
    return str_shared(textures.c_str(), engine_material_factory::max_textures, textures.type());
}

// Takes the text before the first comma: "wood,bump" gives length 4 and asks for the colour of
// "wood". An empty list, or one that starts with a comma, returns all ones without calling the
// renderer.
u32 first_texture_color(const str_shared& textures)
{
    char first[engine_material_factory::max_textures + 1];
    const char* comma = std::strchr(textures.c_str(), ',');
    u32 length = comma ? u32(comma - textures.c_str()) : textures.size();
    if (length > engine_material_factory::max_textures)
        length = engine_material_factory::max_textures;
    if (length == 0)
        return 0xFFFFFFFF;
    std::memcpy(first, textures.c_str(), length);
    first[length] = 0;
    return g_shell_render->texture_average_color(first);
}

// The factory's own fallback material: the surfaces of unknown materials
// become records of it.
const str_shared& fallback_material()
{
    static const str_shared name("default");
    return name;
}

} // namespace

engine_material_factory::engine_material_factory(u32 limit) : m_limit(limit < 65535 ? limit : 65535)
{
    (void)m_records.reserve(1024);
}

void engine_material_factory::initialize()
{
    u_vector<str_shared> names;
    // Before `::` only types and namespaces are looked up, so this does not name the member
    // function game_material(u16).
    game_material::instance().names(names);
    const str_shared none("");
    // The empty texture list means no texture is read here, and names that already have a record
    // are found, not added twice.
    for (const str_shared& name : names)
        map(none, none, name, 0xFFFF);
}

u16 engine_material_factory::find(const str_shared& shader, const str_shared& textures, const str_shared& material,
                                  u16 sector) const
{
    for (u32 i = 0; i < m_records.size(); ++i) {
        const record& r = m_records[i];
        // Compares the name as asked: an unknown "foo" is stored with material "default", so
        // matching on `material` would add and log a new record at every ask.
        if (r.shader == shader && r.textures == textures && r.asked_material == material && r.sector == sector)
            return u16(i);
    }
    return no_material;
}

u16 engine_material_factory::find_default() const
{
    // The earliest match wins; it may be the record of an unknown material that was turned into
    // the default.
    for (u32 i = 0; i < m_records.size(); ++i)
        if (m_records[i].material == fallback_material())
            return u16(i);
    return no_material;
}

u16 engine_material_factory::map(const str_shared& shader, const str_shared& given_textures, const str_shared& material,
                                 u16 sector)
{
    const str_shared textures = bounded_list(given_textures);
    {
        hold locked(m_lock);
        const u16 found = find(shader, textures, material, sector);
        if (found != no_material)
            return found;
    }
    const u32 color = first_texture_color(textures);
    hold locked(m_lock);
    // Another thread may have added the same names while the lock was free; without this second
    // search they would get two records.
    const u16 found = find(shader, textures, material, sector);
    return found != no_material ? found : add(shader, textures, material, sector, color);
}

u16 engine_material_factory::add(const str_shared& shader, const str_shared& textures, const str_shared& material,
                                 u16 sector, u32 color)
{
    // Nothing is stored on this path, so the same names come here, and are logged, again at the
    // next ask.
    if (m_records.size() >= m_limit) {
        rlog("! engine material table is full: [%s] maps to default", or_unknown(material));
        return find_default();
    }
    record* added = m_records.emplace_back();
    if (!added) {
        rlog("! engine material table cannot grow: [%s] maps to default", or_unknown(material));
        return find_default();
    }
    const game_material::library& library = game_material::instance();
    added->shader = shader;
    added->textures = textures;
    added->material = material;
    added->asked_material = material;
    added->sector = sector;
    added->game_material = library.find(material);
    added->color = color;
    if (added->game_material == game_material::library::no_material) {
        rlog("! cannot find engine material: shader: [%s], texlist[%s], material: "
             "[%s], sector[%d]",
             or_unknown(shader), or_unknown(textures), or_unknown(material), int(sector));
        added->material = fallback_material();
        added->game_material = library.find(added->material);
    }
    // m_limit is at most 65,535, so the last index is 65,534 and an id never equals no_material.
    return u16(m_records.size() - 1);
}

u32 engine_material_factory::size() const
{
    hold locked(m_lock);
    return m_records.size();
}

engine_material_factory::record engine_material_factory::operator[](u16 id) const
{
    hold locked(m_lock);
    return m_records[id];
}

u16 engine_material_factory::game_material(u16 id) const
{
    hold locked(m_lock);
    return id < m_records.size() ? m_records[id].game_material : no_material;
}

bool engine_material_factory::add_table_id(u16 id)
{
    hold locked(m_lock);
    // Duplicates are kept, because an id's position is what the files index.
    return m_table.push_back(id);
}

void engine_material_factory::clear_table()
{
    hold locked(m_lock);
    m_table.clear();
}

u32 engine_material_factory::table_size() const
{
    hold locked(m_lock);
    return m_table.size();
}

u16 engine_material_factory::table_id(u32 index) const
{
    hold locked(m_lock);
    return index < m_table.size() ? m_table[index] : no_material;
}
