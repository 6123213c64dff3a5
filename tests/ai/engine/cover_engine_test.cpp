// The demo level's covers through the real engine: the level's load reads
// the cover type table, the hall's four covers with their names, group and
// links and its two human combat covers; a locker holds cover 2 for the
// demo's simple NPC body, and the covers' active data keeps the owner, the
// lock count and the time left through a save and a load.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/engine/cengine.h"

namespace {

class cover_engine : public support::demo_engine<&support::write_packed_demo_content> {};

TEST_F(cover_engine, the_demo_level_loads_its_covers_and_a_save_keeps_their_locks)
{
    ASSERT_TRUE(support::start_demo_level(2));
    ucover::manager& covers = *ucover_manager;
    ASSERT_EQ(covers.covers.size(), 4u);
    EXPECT_EQ(covers.names.size(), 4u);
    EXPECT_EQ(covers.groups.size(), 1u);
    EXPECT_EQ(covers.links.size(), 2u);
    EXPECT_EQ(covers.hccs.size(), 2u);
    EXPECT_EQ(covers.cover_types.size(), 2u);
    EXPECT_TRUE(covers.covers[0].human_stand());
    EXPECT_FALSE(covers.covers[1].human_stand());

    const gtl::weak_ptr<uobject> body = g_entities->e_find(vfx::demo_simple_id);
    ASSERT_NE(body.get(), nullptr);
    ucover::cover_locker locker;
    ASSERT_TRUE(locker.lock(covers.find(2), body, 700, true));
    ASSERT_TRUE(covers.covers[2].try_lock(body));
    covers.covers[1].next_lock = engine.timing().engine_time() + 2500;
    covers.covers[2].next_lock = engine.timing().engine_time() + 2500;

    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) {
        covers.save_active(out);
        locker.save_active(out);
    });
    locker.unlock(0);
    covers.covers[2].owner.reset();
    covers.covers[2].lock_count = 0;
    covers.covers[1].next_lock = 0;
    covers.covers[2].next_lock = 0;
    support::frames(3);

    const u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    ASSERT_TRUE(in);
    const u32 now = engine.timing().engine_time();
    covers.load_active(*in, 0);
    ucover::cover_locker loaded;
    loaded.load_active(*in, 0);
    EXPECT_EQ(covers.covers[2].owner.get(), body.get());
    EXPECT_EQ(covers.covers[2].lock_count, 2);
    EXPECT_EQ(loaded.cover.get(), &covers.covers[2]);
    EXPECT_EQ(loaded.owner.get(), body.get());
    EXPECT_TRUE(loaded.realloc);
    EXPECT_EQ(loaded.reuse_delay, 700);
    // The time left when saved, from the time of the load.
    EXPECT_GE(covers.covers[2].next_lock, now + 2400);
    EXPECT_LE(covers.covers[2].next_lock, now + 2500);
    EXPECT_EQ(covers.covers[1].next_lock, 0u) << "a deadline without an owner is cleared on loading";
}

} // namespace
