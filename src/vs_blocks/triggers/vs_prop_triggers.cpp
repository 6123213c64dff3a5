/*
 * Keeps a trigger in the property-trigger lists of its target humans, and loads and saves the two
 * settings that pick the watched bit. do_link enters the trigger and passes m_listed along to note
 * the human; do_unlink takes it out for one target, withdraw_all for the humans still noted.
 * Objects that are gone or not human are passed over.
 */
#include "vs_blocks/triggers/vs_prop_triggers.h"

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/human.h"
#include "vEdiroz/services/user_properties.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

namespace {

human* human_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_human() : nullptr;
}

} // namespace

const char* properties_name(u32 prop_id)
{
    // The table ends at a record with a null name. If two records share an id, the first one wins.
    for (const user_property* record = engine_properties; record && record->name; ++record)
        if (record->id == prop_id)
            return record->name;
    return nullptr;
}

void net_prop_bit_trigger::do_link(const gtl::weak_ptr<uobject>& object)
{
    if (human* body = human_of(object))
        join_list<itrigger_property>(body->property_triggers, this, m_listed, object);
}

void net_prop_bit_trigger::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    if (human* body = human_of(object)) {
        leave_list<itrigger_property>(body->property_triggers, this);
        m_listed.forget(object);
    }
}

void net_prop_bit_trigger::withdraw_all()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (human* body = object.dcast_human())
            leave_list<itrigger_property>(body->property_triggers, this);
    });
}

void net_prop_bit_trigger::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u32 read_id = in.r_u32(0, "prop_id");
    const u8 read_idx = in.r_u8(0, "idx");
    // Both values are read before this test, so a failed read cannot leave a new prop_id beside an
    // old idx.
    if (in.failed()) {
        rlog("!G script [%s]: damaged property bit trigger settings, defaults kept", dbg_script());
        return;
    }
    prop_id = read_id;
    idx = read_idx;
}

void net_prop_bit_trigger::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "prop_id", "u32", prop_id);
    out.w_u8(0, "idx", "u8", idx);
}

} // namespace vs
