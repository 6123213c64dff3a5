// The request channel of characters that run an animation graph: binding
// and letting go of the runner, tracked requests and their flags, untracked
// and detached requests, the root-motion summaries, and the saved request.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/player/animated_callback.h"
#include "animation/player/scripted.h"
#include "animation/player/scripted_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "objects/base/animation_doubles.h"

namespace {

// Runs a `scripted` mixin against a recording double and checks what each side sees of a request.
// The fixture binds the mixin to the runner in its constructor, the double keeps the requests it
// is handed, and the tests then fire the stored callbacks or call the mixin directly and read its
// three flags. `runner.takes` decides whether the double accepts a request, so a test that needs
// one pending sets it first. One `owner` serves as both the event and the signal receiver.
struct receivers final : uskeleton::animated_callback, uskeleton::scripted_callback {
    void on_event(const uskeleton::time_tag&, float, float) override {}
    void on_signal(const str_shared&) override {}
};

// The mixin is declared last because it is given the address of `values` and is bound to `runner`
// and `owner`: members are destroyed in reverse order, so it goes before the objects it points to.
class request_channel : public ::testing::Test {
protected:
    request_channel() { mixin.on_scripted(&runner, nullptr, &owner, &owner); }
    std::vector<bool> flags() const { return {mixin.begin0(), mixin.begin1(), mixin.ended()}; }

    object_test::test_scripted runner;
    receivers owner;
    scripted_control::params values;
    scripted mixin{&values};
};

const str_shared reload("reload");

TEST_F(request_channel, bind_and_let_go_of_the_runner)
{
    EXPECT_EQ(runner.graph_params, &values);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true})) << "nothing pending";
    mixin.start();
    EXPECT_EQ(runner.starts, 1);
    EXPECT_EQ(runner.event_receiver, &owner);
    EXPECT_EQ(runner.signal_receiver, &owner);

    // With the request accepted the flags drop to false, so the all-true result after letting go
    // comes from the unbinding and not from a refused request.
    runner.takes = true;
    mixin.request(reload, false);
    mixin.on_scripted(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mixin.runner(), nullptr);
    EXPECT_EQ(runner.stops, 1);
    EXPECT_EQ(runner.event_receiver, nullptr) << "the runner no longer reaches the owner";
    EXPECT_EQ(mixin.tracked_request().size(), 0u);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true}));
    mixin.on_scripted(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(runner.stops, 1) << "nothing left to stop";
}

TEST_F(request_channel, tracked_requests_raise_their_flags_in_order)
{
    runner.takes = true;
    EXPECT_NE(mixin.request(reload, true), 0);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    ASSERT_EQ(runner.requests.size(), 1u);
    // A reference into the runner's container: the steps below must finish before the next request
    // adds an element, which may move this one.
    const auto& sent = runner.requests[0];
    // The `true` passed to the two-argument request arrives as flag0 while flag1 is left false;
    // the longer overload below passes both.
    EXPECT_TRUE(sent.flag0);
    EXPECT_FALSE(sent.flag1);
    EXPECT_EQ(runner.starts, 1) << "the runner is woken first";

    const struct {
        const serializable_callback* call;
        const char* name;
        std::vector<bool> after;
    } steps[] = {
        {&sent.end, "stab", {false, false, false}},  // another request's end
        {&sent.begin0, "reload", {true, false, false}},
        {&sent.begin1, "reload", {true, true, false}},
        {&sent.end, "reload", {true, true, true}},
    };
    // Each step starts from the flags the previous one left, so the order of the table matters.
    // The `stab` row changes nothing because its name is not the tracked one.
    for (const auto& s : steps) {
        (*s.call)(str_shared(s.name));
        EXPECT_EQ(flags(), s.after) << s.name;
    }

    serializable_callback none;
    EXPECT_NE(mixin.request(reload, none, none, none, true, true), 0);
    EXPECT_TRUE(runner.requests.back().flag1) << "the caller's flags";
    EXPECT_TRUE(runner.requests.back().begin0.empty()) << "the caller's callbacks";
    mixin.on_request_begin1(reload);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false})) << "begin 1 implies begin 0";

    // Stopping forgets the name and lowers all three flags, even the two already raised, whereas
    // letting go of the runner raises them.
    mixin.stop();
    EXPECT_EQ(mixin.tracked_request().size(), 0u);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(runner.stops, 1);
}

TEST_F(request_channel, refused_and_runnerless_requests_count_as_done_at_once)
{
    // `takes` is not set here, and the double refuses by default. A refused request returns 0 and
    // keeps its name, but reads as finished, so code that waits for `ended` does not hang.
    EXPECT_EQ(mixin.request(reload, false), 0) << "refused";
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(mixin.tracked_request(), reload);

    scripted unbound;
    EXPECT_EQ(unbound.request(reload, false), 0);
    EXPECT_EQ(unbound.tracked_request(), reload) << "the name stays";
    EXPECT_EQ((std::vector<bool>{unbound.begin0(), unbound.begin1(), unbound.ended()}),
              (std::vector<bool>{true, true, true}));
    EXPECT_EQ(unbound.direct_request(reload), 0);
    EXPECT_FALSE(unbound.detached_request(reload));
    _vector v{1, 1, 1, 1};
    float f = 5;
    EXPECT_EQ(unbound.velocity(v), 0);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    EXPECT_EQ(unbound.speed(f), 0);
    EXPECT_EQ(unbound.yaw(f), 0);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(request_channel, untracked_and_detached_requests_leave_the_tracked_one)
{
    runner.takes = true;
    mixin.request(reload, false);
    runner.takes = false;
    EXPECT_EQ(mixin.direct_request(str_shared("wave")), 1) << "whatever the runner answered";
    // With no end callback, the end of `wave` cannot raise a flag of the tracked request.
    EXPECT_TRUE(runner.requests.back().end.empty());
    EXPECT_FALSE(mixin.detached_request(str_shared("look")));
    runner.takes = true;
    EXPECT_TRUE(mixin.detached_request(str_shared("look")));
    EXPECT_EQ(runner.detached.size(), 2u);
    EXPECT_EQ(mixin.tracked_request(), reload);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
}

TEST_F(request_channel, summarise_the_whole_requests_root_motion)
{
    // First row: (6, 0, 8, 2) over a cycle of 2 gives (3, 0, 4, 1); speed is sqrt(9 + 0 + 16) = 5,
    // leaving w out, and yaw is atan2(x, z). Yaw needs only the movement, so it succeeds in the
    // rows without a usable length.
    const struct {
        bool length;
        float cycle;
        bool movement;
        _vector moved;
        int velocity_ok;
        _vector velocity;
        float speed;
        int yaw_ok;
        float yaw;
    } cases[] = {
        {true, 2.0f, true, {6, 0, 8, 2}, 1, {3, 0, 4, 1}, 5.0f, 1, float(std::atan2(6.0, 8.0))},
        {true, 0.0f, true, {6, 0, 8, 0}, 0, {0, 0, 0, 0}, 0.0f, 1, float(std::atan2(6.0, 8.0))},  // no length
        {false, 2.0f, true, {0, 3, 0, 0}, 0, {0, 0, 0, 0}, 0.0f, 1, 0.0f},  // straight up: no heading
        {true, 1.0f, false, {1, 0, 0, 0}, 0, {0, 0, 0, 0}, 0.0f, 0, 0.0f},  // no movement
    };
    for (const auto& c : cases) {
        runner.gives_length = c.length;
        runner.cycle = c.cycle;
        // Otherwise the key of the previous row would still be there for the row without movement.
        runner.keys.clear();
        if (c.movement)
            runner.keys[1.0f].position = c.moved;
        // Marker values: calls that fail must overwrite them with zero.
        _vector v{9, 9, 9, 9};
        float speed = -1, yaw = -1;
        EXPECT_EQ(mixin.velocity(v), c.velocity_ok);
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}),
                  (std::vector<float>{c.velocity.x, c.velocity.y, c.velocity.z, c.velocity.w}));
        EXPECT_EQ(mixin.speed(speed), c.velocity_ok);
        EXPECT_FLOAT_EQ(speed, c.speed);
        EXPECT_EQ(mixin.yaw(yaw), c.yaw_ok);
        EXPECT_FLOAT_EQ(yaw, c.yaw);
    }
}

TEST_F(request_channel, save_the_tracked_request)
{
    runner.takes = true;
    mixin.request(reload, false);
    // One flag up and two down, so a load that set all three alike would show.
    mixin.on_request_begin0(reload);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        mixin.save_active(*out);
    }
    scripted copy;
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    copy.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy.tracked_request(), reload);
    EXPECT_EQ((std::vector<bool>{copy.begin0(), copy.begin1(), copy.ended()}),
              (std::vector<bool>{true, false, false}));
}

} // namespace
