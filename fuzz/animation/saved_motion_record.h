#pragma once
// One fuzz input as a motion block's saved record (an archive, its options
// byte first), loaded over the demo skeleton with its two motions
// (demo_motions.h), for the targets of the motion records: the record is
// stepped twice (16 ms, then 5 s), posed, asked for its movement, saved,
// and loaded into a second record, whose save each target compares as its
// record allows.

#include <cstdint>
#include <cstring>
#include <memory>

#include "animation/graph/as_cmds.h"
#include "animation/graph/as_context.h"
#include "animation/graph/as_runtime_data.h"
#include "core/archive/u_archive.h"
#include "demo_motions.h"
#include "fuzz_check.h"

template <class Block>
class saved_motion_record {
public:
    // Loads the input; a refused or failed load leaves no record.
    saved_motion_record(Block& block, const uint8_t* data, size_t size)
        : m_block(block), m_bytes(new u8[size ? size : 1])
    {
        // A heap block of exactly the input's size, so a read past it is seen.
        std::memcpy(m_bytes.get(), data, size);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(m_bytes.get(), s32(size)));
        u_archive_ptr in = create_u_archive_stream(reader);
        if (!in)
            return;
        m_options = in->options();
        m_context.skeleton_data = skeleton_with_motions().get();
        m_block.load_active(m_record, nullptr, *in, 0, m_context);
        if (in->failed())
            drop(m_record);
    }
    ~saved_motion_record()
    {
        drop(m_second);
        drop(m_record);
    }
    saved_motion_record(const saved_motion_record&) = delete;
    saved_motion_record& operator=(const saved_motion_record&) = delete;

    const as::runtime_data* record() const { return m_record; }
    const as::ls_context& ls() const { return m_ls; }

    // Steps the record twice, poses it and answers calc_move_info.
    bool step_pose_and_move()
    {
        m_context.delta_time = 16;
        (void)m_block.update(m_record, 1000, 1016, m_context, nullptr);
        m_context.delta_time = 5000;
        (void)m_block.update(m_record, 1016, 6016, m_context, nullptr);
        as::cmds_t list;
        as::calc_result result{&list, nullptr, nullptr};
        const as::calc_context calc = as::calc_of(m_context);
        (void)m_block.calculate(m_record, as::bone_mask(), calc, result);
        int moving = 0, absolute = 0;
        uskeleton::motion_key key, cycle_key;
        uskeleton::move_ideal ideal;
        float cycle = 0;
        return m_block.calc_move_info(m_record, calc, moving, key, ideal, absolute, cycle_key, cycle);
    }

    // The second load of the record's save.
    struct reload {
        bool failed = false;
        // Loaded, and saves again to the first save's bytes.
        bool loaded = false;
        bool same = false;
    };
    reload save_and_load_again()
    {
        const vfx::bytes first = saved(m_record);
        gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
        u_archive_ptr in = create_u_archive_stream(again);
        check(in != nullptr);
        m_block.load_active(m_second, nullptr, *in, 0, m_context);
        reload answer;
        answer.failed = in->failed();
        answer.loaded = m_second != nullptr;
        answer.same = answer.loaded && saved(m_second) == first;
        return answer;
    }

private:
    vfx::bytes saved(const as::runtime_data* rd) const
    {
        return vfx::archive_bytes(m_options, [&](u_archive& out) { m_block.save_active(rd, nullptr, out, m_ls); });
    }
    void drop(as::runtime_data*& rd)
    {
        if (rd)
            m_block.destroy_runtime_data(rd, m_context);
        rd = nullptr;
    }

    Block& m_block;
    std::unique_ptr<u8[]> m_bytes;
    u8 m_options = 0;
    const as::ls_context m_ls{skeleton_with_motions(), nullptr};
    as::arena_state m_arena;
    as::update_context m_context{m_arena};
    as::runtime_data* m_record = nullptr;
    as::runtime_data* m_second = nullptr;
};
