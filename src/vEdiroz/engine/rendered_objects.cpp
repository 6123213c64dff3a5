/*
 * Holds weak pointers behind one spin lock: an object that dies after being reported drops out of
 * later copies, yet size() still counts its entry until clear().
 */
#include "vEdiroz/engine/rendered_objects.h"

using hold = threading::scoped_lock<threading::spin_lock>;

rendered_objects::rendered_objects() = default;
rendered_objects::~rendered_objects() = default;

void rendered_objects::report(gtl::intrusive_base* object)
{
    gtl::weak_ptr<gtl::intrusive_base> entry(object);
    hold lock(m_lock);
    grown(m_objects.push_back(std::move(entry)), "rendered objects");
}

void rendered_objects::clear()
{
    hold lock(m_lock);
    m_objects.clear();
}

void rendered_objects::copy(u_vector<gtl::intrusive_base*>& out) const
{
    hold lock(m_lock);
    // The pointers handed out hold no count, and a failed growth leaves `out` with the part copied
    // so far.
    for (const gtl::weak_ptr<gtl::intrusive_base>& entry : m_objects)
        if (gtl::intrusive_base* object = entry.get())
            if (!grown(out.push_back(object), "rendered objects copy"))
                return;
}

u32 rendered_objects::size() const
{
    hold lock(m_lock);
    return m_objects.size();
}
