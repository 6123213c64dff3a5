// An owner's hold on one cover, really locked or only remembered.

#include "ai/cover/cover_local.h"
#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"

namespace ucover {

// When really is false, the cover's own lock is left alone and the hold is just remembered here.
// The fields are written after the lock succeeds, so a refused call leaves the locker as it was.
bool cover_locker::lock(const gtl::weak_ptr<ucover::cover>& target, const gtl::weak_ptr<uobject>& by, u16 delay,
                        bool really)
{
    // Repeating the present hold succeeds without updating reuse_delay or realloc.
    if (cover.get() == target.get() && owner.get() == by.get() && cover.get())
        return true;
    if (cover.get() && owner.get())
        return false;
    if (really) {
        // The owner and the deadline are tested under the lock word.
        ucover::cover* place = target.get();
        if (!place || !place->try_lock_open(by, now_ms()))
            return false;
    }
    cover = target;
    owner = by;
    reuse_delay = delay;
    realloc = really;
    return true;
}

void cover_locker::unlock(u32 delay)
{
    ucover::cover* held = cover.get();
    if (!held)
        return;
    // A remembered hold has no lock to give back. The call needs owner, so it comes before the
    // resets.
    if (realloc)
        held->unlock(owner, delay);
    cover.reset();
    owner.reset();
    realloc = false;
}

bool cover_locker::swap(const gtl::weak_ptr<ucover::cover>& other)
{
    ucover::cover* held = cover.get();
    if (!held)
        return false;
    // Both are copied first because unlock(0) empties the locker, and lock() refuses while a live
    // cover and owner are held. If the new lock then fails, the old cover is already given up.
    const gtl::weak_ptr<uobject> by = held->owner;
    const u16 delay = reuse_delay;
    unlock(0);
    return other.get() && lock(other, by, delay, true);
}

void cover_locker::load_active(u_archive& in, u16)
{
    cover = ucover_manager->find(in.r_u16(0, "_cover"));
    owner = find_entity(in.r_u16(0, "_owner"));
    reuse_delay = in.r_u16(0, "_reuse_delay");
    realloc = in.r_bool(0, "_realloc");
}

void cover_locker::save_active(u_archive& out) const
{
    const uobject* holder = owner.get();
    const ucover::cover* held = cover.get();
    // All four fields are still written, so load_active reads the same layout.
    if (holder && owner_not_saved(*holder)) {
        out.w_u16(0, "_cover", "u16", 0xFFFF);
        out.w_u16(0, "_owner", "u16", 0xFFFF);
        out.w_u16(0, "_reuse_delay", "u16", 0);
        out.w_bool(0, "_realloc", "bool", false);
        return;
    }
    out.w_u16(0, "_cover", "u16", held ? held->cover_id : ucover::cover::no_id);
    out.w_u16(0, "_owner", "u16", holder ? holder->id : u16(0xFFFF));
    out.w_u16(0, "_reuse_delay", "u16", reuse_delay);
    out.w_bool(0, "_realloc", "bool", realloc);
}

} // namespace ucover
