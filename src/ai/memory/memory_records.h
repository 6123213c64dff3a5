#pragma once
// The records a brain keeps of what it remembers: memory_space::object_data
// (one remembered object: where it was felt and really was, how its
// position moves between them, whether it lives, and when it was first,
// last and validly seen), memory_space::memory_info (a record merged from
// the visual, sound and hit memories, with a flag for each) and
// initiator_info (who last caused danger to the
// brain, under its own spin lock).
//
// Threads: object_data as its holder's; initiator_info's fields are
// written and read under its lock (compare-and-swap 0 to -1, released by
// storing 0), since hits reach a brain from the threads that report them.

#include <atomic>

#include "animation/skeleton/ground_pos.h"
#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace memory_space {

struct object_data {
    _vec3<float> feel_pos = {0, 0, 0};
    _vec3<float> real_pos = {0, 0, 0};
    // Mode 1 moves from the felt to the real position over [t0, t1].
    u32 t0 = 0, t1 = 0;
    // 0 the felt position, 1 moving, 2 the real position.
    u8 position_mode = 0;
    u8 object_alive = 0;
    u16 object_id = 0xFFFF;
    gtl::weak_ptr<uobject> object;
    u32 first_time = 0, level_time = 0, valid_time = 0;
    // Where on the ground graph the felt position lies (mode 0).
    ground::pos ground = ground::pos::invalid();

    // The position at `now` by the mode: 2 the real one, 0 the felt one, 1
    // from the felt to the real one by the elapsed part of [t0, t1].
    _vec3<float> position_at(u32 now) const
    {
        if (position_mode == 2)
            return real_pos;
        if (position_mode != 1 || t1 <= t0)
            return position_mode == 1 ? real_pos : feel_pos;
        float k = float(now - t0) / float(t1 - t0);
        k = k < 0 ? 0 : (k > 1 ? 1 : k);
        return {feel_pos.x + (real_pos.x - feel_pos.x) * k, feel_pos.y + (real_pos.y - feel_pos.y) * k,
                feel_pos.z + (real_pos.z - feel_pos.z) * k};
    }
};

// A record as the memories together know it: in which of them the object
// is (an empty record when in none).
struct memory_info : object_data {
    u8 visual = 0, sound = 0, hit = 0;
    bool remembered() const { return visual || sound || hit; }
};

} // namespace memory_space

struct initiator_info {
    static constexpr float none = 3.4028235e38f;

    // Holds the lock for the scope.
    class lock_scope {
    public:
        explicit lock_scope(initiator_info& info) : m_info(info)
        {
            s32 expected = 0;
            while (!m_info.lock.compare_exchange_weak(expected, -1, std::memory_order_acquire))
                expected = 0;
        }
        ~lock_scope() { m_info.lock.store(0, std::memory_order_release); }

    private:
        initiator_info& m_info;
    };

    std::atomic<s32> lock{0};
    gtl::weak_ptr<uobject> object;
    _vec3<float> position = v3f_invalid;
    _vec3<float> source_position = {none, none, none};
    u32 time = 0;
    u32 ghost_time = 0xFFFFFFFF;
};
