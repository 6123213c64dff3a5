// The common combat task's grenade source: a cover of the grenade type round
// the NPC, kept while within 5 m, given up beyond the cover's radius, and
// searched again between the two at most every 500 ms.

#include <gtest/gtest.h>

#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/cover_fixture.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/common_combat_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"

namespace grenade_source_cases {

class walker_kind : public uobject {
public:
    int pathfind_shape_type() const override { return 0; }
};
using walker = uobject_t<walker_kind, 1, 25>;

class plain_brain final : public base_brain_unit {};

// Two covers: a grenade cover at x 3 with a 10 m radius (id 0), one of
// another type at x 1 (id 1).
class grenade_source : public cover_tests::cover_fixture {
protected:
    // The type table is loaded before the level whose covers refer to it, and the brain is built
    // on the NPC before the task is added to it.
    void SetUp() override
    {
        cover_fixture::SetUp();
        cover_files::type_spec types;
        types.inner_types = {"low_wall"};
        // A cover's cover_type is its place in this list, so 0 below picks the entry with type 14
        // and 1 the entry with type 1.
        types.types = {{"grenade_stand", 14, 0}, {"crate_stand", 1, 0}};
        types.link_masks = {0x01};
        const std::vector<u8> file = cover_files::type_file(types);
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
        ASSERT_TRUE(in);
        table().load(*in);
        cover_files::level_spec level;
        cover_files::cover_spec grenade, other;
        grenade.position[0] = 3;
        grenade.radius = 255;
        grenade.cover_type = 0;
        // This cover is nearer to the NPC at 0 than the grenade cover, so a search that ignored
        // the type would return id 1.
        other.position[0] = 1;
        other.cover_type = 1;
        level.covers = {grenade, other};
        ASSERT_TRUE(load(level));
        brain.construct(npc.get(), nullptr);
        ASSERT_TRUE(brain.tasks.add_task(&task));
    }

    void npc_at(float x) { npc->xform.c = {x, 0, 0, 1}; }
    // The timing clamps a frame at 200 ms.
    void later(u32 ms)
    {
        // For 600 ms the loop advances twice and leaves 200 for the last call, which makes three
        // full steps.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    // 0xFFFF stands for no source, so a lost source cannot be mistaken for cover 0.
    u16 source_id() const
    {
        return task.grenade_source().expired() ? 0xFFFF : task.grenade_source().get()->cover_id;
    }

    gtl::intrusive_ptr<walker> npc{new walker};
    plain_brain brain;
    common_combat_task task;
};

TEST_F(grenade_source, a_near_source_is_kept_and_a_farther_one_searched_at_most_every_500_ms)
{
    npc_at(0);
    EXPECT_TRUE(task.find_grenade_source());
    EXPECT_EQ(source_id(), 0) << "only the grenade type";
    const u32 first_search = task.grenade_search_timer;
    EXPECT_NE(first_search, 0u);

    // 600 ms is past the search interval, so the unchanged timer shows that the distance of 3 m,
    // not the interval, prevented a search.
    later(600);
    EXPECT_TRUE(task.find_grenade_source());
    EXPECT_EQ(task.grenade_search_timer, first_search) << "within 5 m: kept without a search";

    npc_at(-2.5f); // 5.5 m from the source, inside its radius, outside the search window
    // The last search was 600 ms ago, so a new one may run at once. It moves the timer on even
    // though it finds nothing.
    EXPECT_FALSE(task.find_grenade_source()) << "a search finds none within 5 m";
    const u32 second_search = task.grenade_search_timer;
    EXPECT_GT(second_search, first_search);
    EXPECT_FALSE(task.find_grenade_source());
    EXPECT_EQ(task.grenade_search_timer, second_search) << "no search before 500 ms";
}

TEST_F(grenade_source, beyond_its_radius_a_source_is_no_use_and_nothing_is_searched)
{
    npc_at(0);
    ASSERT_TRUE(task.find_grenade_source());
    // 51 / 255 * 10 m = 2 m, while the NPC stands 3 m away. The source is within the 5 m that
    // would otherwise keep it, so the radius has to be tested first.
    table().covers[0].radius = 51; // 2 m
    later(600);
    // Enough time has passed for a search, so an unchanged timer means that the radius ended the
    // call before any search.
    const u32 searched = task.grenade_search_timer;
    EXPECT_FALSE(task.find_grenade_source());
    EXPECT_EQ(task.grenade_search_timer, searched);
    EXPECT_EQ(source_id(), 0) << "held, though of no use from here";
}

TEST_F(grenade_source, a_save_keeps_the_source_by_its_cover_id)
{
    npc_at(0);
    ASSERT_TRUE(task.find_grenade_source());
    // The source has to come back under both archive option values.
    for (u8 options : {u8(0), u8(1)}) {
        const std::vector<u8> saved =
            vfx::archive_bytes(options, [&](u_archive& out) { task.save_active(out, npc.get()); });
        // A new task has no source of its own, so whatever it holds after loading was read from
        // the archive.
        common_combat_task loaded;
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        loaded.load_active(*in, npc.get(), 30);
        ASSERT_FALSE(loaded.grenade_source().expired()) << int(options);
        // The level stays loaded throughout, so the saved id has to resolve to the very same cover
        // object.
        EXPECT_EQ(loaded.grenade_source().get(), task.grenade_source().get());
    }
}

} // namespace grenade_source_cases
