// The cover motion over the demo skeleton: its script (the static motion's
// fields and the ideal-move settings) loads and saves back alike; it plays
// the stride while its cover move follows the destination its parameter
// names, reports that move to the bone calculation and saves it with the
// record; a record whose motion is over leaves the move alone; a body
// carried by the reported moves, as its root mover carries it, ends at a
// cover of the level's cover table.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/motions/as_cover_motion.h"
#include "animation/graph/states/as_state.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "graph_fixtures.h"
#include "ai/cover/ucover.h"
#include "core/math/object_math.h"
#include "objects/base/uobject.h"
#include "objects/motion/ideal_move.h"
#include "pose_fixtures.h"

namespace {

class as_cover : public ::testing::Test {
protected:
    as_cover()
    {
        graph_test::ensure_registry();
        uskeleton::param cover_param;
        cover_param.name = str_shared("cover");
        EXPECT_TRUE(pose.skeleton->params.push_back(cover_param));
        context.skeleton_data = pose.skeleton.get();
        destination->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 1, 1}};
        EXPECT_TRUE(values.resize(pose.skeleton->params.size()));
        values[pose.skeleton->params.size() - 1].assign(gtl::weak_ptr<uobject>(destination));
        context.params = &values;
    }
    ~as_cover() override
    {
        if (rd && block)
            block->destroy_runtime_data(rd, context);
    }

    // A root whose start block is a cover motion of the stride (script
    // flags as static_motion_block's) aimed at the "cover" parameter.
    vfx::bytes script(u8 flags) const
    {
        vfx::anim_state root;
        vfx::cover_settings cover;
        cover.pos_target = "cover";
        cover.switches = 0x01;
        cover.offset_t[2] = 0.5f;
        root.parent_link = u32(root.graph.add(vfx::cover_motion_block({"stride", 1, 0.75f, 0, 0, 1.0f, flags}, cover)));
        return vfx::anim_script(root);
    }
    bool load(u8 flags)
    {
        loaded = graph_test::load_root(script(flags), ls);
        block = loaded ? cover_of(loaded->start_block()) : nullptr;
        return block != nullptr;
    }
    static as::cover_motion* cover_of(as::block_data* b)
    {
        // Only a block offering ideal-move settings and a motion is one.
        return b && b->dcast_move_ideal() && b->dcast_motion_info() ? static_cast<as::cover_motion*>(b) : nullptr;
    }
    as::cover_motion_runtime_data& record() { return *static_cast<as::cover_motion_runtime_data*>(rd); }

    pose_test::posed_skeleton pose;
    as::ls_context ls{pose.skeleton, nullptr};
    gtl::intrusive_ptr<uobject> destination{new uobject};
    scripted_control::params values;
    as::arena_state scratch;
    as::update_context context{scratch};
    std::unique_ptr<as::state> loaded;
    as::cover_motion* block = nullptr;
    as::runtime_data* rd = nullptr;
};

TEST_F(as_cover, its_script_loads_the_motion_and_the_ideal_move_settings_and_saves_back_alike)
{
    ASSERT_TRUE(load(0x12));
    EXPECT_EQ(block->motion(), pose_test::stride);
    EXPECT_EQ(block->flags(), as::static_motion::flag_cover | as::static_motion::flag_root_movement |
                                  (1u << 2));
    EXPECT_FLOAT_EQ(block->e_force_speed(), 0.75f);
    const as::move_ideal& settings = block->settings();
    EXPECT_EQ(settings.pos_target, pose.skeleton->params.size() - 1) << "the \"cover\" parameter";
    EXPECT_EQ(settings.rot_target, as::block_data::no_param);
    EXPECT_EQ(settings.switches, as::move_ideal::move_to);
    EXPECT_FLOAT_EQ(settings.dest_offset_t.z, 0.5f);
    EXPECT_EQ(graph_test::save_root(*loaded, 0x10, ls), script(0x12));

    vfx::anim_state plain;
    plain.parent_link = u32(plain.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0})));
    auto motion = graph_test::load_root(vfx::anim_script(plain), ls);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->start_block()->dcast_move_ideal(), nullptr) << "a static motion has no ideal move";
}

TEST_F(as_cover, its_move_follows_the_cover_while_the_motion_plays_and_is_reported_and_saved)
{
    ASSERT_TRUE(load(0x10));
    block->create_runtime_data(rd, context);
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(record().cover.flags, 0u) << "a new record has no move";
    EXPECT_TRUE(block->need_start_stop(rd));
    ASSERT_TRUE(block->start_ex(rd, 1000, context, str_shared()));
    const uskeleton::move_ideal& cover = record().cover;
    EXPECT_NEAR(cover.target_position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(cover.target_position.z, 1.5f, 1e-5f) << "the destination and its offset";
    EXPECT_TRUE(cover.flags & uskeleton::move_ideal::target_position_given);
    EXPECT_FALSE(block->need_start_stop(rd)) << "a valid cover move, without the cover flag";
    uskeleton::motion_key none;
    EXPECT_FALSE(block->start_p2p(rd, none, 0, 0, 0, 1000, context)) << "the cover move is the only one";
    EXPECT_EQ(rd->p2p_move_ideal, nullptr);

    // The destination moves: each update follows it, up to the play's end.
    destination->xform.c.x = 4.0f;
    context.delta_time = 100;
    u32 now = 1000;
    float last_progress = cover.time;
    for (int i = 0; i < 5; ++i, now += 100) {
        ASSERT_TRUE(block->update(rd, now, now + 100, context, nullptr));
        EXPECT_GT(cover.time, last_progress) << "step " << i;
        last_progress = cover.time;
    }
    EXPECT_NEAR(cover.target_position.x, 4.0f, 1e-5f);

    const as::calc_context calc = as::calc_of(context);
    int moving = 0, absolute = 0;
    uskeleton::motion_key key, whole;
    uskeleton::move_ideal reported;
    float cycle = 0;
    ASSERT_TRUE(block->calc_move_info(rd, calc, moving, key, reported, absolute, whole, cycle));
    EXPECT_EQ(reported.flags, cover.flags);
    EXPECT_EQ(reported.target_position.x, cover.target_position.x);
    EXPECT_EQ(reported.time, cover.time);
    EXPECT_FALSE(block->calc_move_info(nullptr, calc, moving, key, reported, absolute, whole, cycle));

    const vfx::bytes saved = graph_test::saved_record(*block, rd, ls);
    bool failed = true;
    as::runtime_data* back = graph_test::loaded_record(*block, saved, context, failed);
    ASSERT_FALSE(failed);
    ASSERT_NE(back, nullptr);
    const auto& back_cover = static_cast<const as::cover_motion_runtime_data*>(back)->cover;
    EXPECT_EQ(back_cover.flags, cover.flags);
    EXPECT_EQ(back_cover.time, cover.time);
    EXPECT_EQ(back_cover.target_position.x, cover.target_position.x);
    EXPECT_EQ(graph_test::saved_record(*block, back, ls), saved) << "saved again, the same bytes";
    block->destroy_runtime_data(back, context);
}

// A record faded out is over: that update answers false, the runner
// releases the record, and the cover move is not touched.
TEST_F(as_cover, a_record_faded_out_leaves_its_cover_move_alone)
{
    ASSERT_TRUE(load(0x04));
    block->create_runtime_data(rd, context);
    ASSERT_TRUE(block->start_ex(rd, 1000, context, str_shared()));
    context.delta_time = 100;
    ASSERT_TRUE(block->update(rd, 1000, 1100, context, nullptr));
    const float progress = record().cover.time;
    destination->xform.c.x = 9.0f;
    record().state = 3;
    record().falloff = 1000.0f;
    EXPECT_FALSE(block->update(rd, 1100, 1200, context, nullptr));
    EXPECT_EQ(record().cover.time, progress);
    EXPECT_NEAR(record().cover.target_position.x, 3.0f, 1e-5f) << "not followed after the end";
}

// The "cover" parameter names a cover of the level's table at (3, 0, 1):
// each update's reported movement and cover move place the body as its
// root mover does (the movement, then the move bent toward the target),
// and when the stride has played once the body stands at the cover's
// place and its 0.5 m offset, within 1 cm.
TEST_F(as_cover, a_body_carried_by_its_moves_ends_at_a_cover_within_a_centimetre)
{
    ucover::manager& table = *ucover_manager;
    ASSERT_TRUE(table.covers.resize(1));
    table.covers[0].cover_id = 0;
    table.covers[0].position = {3, 0, 1, 1};
    table.covers[0].direction = compression::compress::normal({0, 0, 1});
    values[pose.skeleton->params.size() - 1].assign(table.find(0));
    ASSERT_TRUE(load(0x10));
    block->create_runtime_data(rd, context);
    ASSERT_TRUE(block->start_ex(rd, 1000, context, str_shared()));
    ASSERT_TRUE(record().cover.flags & uskeleton::move_ideal::target_position_given);
    const _vector target = record().cover.target_position;

    // `alone` is carried by the movement only, never bent.
    _matrix body = m4f_identity, alone = m4f_identity;
    context.delta_time = 33;
    const as::calc_context calc = as::calc_of(context);
    u32 now = 1000;
    float progress = 0;
    for (int frame = 0; frame < 200 && progress < 1.0f; ++frame, now += 33) {
        ASSERT_TRUE(block->update(rd, now, now + 33, context, nullptr)) << "frame " << frame;
        int moving = 0, absolute = 0;
        uskeleton::motion_key key, whole;
        uskeleton::move_ideal ideal;
        float cycle = 0;
        ASSERT_TRUE(block->calc_move_info(rd, calc, moving, key, ideal, absolute, whole, cycle));
        const _matrix step = object_math::key_matrix(key.rotation, key.position);
        alone = object_math::product(step, alone);
        _matrix moved = object_math::product(step, body);
        if (ideal.flags & uskeleton::move_ideal::target_position_given)
            ideal_move::process_ideal(moved, ideal, 0, {}, nullptr);
        body = moved;
        ASSERT_TRUE(block->progress(rd, calc, progress));
    }
    EXPECT_GE(progress, 1.0f) << "the stride played once";
    EXPECT_NEAR(target.x, 3.0f, 1e-5f);
    EXPECT_NEAR(target.z, 1.5f, 1e-5f) << "the cover's place and the offset";
    EXPECT_NEAR(body.c.x, target.x, 0.01f) << "at the cover, within 1 cm";
    EXPECT_NEAR(body.c.y, target.y, 0.01f);
    EXPECT_NEAR(body.c.z, target.z, 0.01f);
    EXPECT_GT(std::fabs(alone.c.x - target.x) + std::fabs(alone.c.z - target.z), 1.0f)
        << "the stride alone ends elsewhere (" << alone.c.x << ", " << alone.c.z << "), at (" << body.c.x << ", "
        << body.c.z << ") bent toward (" << target.x << ", " << target.z << ")";
    table.covers.clear();
}

} // namespace
