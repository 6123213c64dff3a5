/*
 * Turns stored settings into a cover of the level's cover manager, either through a link held by
 * index or by searching the name table at each query. Loading only stores the setting; the cover
 * itself is looked up when the graph links or a query or save needs it. A failed read leaves the
 * reference empty, and a separate function fills the editor's list of names.
 */
#include "vs_blocks/refs/cover_refs.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

gtl::weak_ptr<ucover::cover> cover_ref::target_cover() const
{
    m_target.try_link();
    return m_target.object_nolink();
}

void cover_ref::link()
{
    m_target.try_link();
}

void cover_ref::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const archive_link read = in.r_cover_link(0, "target");
    if (in.failed()) {
        rlog("!G script [%s]: damaged cover reference, kept empty", dbg_script());
        m_target.clear();
        return;
    }
    m_target = cover_link(read.id);
}

void cover_ref::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    const bool found = m_target.try_link();
    // An index that resolves to no cover is not kept: it is saved as no_id, so the stored number
    // is lost with that save.
    if (found)
        m_target.validate_id();
    out.w_cover_link(0, "target", "cover_link", found ? m_target.id() : cover_link::no_id);
}

gtl::weak_ptr<ucover::cover> cover_name::target_cover() const
{
    if (m_name.size() == 0)
        return {};
    // The first matching entry decides. With entries a=9 and a=3, a query for a returns the result
    // of find(9), and 3 is not tried.
    for (const ucover::manager::named_id& entry : ucover_manager->names)
        if (entry.name == m_name)
            return ucover_manager->find(entry.id);
    return {};
}

void cover_name::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    str_shared name = archive_fields::r_reference(in, 0, "name", "choose");
    if (in.failed()) {
        rlog("!G script [%s]: damaged cover name reference, kept empty", dbg_script());
        name = str_shared();
    }
    m_name = name;
}

void cover_name::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "name", "choose", m_name);
}

void fill_named_covers_cb(choose::pattern* pattern, u_vector<choose::item>& items)
{
    (void)pattern;
    for (const ucover::cover& each : ucover_manager->covers) {
        if (!each.named())
            continue;
        choose::item item;
        item.value = each.debug_name();
        item.caption = each.debug_name();
        // If the list cannot grow, the items gathered so far stay and the remaining covers are
        // left out.
        if (!grown(items.push_back(item), "named cover choices"))
            return;
    }
}

} // namespace vs
