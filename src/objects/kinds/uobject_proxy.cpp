/*
 * Keeps a list of links to other objects and hands the living ones to the forwarding base class.
 * Level data gives ids, the update tries to bind them, and later uses try again before touching
 * the object. Adding goes through removal and removal through the search, so all three agree on
 * what counts as a member.
 */
#include "objects/kinds/uobject_proxy.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"

void uobject_proxy::update_state(u32 time)
{
    uobject::update_state(time);
    for (u_link& member : members)
        member.try_link();
    remove_from_scheduler();
}

// The list holds at most 65,535 members; the rest are dropped.
void uobject_proxy::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    members.clear();
    auto records = in.r_array(0, "entities", nullptr);
    if (!records)
        return;
    // The archive checked the count against its data.
    members.reserve(std::min<u32>(records->count(), 0xFFFF));
    for (auto* record = records->next(); *record; record = records->next()) {
        const archive_link read = (*record)->r_entity_link(0, "entity");
        if (!members.push_back(u_link(read.id))) {
            rlog("! proxy [%s]: more than %u members, the rest are dropped", name().c_str(), u32(members.size()));
            return;
        }
    }
}

void uobject_proxy::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    u32 kept = 0;
    // Closes the gaps in place: with the second of three dead, the third moves to index 1 and kept
    // ends at 2. kept never passes i, so no unread member is overwritten.
    for (u32 i = 0; i < members.size(); ++i)
        if (members[i].try_link())
            members[kept++] = members[i];
    (void)members.resize(kept);
    auto records = out.w_array(0, "entities", "Item %04d", kept);
    for (u_link& member : members) {
        member.validate_id();
        (*records->next())
            ->w_entity_link(0, "entity", "entity_link", member.valid_link() ? member.id() : u_link::no_id);
    }
}

u_link* uobject_proxy::find_entity(const object_ref& object)
{
    // The result points into members, so do not hold it across an add or a removal.
    for (u_link& member : members)
        if (member.try_link() && member.object_nolink() == object)
            return &member;
    return nullptr;
}

void uobject_proxy::add_entity(const object_ref& object)
{
    // Removing first keeps the object from being listed twice, which would hand it out twice as a
    // forwarding target.
    remove_entity(object);
    if (!members.push_back(u_link(object)))
        rlog("! proxy [%s]: no room for another member", name().c_str());
}

bool uobject_proxy::remove_entity(const object_ref& object)
{
    u_link* member = find_entity(object);
    if (!member)
        return false;
    members.erase_fast(u32(member - members.data()));
    return true;
}

void uobject_proxy::forward_targets(forwarding::target_list& out)
{
    for (u_link& member : members)
        if (member.try_link())
            (void)out.push_back(member.object_nolink());
}
