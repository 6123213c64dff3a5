// Loading the motions of a set into their slots: at once (load_single) or
// streamed by the streaming server (prefetch, motion_streamer).

#include <atomic>
#include <cstring>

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

// Streams the motion files of one folder of a set into their slots, up to
// `capacity` of them as one item: they are looked up and read together
// (vfs::ropen_raw_files), unpacked together, and the commit (on the thread
// that commits the server) makes each motion and publishes it whole. The
// item copies the names it needs when it is filled, on the thread that
// queues it.
class motion_batch final : public streaming::wi {
public:
    static constexpr u32 capacity = 64;

    motion_batch(const char* folder, u32 folder_index, const skeleton_value& skeleton, motions_value& owner)
        : wi(str_shared(folder)), m_skeleton(skeleton), m_owner(owner), m_folder(folder_index)
    {
    }

    u32 folder() const { return m_folder; }
    bool full() const { return m_count == capacity; }

    // Adds motion `id` and its file name ("<name>.m2"); a name that cannot
    // be kept is left empty, which no file has.
    void add(motion_id id)
    {
        const str_shared& name = m_owner.motions[id].second;
        const u32 at = m_text.size();
        m_ids[m_count] = id;
        m_name_at[m_count] = at;
        ++m_count;
        if (!m_text.resize(at + name.size() + sizeof(extension))) {
            m_name_at[m_count - 1] = empty_name;
            return;
        }
        std::memcpy(m_text.data() + at, name.c_str(), name.size());
        std::memcpy(m_text.data() + at + name.size(), extension, sizeof(extension));
    }

    void _download() override
    {
        const char* names[capacity];
        for (u32 i = 0; i < m_count; ++i)
            names[i] = file_name(i);
        vfs::ropen_raw_files(m_name.c_str(), names, m_count, m_files);
    }

    void _decompress() override
    {
        for (u32 i = 0; i < m_count; ++i)
            if (m_files[i].unpacked_size != 0 && m_files[i].reader)
                m_files[i].reader = unpacked_reader(file_name(i), m_files[i].reader.get(), m_files[i].unpacked_size);
    }

    void commit() override
    {
        for (u32 i = 0; i < m_count; ++i) {
            const motion_id id = m_ids[i];
            motion* made = nullptr;
            if (m_files[i].reader)
                made = checked(motion::create_mt(*m_files[i].reader, m_owner.motions[id].second.c_str(), &m_skeleton),
                               m_owner);
            m_files[i].reader = nullptr;
            slot_of(m_owner, id).store(made, std::memory_order_release);
        }
    }

private:
    static constexpr char extension[] = ".m2";
    static constexpr u32 empty_name = 0xFFFFFFFFu;

    const char* file_name(u32 i) const { return m_name_at[i] == empty_name ? "" : m_text.data() + m_name_at[i]; }

    // Both live until the item is committed: the set is awaited
    // (mpf_prefetch_sync) before skeletons are purged.
    const skeleton_value& m_skeleton;
    motions_value& m_owner;
    const u32 m_folder;
    u32 m_count = 0;
    motion_id m_ids[capacity];
    u32 m_name_at[capacity];
    u_vector<char> m_text;
    vfs::raw_file m_files[capacity];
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

void motions_value::stream(const u_vector<u16>& ids, const skeleton_value& skeleton)
{
    // Streamed items are committed by the server's main thread only: a pass
    // on another thread (a map load runs on the secondary thread) loads at
    // once, so that its wait never depends on another thread's frames.
    if (!g_streamer || !g_streamer->running() || !g_streamer->commits_here()) {
        for (u16 id : ids)
            (void)load_single(motion_id(id), &skeleton);
        return;
    }
    motion_batch* batch = nullptr;
    char folder[512];
    for (u16 id : ids) {
        const u32 index = folder_of(motion_id(id));
        if (batch && (batch->folder() != index || batch->full())) {
            g_streamer->add(batch);
            batch = nullptr;
        }
        if (!batch) {
            if (!folder_path(index, folder, sizeof folder)) {
                slot_of(*this, motion_id(id)).store(nullptr, std::memory_order_release);
                continue;
            }
            batch = new motion_batch(folder, index, skeleton, *this);
        }
        batch->add(motion_id(id));
    }
    if (batch)
        g_streamer->add(batch);
}

void motions_value::prefetch(const u_vector<u16>& ids, const skeleton_value& skeleton, bool unload)
{
    // The ids from the last (smallest) towards the first.
    s32 next = s32(ids.size()) - 1;
    u_vector<u16> streamed;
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
                if (!grown(streamed.push_back(u16(k)), "motion prefetch"))
                    (void)load_single(motion_id(k), &skeleton);  // no slot stays in flight
            }
            --next;
        } else if (unload && slot && slot != in_flight()) {
            motion* loaded = slot;
            slot_of(*this, motion_id(k)).store(nullptr, std::memory_order_release);
            motion::destroy(loaded);
        }
        ++k;
    }
    stream(streamed, skeleton);
}

} // namespace uskeleton
