// Soft-body models without a device: the buffer allocator's size classes,
// recycling and queue, the soft-body data interface (buffers a frame
// later, the copy uploaded at a later frame's draw, refusals that keep the
// previous data, read-back) and the commands a draw records.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/models/model_soft.h"

namespace {

using urender::model_soft;
using urender::vbib_allocator;
using vformat::v_soft_vertex;

// The allocator of a renderer being made and destroyed around each case;
// draws are recorded for a logging device and replayed before the buffers
// go (the recorder holds no references).
struct soft_models : ::testing::Test {
    soft_models() { model_soft::init_vbibs(); }
    ~soft_models() override
    {
        // The order matters: the recorded draws replay while the model still holds its buffers,
        // the model then gives its slots back, and the pools go last. This body runs before the
        // members are destroyed, so the recorder is still there for the replay.
        backend_mt.kickoff(false);
        model.release_data();
        model_soft::deinit_vbibs();
    }

    static vbib_allocator& allocator() { return *model_soft::allocator(); }

    test_backend::recorder_on_double recorder;

    // Buffers for `indices` and `vertices`, a frame apart as a cloth shell
    // gets them.
    void initialize(u32 indices, u32 vertices)
    {
        // The first call finds no buffer to take, so it queues a size class for each kind.
        // update_vbibs makes the queued buffers and the second call takes them. A failed ASSERT
        // here ends this helper, not the case that called it.
        model.init_data(indices, vertices, 0);
        model_soft::update_vbibs();
        model.init_data(indices, vertices, 0);
        ASSERT_TRUE(model.initialized());
    }

    static std::vector<v_soft_vertex> sheet(u32 count, float y)
    {
        std::vector<v_soft_vertex> vertices(count);
        // y is the same for the whole sheet, so a single y read back tells which of several sheets
        // reached the buffer.
        for (u32 i = 0; i < count; ++i)
            vertices[i] = {float(i), y, 0, 0, {0, 0, 1}, s16(i), 0};
        return vertices;
    }

    model_soft model;
    const std::vector<u16> triangle = {0, 1, 2};
    const _aabb3 box = {{0, 0, 0, 0}, {2, 1, 0, 0}};
};

TEST(vbib_allocator, size_classes_are_powers_of_two_from_two_bytes)
{
    // Class n holds 2 to the power n + 1 bytes, rounded up from the request: 100 * 32 = 3200 goes
    // to 4096, which is 2^12, so class 11, while 4097 needs 8192 and class 12. Zero bytes fall
    // into class 0 instead of failing.
    const struct {
        u32 bytes;
        u16 size_class;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {100 * 32, 11}, {4096, 11}, {4097, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(vbib_allocator::size_class_of(c.bytes), c.size_class) << c.bytes;
}

TEST(vbib_allocator, a_new_class_is_queued_and_made_at_the_frame_step)
{
    vbib_allocator allocator;
    urender::vbib_slot where;
    EXPECT_FALSE(allocator.alloc(vbib_allocator::vertices, 3200, where));
    // 3200 and 3000 both round up to 4096, yet the second miss adds an entry of its own rather
    // than joining the first.
    EXPECT_FALSE(allocator.alloc(vbib_allocator::vertices, 3000, where));
    EXPECT_EQ(allocator.pending_count(vbib_allocator::vertices), 2u) << "a class listed twice gets two buffers";
    allocator.create_pending();
    EXPECT_EQ(allocator.pool_size(vbib_allocator::vertices, 11), 2u);
    EXPECT_EQ(allocator.pending_count(vbib_allocator::vertices), 0u);

    // 4096 is the largest request class 11 takes. Neither of the two new buffers has been given
    // back yet, so nothing is held back and slot 0 is granted.
    urender::buffer_ref first = allocator.alloc(vbib_allocator::vertices, 4096, where);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 4096u);
    EXPECT_EQ(where.size_class, 11);
    EXPECT_EQ(where.slot, 0);
    EXPECT_EQ(allocator.pool_size(vbib_allocator::indices, 11), 0u) << "the kinds have pools of their own";
}

TEST(vbib_allocator, the_buffer_given_back_last_waits_for_another_to_come_back)
{
    vbib_allocator allocator;
    urender::vbib_slot a_slot, b_slot;
    (void)allocator.alloc(vbib_allocator::indices, 6, a_slot);
    allocator.create_pending();
    urender::buffer_ref a = allocator.alloc(vbib_allocator::indices, 6, a_slot);
    ASSERT_TRUE(a);
    urender::ogl_buffer* a_buffer = a.get();
    // free leaves the caller with neither a reference nor a slot, so the raw pointer taken before
    // it is what later grants are compared with.
    allocator.free(vbib_allocator::indices, a, a_slot);
    EXPECT_FALSE(a);
    EXPECT_EQ(a_slot.slot, urender::vbib_slot::none);

    EXPECT_FALSE(allocator.alloc(vbib_allocator::indices, 6, b_slot)) << "the only free buffer was given back last";
    EXPECT_EQ(allocator.pending_count(vbib_allocator::indices), 1u);
    allocator.create_pending();
    urender::buffer_ref b = allocator.alloc(vbib_allocator::indices, 6, b_slot);
    ASSERT_TRUE(b);
    EXPECT_NE(b.get(), a_buffer);
    EXPECT_EQ(b_slot.slot, 1);
    // Giving b back makes it the last one returned, which ends the wait of the first buffer: slot
    // 0 is granted and b is now the one held back.
    allocator.free(vbib_allocator::indices, b, b_slot);
    urender::buffer_ref again = allocator.alloc(vbib_allocator::indices, 6, a_slot);
    EXPECT_EQ(again.get(), a_buffer) << "another buffer came back: the first one may go out again";
}

TEST(vbib_allocator, grants_from_before_a_cleanup_are_ignored_when_they_come_back)
{
    vbib_allocator allocator;
    urender::vbib_slot old_slot, new_slot;
    (void)allocator.alloc(vbib_allocator::vertices, 64, old_slot);
    allocator.create_pending();
    urender::buffer_ref old_buffer = allocator.alloc(vbib_allocator::vertices, 64, old_slot);
    ASSERT_TRUE(old_buffer);
    // cleanup empties the pools while old_buffer still holds its reference. The new pool counts
    // slots from 0 again, so both grants name slot 0 of class 5, and free has to tell them apart
    // by more than the slot number.
    allocator.cleanup();
    EXPECT_EQ(allocator.pool_size(vbib_allocator::vertices, 5), 0u);

    (void)allocator.alloc(vbib_allocator::vertices, 64, new_slot);
    allocator.create_pending();
    urender::buffer_ref new_buffer = allocator.alloc(vbib_allocator::vertices, 64, new_slot);
    ASSERT_TRUE(new_buffer);
    EXPECT_EQ(new_slot.slot, old_slot.slot);
    allocator.free(vbib_allocator::vertices, old_buffer, old_slot);
    urender::vbib_slot other;
    EXPECT_FALSE(allocator.alloc(vbib_allocator::vertices, 64, other)) << "the new grant is still taken";
}

TEST_F(soft_models, buffers_come_a_frame_after_the_first_request)
{
    model.init_data(3, 100, 0);
    EXPECT_FALSE(model.initialized());
    EXPECT_FALSE(model.valid_mesh()) << "the gatherer skips a soft body without buffers";
    // The step fills the pools but does not touch the model, which has to ask again: init_data
    // needs repeating on a later frame until initialized() is true.
    model_soft::update_vbibs();
    EXPECT_FALSE(model.initialized()) << "nothing is handed out without a request";
    model.init_data(3, 100, 0);
    EXPECT_TRUE(model.initialized());
    EXPECT_TRUE(model.valid_mesh());
    EXPECT_EQ(allocator().pool_size(vbib_allocator::vertices, 11), 1u) << "100 vertices are 3,200 bytes: class 11";
    EXPECT_EQ(allocator().pool_size(vbib_allocator::indices, 2), 1u) << "3 indices are 6 bytes: class 2";
}

TEST_F(soft_models, delivered_data_is_uploaded_at_the_first_draw_of_a_later_frame)
{
    initialize(3, 3);
    const auto first = sheet(3, 1), second = sheet(3, 2);
    ASSERT_TRUE(model.update_data(first.data(), 3, triangle.data(), 3, box));
    ASSERT_TRUE(model.update_data(second.data(), 3, triangle.data(), 3, box));
    EXPECT_FALSE(model.filled()) << "update_data only copies";

    model.draw(10);
    EXPECT_TRUE(model.filled());
    EXPECT_EQ(model.vertex_count(), 3u);
    EXPECT_EQ(model.index_count(), 3u);
    EXPECT_EQ(model.cur_aabb().max.x, 2) << "the box comes with the upload";
    // The sphere follows the delivered box: x runs from 0 to 2, so the centre is at 1.
    EXPECT_EQ(model.bounding_sphere.c.x, 1);
    v_soft_vertex back[3];
    ASSERT_EQ(model.readback_vertices(back, 3), 3u);
    EXPECT_EQ(back[0].y, 2) << "only the second data was uploaded";

    const _aabb3 moved = {{5, 5, 5, 0}, {6, 6, 6, 0}};
    ASSERT_TRUE(model.update_data(first.data(), 3, triangle.data(), 3, moved));
    // The argument is the frame number. Since frame 10 has drawn once, its further draws keep the
    // same vertices and box, and the new data waits for 11.
    model.draw(10);
    EXPECT_EQ(model.cur_aabb().max.x, 2) << "a frame that drew already does not upload again";
    model.draw(11);
    EXPECT_EQ(model.cur_aabb().max.x, 6);
}

// The box changes where the body is drawn while the sun analysis and the
// gathering read it on their threads: each read is one whole box and its
// sphere.
TEST_F(soft_models, a_box_read_on_another_thread_while_draws_change_it_is_whole)
{
    initialize(3, 3);
    const auto vertices = sheet(3, 1);
    ASSERT_TRUE(model.update_data(vertices.data(), 3, triangle.data(), 3, box));
    model.draw(99);
    std::atomic<bool> done{false};
    // whole is a plain bool: the reader alone writes it and this thread reads it after join, which
    // orders the two. done is read while this thread may write it, so it has to be atomic.
    bool whole = true;
    std::thread reader([&] {
        while (!done && whole) {
            const urender::model_base::bounds now = model.read_bounds();
            // The boxes span at to at + 2 in small whole numbers, so the centre is exact in float
            // and can be compared with ==. For at = 3: (3 + 5) * 0.5 = 4.
            whole = now.sphere.c.x == (now.box.min.x + now.box.max.x) * 0.5f;
        }
    });
    for (u32 frame = 100; frame < 2100; ++frame) {
        const float at = float(frame % 7);
        ASSERT_TRUE(model.update_data(vertices.data(), 3, triangle.data(), 3, {{at, 0, 0, 0}, {at + 2, 1, 0, 0}}));
        model.draw(frame);
        if (frame % 64 == 0)
            backend_mt.kickoff(false);
    }
    done = true;
    reader.join();
    EXPECT_TRUE(whole) << "a box of one draw, a sphere of another";
    EXPECT_EQ(model.cur_aabb().min.x, float(2099 % 7));
}

TEST_F(soft_models, a_frame_that_drew_with_nothing_new_waits_for_the_next_one)
{
    initialize(3, 3);
    // This draw has nothing to upload but still marks frame 20 as drawn, which is why the data
    // delivered next waits for 21.
    model.draw(20);
    const auto vertices = sheet(3, 1);
    ASSERT_TRUE(model.update_data(vertices.data(), 3, triangle.data(), 3, box));
    model.draw(20);
    EXPECT_FALSE(model.filled());
    model.draw(21);
    EXPECT_TRUE(model.filled());
}

TEST_F(soft_models, geometry_beyond_the_buffers_or_the_counts_is_refused_and_the_previous_data_kept)
{
    initialize(3, 4);  // 128 vertex bytes: room for 4
    const auto kept = sheet(4, 7);
    ASSERT_TRUE(model.update_data(kept.data(), 4, triangle.data(), 3, box));
    const auto five = sheet(5, 1);
    // Three indices are 6 bytes and get an 8-byte buffer, so 6 indices, 12 bytes, do not fit.
    // 70000 is past 65535, the highest u16 count. In the null case both counts fit, so the pointer
    // alone causes the refusal.
    const std::vector<u16> many(6, 0);
    const std::vector<v_soft_vertex> huge(70000);
    const struct {
        const char* why;
        u32 vertices;
        u32 indices;
        const v_soft_vertex* data;
        const u16* index_data;
    } refused[] = {
        {"more vertices than the buffer", 5, 3, five.data(), triangle.data()},
        {"more indices than the buffer", 4, 6, kept.data(), many.data()},
        {"past the 16-bit count", 70000, 3, huge.data(), triangle.data()},
        {"no vertices given", 4, 3, nullptr, triangle.data()},
    };
    for (const auto& c : refused) {
        support::log_capture log;
        EXPECT_FALSE(model.update_data(c.data, c.vertices, c.index_data, c.indices, box)) << c.why;
        EXPECT_TRUE(log.has("! soft model")) << c.why;
    }
    model.draw(30);
    EXPECT_EQ(model.vertex_count(), 4u);
    v_soft_vertex back[8] = {};
    EXPECT_EQ(model.readback_vertices(back, 8), 4u) << "at most what was delivered";
    EXPECT_EQ(back[3].y, 7);
}

TEST_F(soft_models, a_draw_sets_world_space_and_turns_culling_off_around_its_triangles)
{
    initialize(6, 4);
    const auto vertices = sheet(4, 0);
    const std::vector<u16> quad = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(model.update_data(vertices.data(), 4, quad.data(), 6, box));
    // What was recorded so far is replayed and its log cleared, so the comparison below sees the
    // calls of one draw.
    backend_mt.kickoff(false);
    recorder.device.clear();
    model.draw(40);
    backend_mt.kickoff(false);
    // The 6 indices give the 2 triangles that end draw_indexed. The order is part of the check:
    // culling has to come back on after the draw, or later draws would inherit it off.
    const std::vector<std::string> expected = {"set_w43 1 0 0 0", "enable_culling 0", "set_geometry 17 ? ?",
                                               "draw_indexed 4 0 4 0 2", "enable_culling 1"};
    EXPECT_EQ(recorder.device.calls, expected);

    recorder.device.clear();
    model.release_data();
    EXPECT_FALSE(model.filled());
    model.draw(41);
    backend_mt.kickoff(false);
    EXPECT_TRUE(recorder.device.calls.empty()) << "without buffers nothing is drawn";
}

TEST_F(soft_models, released_buffers_are_reused_by_the_next_body)
{
    initialize(3, 3);
    model.release_data();
    EXPECT_FALSE(model.initialized());
    model_soft other;
    other.init_data(3, 3, 0);
    EXPECT_FALSE(other.initialized()) << "the buffers given back last are held back";
    // The refused request queued one buffer per kind, so after this step each pool has a buffer
    // besides the one held back.
    model_soft::update_vbibs();
    other.init_data(3, 3, 0);
    EXPECT_TRUE(other.initialized());
    other.release_data();
}

} // namespace
