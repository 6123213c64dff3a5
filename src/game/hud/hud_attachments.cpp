/*
 * Keeps a flat list of weak records: every removal first prunes the dead ones, while find only
 * reads past them. Removals walk from the back, so an erase cannot make the loop skip an unvisited
 * record.
 */
#include "game/hud/hud_attachments.h"

#include "core/log/log.h"
#include "objects/base/uobject.h"

void hud_attachments::forget_gone()
{
    for (u32 i = m_items.size(); i-- > 0;)
        if (!m_items[i].object.get())
            m_items.erase(i);
}

bool hud_attachments::attach(const gtl::weak_ptr<uobject>& object, const str_shared& point,
                             const matrix_43T& offset, const void* owner)
{
    uobject* found = object.get();
    if (!found)
        return false;
    // Runs before the push so that one object never has two records.
    detach(found);
    if (!m_items.push_back({object, point, offset, owner})) {
        rlog("! hud: no room to attach [%s]", found->name().c_str());
        return false;
    }
    return true;
}

void hud_attachments::detach(const uobject* object)
{
    forget_gone();
    for (u32 i = m_items.size(); i-- > 0;)
        if (m_items[i].object.get() == object)
            m_items.erase(i);
}

void hud_attachments::detach_owned(const void* owner)
{
    forget_gone();
    for (u32 i = m_items.size(); i-- > 0;)
        if (m_items[i].owner == owner)
            m_items.erase(i);
}

const hud_attachment* hud_attachments::find(const uobject* object) const
{
    // A dead record also yields null, so the test on object keeps a null argument from matching
    // it.
    for (const hud_attachment& each : m_items)
        if (object && each.object.get() == object)
            return &each;
    return nullptr;
}
