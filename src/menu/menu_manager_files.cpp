// The menu manager's two files: the description ("mainmenu": particles,
// the four items, the credits, the camera track, the colour schemes) and
// the pages ("menus"). Both are tagged archives in config.bin's chunks.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/menu_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"

namespace umainmenu {

// When the archive has failed or has no such section, the item keeps the values it had, so callers
// need no check of their own.
void load_item(u_archive& archive, const char* name, ::ui_item& item)
{
    if (u_archive_ptr section = archive.failed() ? nullptr : archive.do_r_section(0, name))
        item.load(*section);
}

void save_item(u_archive& archive, const char* name, const ::ui_item& item)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        item.save(*section);
}

// Only the low byte of each component counts: 256 becomes 0 and -1 becomes 255. For example (255,
// 128, 0, 255) gives 0xFFFF8000, with alpha in the top byte.
u32 color_of(const _vec4<s32>& rgba)
{
    return u32(rgba.w & 0xFF) << 24 | u32(rgba.x & 0xFF) << 16 | u32(rgba.y & 0xFF) << 8 | u32(rgba.z & 0xFF);
}

_vec4<s32> rgba_of(u32 color)
{
    // The inverse of color_of: 0xFFFF8000 gives (255, 128, 0, 255). Alpha needs no mask, as the
    // shift of an unsigned 32-bit value leaves just its top eight bits.
    return {s32(color >> 16 & 0xFF), s32(color >> 8 & 0xFF), s32(color & 0xFF), s32(color >> 24)};
}

namespace {

// The most records a count may reserve room for.
constexpr u32 max_reserved = 65535;
// A page record's least size in bytes: its fields' tags alone exceed it.
constexpr u32 least_page_bytes = 8;
constexpr u32 least_scheme_bytes = 8;
// Reading and writing both pass these type strings, so a changed string no longer matches files
// written before.
constexpr const char* particles_type = "particles, str_shared";
constexpr const char* track_type = "camera_track, str_shared";

// Returns null, after logging the path, both when the file cannot be loaded and when no archive
// can be made from it.
u_archive_ptr open_script(const char* name)
{
    char path[1024];
    std::snprintf(path, sizeof path, "content\\scripts\\%s.bin", name);
    gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    u_archive_ptr archive = chunk ? create_u_archive_stream(chunk) : nullptr;
    if (!archive)
        rlog("! menu file '%s' is missing", path);
    return archive;
}

// A string written with a type of its own (particles_type): in
// the field-name mode that type is a tag before the string's own.
str_shared r_typed_str(u_archive& archive, const char* name, const char* type)
{
    // The type tag has to be consumed before the string; save writes the pair in one w_str call
    // that takes the type.
    archive.r_debug_info_impl(0, name, type);
    return archive.r_str(0, name);
}

bool by_name(const ui_menu* a, const ui_menu* b)
{
    // A name without text may give a null pointer, which strcmp must not receive; it sorts as the
    // empty string, ahead of all other names.
    const char* x = a->name.c_str() ? a->name.c_str() : "";
    const char* y = b->name.c_str() ? b->name.c_str() : "";
    return std::strcmp(x, y) < 0;
}

} // namespace

void menu_manager::init()
{
    active_menu(nullptr);
    // The two files are independent: when one cannot be opened, the other is still read.
    if (u_archive_ptr description = open_script("mainmenu"))
        load(*description);
    if (u_archive_ptr pages = open_script("menus"))
        load_menus(*pages);
}

// ---- the description -------------------------------------------------------------------------

void menu_manager::load(u_archive& archive)
{
    if (u_archive_ptr section = archive.do_r_section(0, "particles")) {
        m_particles = r_typed_str(*section, "name", particles_type);
        m_select_button = r_typed_str(*section, "select_button", particles_type);
    }
    // Sections and fields are read in the order save writes them; a change to one function needs
    // the same change in the other.
    load_items(archive);
    // The credits roll keeps no description of its own yet: its section is
    // passed over.
    if (!archive.failed())
        (void)archive.do_r_section(0, "credits");
    m_menu_track = r_typed_str(archive, "menu_track", track_type);
    // An empty track name means there is nothing to precache.
    if (m_menu_track.size() != 0)
        (void)camera_manager::precache_track(m_menu_track, false);
    load_color_schemes(archive);
    if (archive.failed())
        rlog("! menu description is damaged: %u colour schemes were read", unsigned(m_color_schemes.size()));
}

void menu_manager::load_items(u_archive& archive)
{
    load_item(archive, "line_segment", m_line_segment);
    load_item(archive, "fill_segment", m_fill_segment);
    load_item(archive, "list_box_nav_arrow", m_list_box_nav_arrow);
    load_item(archive, "wait_circle", m_wait_circle);
    // Set after the load, so the flag is on whatever the record held, and also when the section is
    // absent.
    m_wait_circle.flags |= ::ui_item::flag_real_time;
}

void menu_manager::load_color_schemes(u_archive& archive)
{
    // Cleared before the array is opened, so a description without schemes leaves none from an
    // earlier load. Pointers to the old schemes are invalid from here on.
    m_color_schemes.clear();
    u_archive::array_ptr records = archive.failed() ? nullptr : archive.r_array(0, "color_schemes", "rec_%04d");
    if (!records)
        return;
    // The count comes from the file, so it is checked against the limit and the data before memory
    // is reserved for it. This only saves regrowth: with a count of 70000 the loop still runs and
    // push_back grows the vector.
    if (records->count() <= max_reserved && records->count_fits(least_scheme_bytes))
        (void)m_color_schemes.reserve(records->count());
    for (u_archive_ptr* record = records->next(); *record; record = records->next()) {
        u_archive& in = **record;
        color_scheme scheme;
        scheme.button_enabled = color_of(in.r_vec4i(0, "button_enabled"));
        scheme.button_highlight = color_of(in.r_vec4i(0, "button_highlight"));
        scheme.button_selected = color_of(in.r_vec4i(0, "button_selected"));
        scheme.button_disabled = color_of(in.r_vec4i(0, "button_disabled"));
        scheme.bind_label_color = color_of(in.r_vec4i(0, "bind_label_color"));
        scheme.id = in.r_u8(0, "id");
        // The failure test comes first, so a scheme cut short by damaged data is not stored; those
        // read before it stay.
        if (in.failed() || !grown(m_color_schemes.push_back(scheme), "menu colour schemes"))
            break;
    }
}

void menu_manager::save(u_archive& archive) const
{
    if (u_archive_ptr section = archive.do_w_section(0, "particles", "section")) {
        section->w_str(0, "name", particles_type, m_particles);
        section->w_str(0, "select_button", particles_type, m_select_button);
    }
    save_item(archive, "line_segment", m_line_segment);
    save_item(archive, "fill_segment", m_fill_segment);
    save_item(archive, "list_box_nav_arrow", m_list_box_nav_arrow);
    save_item(archive, "wait_circle", m_wait_circle);
    // The credits roll has no fields yet: its section is empty.
    (void)archive.do_w_section(0, "credits", "section");
    archive.w_str(0, "menu_track", track_type, m_menu_track);
    // The array is opened with its count up front, and the loop takes exactly one record for each
    // scheme.
    u_archive::array_ptr records = archive.w_array(0, "color_schemes", "rec_%04d", m_color_schemes.size());
    for (const color_scheme& scheme : m_color_schemes) {
        u_archive& out = **records->next();
        out.w_vec4i(0, "button_enabled", "vec4i", rgba_of(scheme.button_enabled));
        out.w_vec4i(0, "button_highlight", "vec4i", rgba_of(scheme.button_highlight));
        out.w_vec4i(0, "button_selected", "vec4i", rgba_of(scheme.button_selected));
        out.w_vec4i(0, "button_disabled", "vec4i", rgba_of(scheme.button_disabled));
        out.w_vec4i(0, "bind_label_color", "vec4i", rgba_of(scheme.bind_label_color));
        out.w_u8(0, "id", "u8", scheme.id);
    }
}

// ---- the pages -----------------------------------------------------------------------------------

void menu_manager::load_menus(u_archive& archive)
{
    // The old pages go before the array is looked for, so an archive without one leaves the
    // manager with no pages.
    delete_menus();
    u_archive::array_ptr records = archive.failed() ? nullptr : archive.r_array(0, "menus", nullptr);
    if (!records)
        return;
    // The overlays get the same room because show_icon adds a page once, so they need no more
    // entries than there are pages.
    if (records->count() <= max_reserved && records->count_fits(least_page_bytes)) {
        (void)m_menus.reserve(records->count());
        (void)m_overlays.reserve(records->count());
    }
    for (u_archive_ptr* record = records->next(); *record; record = records->next()) {
        ui_menu* page = new ui_menu(this);
        page->load(**record);
        // A kind the menus do not know ("!" logged by the page) is left out.
        if (page->page_type >= menu_type_count) {
            // An unknown kind in readable data costs just that page and reading goes on; if the
            // record has failed, its kind means nothing and the loop stops.
            const bool failed = (*record)->failed();
            delete page;
            if (failed)
                break;
            continue;
        }
        // The list owns a page only once push_back succeeds; until then it must be deleted here.
        if (!grown(m_menus.push_back(page), "menu pages")) {
            delete page;
            break;
        }
        // Tested after the page is stored, so unlike a colour scheme, a page whose record failed
        // partway is kept with what was read, and is the last one.
        if ((*record)->failed())
            break;
    }
}

void menu_manager::save_menus(u_archive& archive)
{
    // Sorts the manager's own list, not a copy. Only pointers move, so the active page and the
    // overlays stay valid, and the stable sort keeps pages of equal name in order, so the first of
    // a name is still the one found.
    std::stable_sort(m_menus.begin(), m_menus.end(), by_name);
    u_archive::array_ptr records = archive.w_array(0, "menus", "rec_%04d", m_menus.size());
    for (const ui_menu* page : m_menus)
        page->save(**records->next());
}

} // namespace umainmenu
