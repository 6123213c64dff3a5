// Loading the motions of a set into their slots: at once (load_single) or
// streamed by the streaming server (prefetch, motion_streamer).

#include <atomic>

#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"

namespace uskeleton {

namespace {

std::atomic_ref<motion*> slot_of(const motions_value& set, motion_id id)
{
    return std::atomic_ref<motion*>(const_cast<motion*&>(set.motions[id].first));
}

// A motion file whose crc or bone count is not the set's would index past
// its skeleton's bones: it is destroyed, and the slot stays empty.
motion* checked(motion* made, const motions_value& set)
{
    if (made && (made->crc != set.crc || made->bone_count != set.bone_count))
        motion::destroy(made);
    return made;
}

// Streams one motion file into its slot. Download and unpacking are the
// base's; the commit (on the thread that commits the server) makes the
// motion and publishes it whole.
class motion_streamer final : public streaming::wi {
public:
    motion_streamer(const str_shared& path, const skeleton_value& skeleton, motions_value& owner, motion_id id)
        : wi(path), m_skeleton(skeleton), m_owner(owner), m_id(id)
    {
    }

    void commit() override
    {
        motion* made = nullptr;
        if (m_reader)
            made = checked(motion::create_mt(*m_reader, m_owner.motions[m_id].second.c_str(), &m_skeleton), m_owner);
        slot_of(m_owner, m_id).store(made, std::memory_order_release);
    }

private:
    // Both live until the item is committed: the set is awaited
    // (mpf_prefetch_sync) before skeletons are purged.
    const skeleton_value& m_skeleton;
    motions_value& m_owner;
    const motion_id m_id;
};

} // namespace

motion* motions_value::in_flight()
{
    // Its address only: a reserved value no allocation can return.
    alignas(16) static const char marker = 0;
    return reinterpret_cast<motion*>(const_cast<char*>(&marker));
}

motion* motions_value::resident(motion_id id) const
{
    if (id >= motions.size())
        return nullptr;
    motion* m = slot_of(*this, id).load(std::memory_order_acquire);
    return m == in_flight() ? nullptr : m;
}

motion* motions_value::load_single(motion_id id, const skeleton_value* skeleton)
{
    char path[512];
    if (!path_of(id, path, sizeof path))
        return nullptr;
    gtl::intrusive_ptr<vfs::ireader> in = vfs::ropen(path);
    const char* name = motions[id].second.c_str();
    motion* made = nullptr;
    if (in && motion::validate(*in, crc, bone_count, name)) {
        in->seek(0);
        made = checked(motion::create(*in, name, skeleton, false), *this);
    }
    slot_of(*this, id).store(made, std::memory_order_release);
    return made;
}

void motions_value::load_single_mt(motion_id id, const skeleton_value& skeleton)
{
    // Streamed items are committed by the server's main thread only: a pass
    // on another thread (a map load runs on the secondary thread) loads at
    // once, so that its wait never depends on another thread's frames.
    if (!g_streamer || !g_streamer->running() || !g_streamer->commits_here()) {
        (void)load_single(id, &skeleton);
        return;
    }
    char path[512];
    if (!path_of(id, path, sizeof path)) {
        slot_of(*this, id).store(nullptr, std::memory_order_release);
        return;
    }
    g_streamer->add(new motion_streamer(str_shared(path), skeleton, *this, id));
}

void motions_value::prefetch(const u_vector<u16>& ids, const skeleton_value& skeleton, bool unload)
{
    // The ids from the last (smallest) towards the first.
    s32 next = s32(ids.size()) - 1;
    for (u32 k = 0; k < motions.size();) {
        if (next >= 0 && ids[u32(next)] < k) {
            --next;  // a duplicate
            continue;
        }
        const bool wanted = next >= 0 && ids[u32(next)] == k;
        motion*& slot = motions[k].first;
        if (wanted) {
            if (!slot) {
                slot_of(*this, motion_id(k)).store(in_flight(), std::memory_order_release);
                load_single_mt(motion_id(k), skeleton);
            }
            --next;
        } else if (unload && slot && slot != in_flight()) {
            motion* loaded = slot;
            slot_of(*this, motion_id(k)).store(nullptr, std::memory_order_release);
            motion::destroy(loaded);
        }
        ++k;
    }
}

} // namespace uskeleton
