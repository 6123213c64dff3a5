// The brain memory's saves: a memory short of a part writes only "valid"
// false and reads nothing more; the sight's records come back with their
// flags and choice, a record of an entity gone as none, a list longer than
// the sight holds keeps its first records and what follows still loads, a
// list cut short loads empty with a "!" line. A planted memory is a sound
// or a hit, and a refused lock is logged with both names.

#include <gtest/gtest.h>

#include "ai/squads/agent_memory.h"
#include "ai/memory/memory_managers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace brain_memory_cases {

// The object lies on the x axis, so seen, made at 5, stands exactly where the last sound and hit
// test plants its memory, {5, 0, 0}.
gtl::intrusive_ptr<uobject> make_object(float x)
{
    gtl::intrusive_ptr<uobject> o{new uobject};
    o->xform.c = {x, 0, 0, 1};
    return o;
}

// The reader is given a raw pointer into data. Taking the buffer by non-const reference keeps a
// caller from passing a temporary that would be gone before the archive is read.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Each test gets a constructed memory owned by self and one entity, seen, registered under id 700.
// Id 701 stays free for the test that needs an entity to vanish.
class brain_memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests place records at memory_now() - 100 and treat a level_time of 0 as an empty slot,
        // so the clock is moved well off its start first.
        clock.advance(1000);
        g_entities = &registry;
        // If this fails, gtest skips the test body but still runs TearDown, which therefore has to
        // cope with seen not being registered.
        ASSERT_TRUE(registry.e_register(uobject::object_ref(seen.get()), 700));
        memory.construct(self.get());
    }
    // The global points at a member of the fixture, and members die only after TearDown returns.
    // It is cleared here so that it never outlasts the registry.
    void TearDown() override
    {
        (void)registry.e_unregister(uobject::object_ref(seen.get()), 1);
        g_entities = nullptr;
    }
    // Members are destroyed in reverse order: memory goes first, while self, seen, the registry
    // and the clock still exist.
    level_test::manual_clock clock;
    entities_core registry;
    gtl::intrusive_ptr<uobject> self = make_object(0);
    gtl::intrusive_ptr<uobject> seen = make_object(5);
    base_memory_manager memory;
};

TEST_F(brain_memory, a_memory_short_of_a_part_saves_only_its_flag)
{
    // Losing one part of the six is enough to make the whole memory save as not valid.
    memory.drop(base_memory_manager::hit_part);
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        memory.save_active(out, memory_now());
        out.w_u32(0, "after", "u32", 6);
    });
    vfx::bytes expected = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_bool(0, "valid", "bool", false);
        out.w_u32(0, "after", "u32", 6);
    });
    EXPECT_EQ(data, expected);
    base_memory_manager loaded;
    // loaded was never constructed, so the load must stop at the flag. Reading one field more
    // would use up the marker that the next line expects to find.
    u_archive_ptr in = archive_of(data);
    loaded.load_active(*in, memory_now());
    EXPECT_EQ(in->r_u32(0, "after"), 6u) << "nothing more read";
}

// destroy takes the six parts only from a memory that holds them all: a
// memory never constructed has none, and is left as it is.
TEST_F(brain_memory, only_a_whole_memory_is_destroyed_and_it_is_absent_until_built_again)
{
    // A memory that was never built reports complete() but not attached(), so complete() alone
    // does not tell that an owner is there.
    base_memory_manager unbuilt;
    unbuilt.destroy();
    EXPECT_FALSE(unbuilt.attached());
    EXPECT_TRUE(unbuilt.complete()) << "its part marks left as they were";

    ASSERT_TRUE(memory.complete());
    memory.destroy();
    EXPECT_FALSE(memory.complete());
    EXPECT_EQ(memory.owner(), nullptr);
    EXPECT_EQ(memory.object_memory(), nullptr);
    // Destroying twice must change nothing: the construct that follows still has to bring back all
    // the parts.
    memory.destroy();
    memory.construct(self.get());
    EXPECT_TRUE(memory.complete());
    EXPECT_EQ(memory.object_memory(), memory.object());
}

TEST_F(brain_memory, the_sights_records_come_back_and_damaged_lists_load_empty)
{
    // count is the length the list claims and written is how many records really follow it. kept
    // is the number expected after the load, after tells whether the fields behind the list are
    // readable, and line whether a "!" line is logged.
    const struct {
        const char* name;
        u32 count, written;
        u16 id;
        u32 kept;
        bool after, line;
    } cases[] = {
        {"one record", 1, 1, 700, 1, true, false},
        {"an entity gone", 1, 1, 701, 0, true, false},
        {"more than the sight holds", 20, 20, 700, base_visual_memory_manager::capacity, true, true},
        {"a count past the data", 3, 1, 700, 0, false, true},
    };
    gtl::intrusive_ptr<uobject> gone = make_object(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entity 701 is registered only while the archive is written, so its id is saved like a
        // real one. It is unregistered before the load, which then finds nobody under that id and
        // drops the record.
        const bool goes = c.id == 701;
        if (goes) {
            ASSERT_TRUE(registry.e_register(uobject::object_ref(gone.get()), 701));
        }
        vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            // The parts are written in the order load_active reads them, with the sight's list
            // last. That list is built by hand because a real save could not claim three records
            // and hold one.
            out.w_bool(0, "valid", "bool", true);
            memory.visual()->save_active(out, memory_now());
            memory.threat()->save_active(out, memory_now());
            memory.enemy()->save_active(out, memory_now());
            out.w_u32(0, "_sight_records", "u32", c.count);
            for (u32 i = 0; i < c.written; ++i) {
                memory_space::memory_object record;
                record.object = a_find_entity(c.id);
                record.level_time = record.first_time = record.valid_time = memory_now() - 100;
                record.real_pos = record.feel_pos = {1, 2, 3};
                record.visual = true;
                record.save_active(out, memory_now());
                // 5 is binary 101: the outer two flags are set and the middle one is clear. It
                // comes back below as visible and los true, visible_strict false.
                out.w_bool8_bits(0, "sight", "bool8", 5);
            }
            // In the case of 3 claimed and 1 written the data ends inside the list, so the load
            // runs out of bytes in the second record.
            if (c.count == c.written) {
                out.w_u16(0, "_sight_enemy", "u16", c.id);
                out.w_u32(0, "after", "u32", 6);
            }
        });
        if (goes)
            (void)registry.e_unregister(uobject::object_ref(gone.get()), 1);
        base_memory_manager loaded;
        loaded.construct(self.get());
        support::log_capture lines;
        u_archive_ptr in = archive_of(data);
        loaded.load_active(*in, memory_now());
        const base_visual_memory_manager& sight = *loaded.visual();
        // The twenty records all name entity 700 and still fill the sight to its capacity, so
        // records of one entity are not merged on load.
        EXPECT_EQ(sight.count, c.kept);
        if (c.kept) {
            EXPECT_EQ(sight.records[0].identity, seen.get());
            EXPECT_TRUE(sight.visible(seen.get()));
            EXPECT_FALSE(sight.visible_strict(seen.get()));
            EXPECT_TRUE(sight.los(seen.get()));
            EXPECT_EQ(sight.records[0].data.level_time, memory_now() - 100);
        }
        if (c.after) {
            EXPECT_EQ(in->r_u32(0, "after"), 6u) << "what follows loads";
            EXPECT_EQ(loaded.enemy()->chosen.get(), c.id == 700 ? seen.get() : nullptr);
        }
        EXPECT_EQ(lines.has("! memory of"), c.line);
    }
}

TEST_F(brain_memory, a_planted_memory_is_a_sound_or_a_hit_and_a_refused_lock_names_both)
{
    plain_squad_memory pool;
    base_memory_manager planted;
    // The pool is declared before planted and so outlives the memory that works on it. The test
    // looks for its results in the pool's own lists.
    planted.pool(&pool);
    planted.construct(self.get());
    self->name(str_shared("planter"));
    seen->name(str_shared("friend"));
    // A slot with level_time 0 is empty and is passed over. The cast on the last return gives both
    // returns the same type, which a lambda with a deduced return type needs.
    auto heard = [&] {
        for (const memory_space::sound_object& r : pool.sound_objects)
            if (r.level_time != 0 && r.object.get() == seen.get())
                return &r;
        return static_cast<const memory_space::sound_object*>(nullptr);
    };
    auto felt = [&](const memory_space::objects<memory_space::hit_object>& list) {
        for (const memory_space::hit_object& r : list)
            if (r.level_time != 0 && r.object.get() == seen.get())
                return &r;
        return static_cast<const memory_space::hit_object*>(nullptr);
    };
    const _vec3<float> at = {5, 0, 0};

    // Even with so small a sound value the call leaves a hit record, valid for 3600000 ms, which
    // is one hour.
    planted.add_memory(at, seen.get(), false, false, 0.001f);
    EXPECT_EQ(heard(), nullptr) << "0.001 is no sound";
    ASSERT_NE(felt(pool.hit_objects), nullptr);
    EXPECT_EQ(felt(pool.hit_objects)->valid_time, memory_now() + 3600000);
    EXPECT_EQ(felt(pool.hit_threats), nullptr) << "a friend is no threat";

    planted.add_memory(at, seen.get(), false, false, 0.5f);
    ASSERT_NE(heard(), nullptr);
    EXPECT_EQ(heard()->type, 2);
    EXPECT_EQ(heard()->valid_time, memory_now() + 2500);

    support::log_capture lines;
    // The lock is refused, yet the sound is still planted, and with a sound value of 0. heard()
    // returns the first match, so the type 4 record must replace the earlier type 2 one or stand
    // ahead of it.
    planted.add_memory(at, seen.get(), false, true, 0);
    ASSERT_NE(heard(), nullptr);
    EXPECT_EQ(heard()->type, 4) << "a lock is heard as type 4";
    EXPECT_EQ(heard()->valid_time, memory_now() + 3600000);
    EXPECT_TRUE(lines.has("!G cannot lock enemy [friend] for [planter] - [enemy is dead or not enemy or in safety]"));
    EXPECT_EQ(planted.enemy()->locked_enemy.get(), nullptr);
}

TEST_F(brain_memory, a_saved_memory_reads_back_to_the_same_bytes)
{
    // A state other than 0 is needed here, since a free state has its timers reset on load.
    memory.threat()->state = 30;
    memory.threat()->la_free_timer = memory_now() + 500;
    memory.enemy()->enemy_remember_time = 4321;
    vfx::bytes first = vfx::archive_bytes(0, [&](u_archive& out) { memory.save_active(out, memory_now()); });
    base_memory_manager loaded;
    loaded.construct(self.get());
    u_archive_ptr in = archive_of(first);
    // The clock stands still between both saves and the load, so times stored relative to
    // memory_now() must give identical bytes.
    loaded.load_active(*in, memory_now());
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded.threat()->state, 30);
    vfx::bytes second = vfx::archive_bytes(0, [&](u_archive& out) { loaded.save_active(out, memory_now()); });
    EXPECT_EQ(first, second);
}

} // namespace brain_memory_cases
