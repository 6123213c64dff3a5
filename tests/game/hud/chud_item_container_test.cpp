// The hud item container's motions and saved state: motion sets filled
// strictly or keeping places, the container's own generator, timed motions
// and their ends, parameter values, and the state a save keeps.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/hud/items/chud_item_registry.h"
#include "objects/base/chud_item.h"
#include "objects/base/object_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using object_test::test_model;
using object_test::test_skeleton;

// A view model with the plain motion "B", the sequences "B0", "B2",
// "timed" (half a second), "loop" (looping) and the parameters "speed" and
// "turn".
gtl::intrusive_ptr<test_model> view_model()
{
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    data.motions.reset(new uskeleton::motions_value);
    // The name table gives B the number 0, which is the index the push_back below puts the motion
    // at. The two must agree, and the motion set test expects this 0 as the motion's id.
    data.motions->names.get(str_shared("B")) = 0;
    EXPECT_TRUE(data.motions->motions.push_back({object_test::new_motion({}), str_shared("B")}));
    // The order matters: speed becomes parameter 0 and turn parameter 1. Tests read turn back as
    // anim_params()[1], and the saved values 1 and 2 are expected in speed and turn in that order.
    for (const char* param : {"speed", "turn"})
        EXPECT_TRUE(data.params.push_back({str_shared(param)}));
    control->animated = true;
    object_test::test_sequence& sequences = control->player.sequence;
    for (const char* name : {"B0", "B2", "timed"})
        sequences.add_sequence(name, false);
    sequences.add_sequence("loop", true);
    // Lengths are in seconds and go by the order the sequences were added: B0 is 0, B2 is 1, timed
    // is 2 and loop is 3. Adding a sequence before these shifts the indices here and the seq_idx
    // of 2 that the borrowed item test expects.
    sequences.lengths[2] = 0.5f;
    sequences.lengths[3] = 2.0f;
    return new test_model("view", std::move(control));
}

// One call of on_animation_end, noted in order. The name is copied into a std::string, so a record
// does not lean on the motion name passed to the call.
struct ended {
    std::string name;
    s32 tag;
};

// A container that lends an item of its own and notes what it is told. Giving the item back does
// nothing here, so item stays readable and tests can check its active flag after hud_item() has
// become null.
class timed_container final : public chud_item_container {
public:
    timed_container()
    {
        // The member initialisers have run by now, so model already holds the view model. The
        // parameters and the item share that one model, which is why sequences_of sees what is
        // played through the item.
        params.hud_model = model;
        item = new chud_item(model);
    }
    // Resetting item makes this return null, which is how the saved state test plays a kind whose
    // item cannot be had.
    chud_item* do_create_hud_item() override { return item.get(); }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name; }
    // Hands out the address of the member and not a copy, so a test that changes params between
    // two calls changes what the container reads at the next one.
    const static_params* hud_params() const override { return &params; }
    void on_animation_end(const str_shared& motion, s32 tag) override { ends.push_back({motion.c_str(), tag}); }
    void script_done() { ++scripts; }

    gtl::intrusive_ptr<test_model> model = view_model();
    static_params params;
    gtl::intrusive_ptr<chud_item> item;
    str_shared name{"timed"};
    std::vector<ended> ends;
    int scripts = 0;
};

// A container that is part of a world object: its queued giving-back names
// the object, so a save keeps it.
class world_container final : public uobject, public chud_item_container {
public:
    // The item is built on a null model: this container is for tests of the queue and plays no
    // motion.
    chud_item* do_create_hud_item() override { return item.get(); }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name; }
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }

    gtl::intrusive_ptr<chud_item> item{new chud_item(gtl::intrusive_ptr<urender::model>())};
    str_shared name{"world"};
};

// Reaches the sequences through the container's own model pointer and not through the lent item,
// so it also works before anything is borrowed and after it has been given back.
object_test::test_sequence& sequences_of(timed_container& container)
{
    return container.model->bones()->player.sequence;
}

// The getter (the setter takes the same arguments on a container that is
// not const).
float param(const timed_container& container, const char* name, float fallback)
{
    // Tests mostly pass -1 as the fallback, a value none of them stores, so a parameter that was
    // not found cannot pass for a kept one.
    return container.hud_anim_param(str_shared(name), fallback);
}

vfx::bytes saved(const timed_container& container)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { container.save_active(out); });
}

// False means either that no archive could be opened on the bytes or that a read failed on the
// way. After a failure the container may already hold the fields read before it. All reading ends
// before the return, so a temporary such as saved(container) may be passed.
bool load(timed_container& into, const vfx::bytes& bytes)
{
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    if (!archive)
        return false;
    into.load_active(*archive, 1);
    return !archive->failed();
}

class hud_container : public ::testing::Test {
protected:
    u32 now() const { return engine.timing().engine_time(); }

    // Declared before the container, so the manual clock is in place when the container is made
    // and is still there when it is destroyed.
    level_test::manual_clock clock;
    timed_container container;
};

TEST_F(hud_container, motion_sets_hold_what_the_model_has_strictly_or_keeping_places)
{
    chud_item_container::motions_t set;
    // The last argument asks for the strict way: names the model lacks leave no gap, so B, B0 and
    // B2 stand side by side although there is no B1.
    chud_item_container::load_motions(set, str_shared("B"), container.model, true);
    ASSERT_EQ(set.count, 3u);
    EXPECT_EQ(set.names[0], str_shared("B"));
    EXPECT_EQ(set.names[1], str_shared("B0"));
    EXPECT_EQ(set.names[2], str_shared("B2"));
    ASSERT_EQ(set.motion_count, 1u) << "only the plain motion has an id";
    EXPECT_EQ(set.motions[0], 0);

    // The same set is filled again, and the earlier three entries must not show through. Place 0
    // is the base name and the number n sits at place n + 1: B0 at 1, B2 at 3, and the absent B1
    // leaves place 2 empty.
    chud_item_container::load_motions(set, str_shared("B"), container.model, false);
    ASSERT_EQ(set.count, 8u);
    const char* kept[] = {"B", "B0", "", "B2", "", "", "", ""};
    // The size is asked first, so an empty place is compared as an empty text without going
    // through c_str.
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(std::string(set.names[i].size() ? set.names[i].c_str() : ""), kept[i]) << i;

    chud_item_container::load_motions(set, str_shared("none"), container.model, false);
    EXPECT_EQ(set.count, 8u) << "the base name is skipped, its numbered places kept";
    EXPECT_EQ(set.names[0].size(), 0u);
    // Without a model there is nothing to number, so the count falls to 0 even in the way that
    // otherwise keeps eight places.
    chud_item_container::load_motions(set, str_shared("B"), gtl::intrusive_ptr<urender::model>(), false);
    EXPECT_EQ(set.count, 0u);
}

TEST_F(hud_container, a_left_hand_record_fills_one_strict_set_per_name_and_saves_the_base_names)
{
    using left_hand = chud_item_container::static_params::left_hand_motions;
    // The record is written by hand, field by field, so the reading is checked against a fixed
    // layout and not just against what save happens to write.
    const vfx::bytes bytes = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "id", "u32", 7);
        u_vector16<str_shared> names;
        for (const char* name : {"B", "absent"})
            ASSERT_TRUE(names.push_back(str_shared(name)));
        out.do_w_str_array(0, "motions", "str_array16", names);
    });
    // Every read fills its sets from the fixture's model. The archive holds names alone, so the
    // model has to be supplied at load.
    const auto read = [&](const vfx::bytes& from, left_hand& into) {
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(from.data(), s32(from.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        ASSERT_TRUE(archive);
        into.load(*archive, container.model);
        EXPECT_FALSE(archive->failed());
    };
    left_hand record;
    read(bytes, record);
    EXPECT_EQ(record.id, 7u);
    ASSERT_EQ(record.sets.size(), 2u);
    EXPECT_EQ(record.sets[0].count, 3u) << "B, B0 and B2, strictly";
    EXPECT_EQ(record.sets[1].name, str_shared("absent"));
    EXPECT_EQ(record.sets[1].count, 0u) << "a name the model lacks gives an empty set";

    // Round trip: what save wrote is read into a new record. B comes back with three entries
    // because the set is filled from the model again, and absent keeps its place although its set
    // was empty.
    left_hand again;
    read(vfx::archive_bytes(0, [&](u_archive& out) { record.save(out); }), again);
    EXPECT_EQ(again.id, 7u);
    ASSERT_EQ(again.sets.size(), 2u);
    EXPECT_EQ(again.sets[0].name, str_shared("B"));
    EXPECT_EQ(again.sets[0].count, 3u);
    EXPECT_EQ(again.sets[1].name, str_shared("absent"));
}

TEST_F(hud_container, picks_draw_from_the_containers_own_generator)
{
    chud_item_container::motions_t set;
    // The set is filled by hand, without a model, so the pick depends on the generator alone. The
    // first draw of 41 leaves 1 when divided by the eight entries, hence n1.
    set.count = 8;
    for (u32 i = 0; i < 8; ++i)
        set.names[i] = str_shared(std::string("n").append(std::to_string(i)).c_str());
    EXPECT_EQ(container.hud_anim_play(false, set, true, 0), str_shared()) << "unseen: recorded, not played";
    EXPECT_EQ(container.hud_anim_name(), str_shared("n1")) << "seed 1 draws 41 first";

    // This one stands for the bare generator. Taking 41 from it puts it one draw along, so its
    // next number equals that of the container below just when the one-entry pick used up a draw
    // too.
    timed_container fresh;
    EXPECT_EQ(fresh.next_random(), 41u);
    chud_item_container::motions_t one;
    one.count = 1;
    one.names[0] = str_shared("timed");
    timed_container single;
    (void)single.hud_anim_play(false, one, true, 0);
    EXPECT_EQ(single.hud_anim_name(), str_shared("timed"));
    EXPECT_EQ(single.next_random(), fresh.next_random()) << "a one-entry set still advances the seed";

    chud_item_container::motions_t empty;
    // A set with no entries gives back the empty name even when the motion is meant to be seen.
    EXPECT_EQ(container.hud_anim_play(true, empty, true, 0), str_shared());
}

TEST_F(hud_container, motions_are_timed_by_their_sequence_and_end_once)
{
    // When running is true, ms is the expected distance from the start to the end; otherwise the
    // end time is 0. The looping motion gets no end although its sequence has a length, and a name
    // the model lacks gets 100 ms if seen and no end if not.
    struct timing_case {
        const char* name;
        bool visible;
        bool running;
        u32 ms;
    } cases[] = {{"timed", false, true, 500},
                 {"loop", false, false, 0},
                 {"missing", false, false, 0},
                 {"missing", true, true, 100},
                 {"timed", true, true, 500}};
    for (const timing_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.visible ? " seen" : " unseen"));
        // A new container for each case, so no end time or name from the case before can satisfy
        // the checks.
        timed_container each;
        const u32 started = now();
        (void)each.hud_anim_play(c.visible, str_shared(c.name), true, 7);
        EXPECT_EQ(each.hud_anim_name(), str_shared(c.name));
        EXPECT_EQ(each.anim_running(), c.running);
        EXPECT_EQ(each.anim_end_time(), c.running ? started + c.ms : 0u);
        EXPECT_TRUE(sequences_of(each).blends.empty()) << "no hud item held: the model is not touched";
    }

    (void)container.hud_anim_play(false, str_shared("timed"), true, 7);
    // An update at the very moment of the start must not tell the end. The later ones come at 400,
    // 550 and 700 ms against an end at 500, so the end falls due at the second of them.
    container.update_state(nullptr);
    EXPECT_TRUE(container.ends.empty());
    clock.advance(200);
    clock.advance(200);
    container.update_state(nullptr);
    EXPECT_TRUE(container.ends.empty()) << "400 of 500 ms";
    clock.advance(150);
    container.update_state(nullptr);
    ASSERT_EQ(container.ends.size(), 1u);
    EXPECT_EQ(container.ends[0].name, "timed");
    EXPECT_EQ(container.ends[0].tag, 7);
    clock.advance(150);
    container.update_state(nullptr);
    EXPECT_EQ(container.ends.size(), 1u) << "told once";
}

// One long frame carries a motion past a time tag and its end at once: the
// view model's sequences catch up before the timed end is told, so the tag
// comes first, for an item without a HUD (its holder's update steps it)
// and for one on the HUD (otherwise stepped by the HUD's frame, after the
// holder's update).
TEST_F(hud_container, a_long_frame_tells_the_tags_it_passed_before_the_timed_end)
{
    for (const bool on_hud : {false, true}) {
        SCOPED_TRACE(on_hud ? "on the HUD" : "without a HUD");
        chud_item_registry registry;
        g_hud_items = on_hud ? &registry : nullptr;
        {
            // The inner block destroys the container while the registry is still alive and
            // g_hud_items still points to it; the pointer is cleared after that.
            timed_container held;
            // The item has to be borrowed before the play, so that the motion starts on the view
            // model and has sequences to step.
            held.hud_mode(true);
            ASSERT_NE(held.hud_item(), nullptr);
            ASSERT_EQ(held.hud_anim_play(true, str_shared("timed"), true, 5), str_shared("timed"));
            // Each step of the sequences notes how many ends were told by then. A first entry of 0
            // means that the step came before the end; 1 would mean the end was told first.
            std::vector<size_t> ends_told_at_tag;
            sequences_of(held).on_update = [&] { ends_told_at_tag.push_back(held.ends.size()); };
            // The clock moves at most 200 ms a tick: 550 ms pass before the
            // holder's next update, as in one long frame.
            for (const u32 ms : {200u, 200u, 150u})
                clock.advance(ms);
            // The 550 is the sum of the three advances above, so the time passed to the update
            // agrees with the clock. It lies past the 500 ms of the motion.
            held.update_held(550, nullptr);
            ASSERT_FALSE(ends_told_at_tag.empty()) << "the sequences stepped within the frame";
            EXPECT_EQ(ends_told_at_tag[0], 0u) << "the tag before the end";
            EXPECT_EQ(held.ends.size(), 1u);
            // The callback refers to locals of this block, so it is taken off the sequences before
            // the item is given back.
            sequences_of(held).on_update = nullptr;
            held.unload_dynamic();
        }
        g_hud_items = nullptr;
    }
}

// A device asks its dress motion before its activation lends the view
// model: nothing knows the motion yet and its end is a 100 ms guess. The
// view model lent then starts it, and it ends at its own length from
// there, once.
TEST_F(hud_container, a_motion_asked_before_the_view_model_is_lent_ends_at_its_length_from_its_start_on_it)
{
    chud_item_registry registry;
    g_hud_items = &registry;
    {
        timed_container early;
        // Only the parameters lose the model. The item made in the constructor still has it, so
        // hud_mode below can lend a view model that the container did not know when the motion was
        // asked.
        early.params.hud_model.reset();
        (void)early.hud_anim_play(true, str_shared("timed"), true, 9);
        EXPECT_EQ(early.anim_end_time(), now() + 100) << "no view model: a guess";
        clock.advance(50);
        early.hud_mode(true);
        // Counted from the asking, the guess was 100 ms; the lending at 50 moves the end to 550.
        // The updates below then come at 250, past the guess but too early, at 600, where the end
        // is told, and at 750, where it must not be repeated.
        EXPECT_EQ(early.anim_end_time(), now() + 500) << "timed from its start on the view model";
        clock.advance(200);
        early.update_held(200, nullptr);
        EXPECT_TRUE(early.ends.empty()) << "past the guess, 200 of 500 ms";
        clock.advance(200);
        clock.advance(150);
        early.update_held(350, nullptr);
        ASSERT_EQ(early.ends.size(), 1u);
        EXPECT_EQ(early.ends[0].tag, 9);
        clock.advance(150);
        early.update_held(150, nullptr);
        EXPECT_EQ(early.ends.size(), 1u) << "told once";
        early.unload_dynamic();
    }
    g_hud_items = nullptr;
}

TEST_F(hud_container, the_timer_motions_are_the_records_and_disable_hud_anim_plays_none)
{
    using params_t = chud_item_container::static_params;
    container.params.time_motions[params_t::time_in] = str_shared("timed");
    container.params.time_motions[params_t::lighter_time_out] = str_shared("loop");
    // With false the plain record is read, and with true, as below, the lighter one. The 4 passed
    // here does not become the tag, which is -1.
    container.switch2_time_in(false, 4);
    EXPECT_EQ(container.hud_anim_name(), str_shared("timed")) << "the record's name, not its key";
    EXPECT_EQ(container.hud_anim_tag(), -1);
    container.switch2_time_out(true, 6);
    EXPECT_EQ(container.hud_anim_name(), str_shared("loop"));
    EXPECT_EQ(container.hud_anim_tag(), 6) << "the holster passes its own mark";
    // Takes effect at the next call, since the container reads the same params object. The name
    // checked below is still the one left by the switch before.
    container.params.disable_hud_anim = true;
    container.switch2_time_in(false, 4);
    EXPECT_EQ(container.hud_anim_name(), str_shared("loop")) << "disabled: nothing plays";
}

TEST_F(hud_container, a_scripts_callback_is_kept_only_for_a_timed_motion)
{
    // The same callback is given to both plays. The count in scripts therefore shows whether the
    // container kept it: 0 after the looping motion, 1 after the timed one.
    const serializable_callback done = serializable_callback::bind<&timed_container::script_done>(&container, 0);
    container.vs_anim_play(str_shared("loop"), done, true, 1);
    container.hud_anim_stop();
    EXPECT_EQ(container.scripts, 0) << "a looping motion drops it";
    EXPECT_TRUE(container.ends.empty()) << "and tells no end";

    container.vs_anim_play(str_shared("timed"), done, true, 2);
    container.hud_anim_stop();
    container.hud_anim_stop();
    EXPECT_EQ(container.scripts, 1) << "taken out before it is called";
    EXPECT_EQ(container.ends.size(), 2u) << "the end is told at every stop until the next play";
}

TEST_F(hud_container, a_borrowed_item_plays_sequences_on_its_view_model)
{
    // The argument 0 lends the item without counting it as borrowed in a save, and that is enough
    // for a play to reach the view model. With 1 it is saved as borrowed.
    ASSERT_NE(container.create_hud_item(0), nullptr);
    EXPECT_EQ(container.hud_anim_play(true, str_shared("timed"), true, 3), str_shared("timed"));
    ASSERT_EQ(sequences_of(container).blends.count(0), 1u);
    EXPECT_EQ(sequences_of(container).blends[0].seq_idx, 2u);
    container.update_hud(0, nullptr);
    // Addresses are compared, not values: the sequences are updated with the container's own
    // parameter list and not with a copy of it.
    EXPECT_EQ(sequences_of(container).last_params, &container.anim_params()) << "updated with the container's values";
    container.unload_dynamic();
}

// The view model is shared by its kind and may have waited since its last
// borrower: each lending restarts its tracks' time, holding it does not.
TEST_F(hud_container, each_lending_restarts_the_view_models_track_time)
{
    // The reference stays good through the giving back and lending, since the container holds the
    // model by itself.
    const object_test::test_player& player = container.model->bones()->player;
    ASSERT_NE(container.create_hud_item(0), nullptr);
    EXPECT_EQ(player.track_restarts, 1);
    (void)container.create_hud_item(1);
    EXPECT_EQ(player.track_restarts, 1) << "already held: not lent again";
    container.unload_dynamic();
    ASSERT_EQ(container.hud_item(), nullptr);
    (void)container.create_hud_item(1);
    EXPECT_EQ(player.track_restarts, 2) << "lent again";
    container.unload_dynamic();
}

TEST_F(hud_container, parameters_of_the_model_are_kept_others_are_the_callers)
{
    container.hud_anim_param(str_shared("turn"), 0.25f);
    container.hud_anim_param(str_shared("move_speed"), 3.0f);
    // Two, the number of parameters the model has: move_speed is not among them and adds no entry
    // to this list, yet the getter below still finds it.
    ASSERT_EQ(container.anim_params().size(), 2u);
    EXPECT_FLOAT_EQ(container.anim_params()[1].fp32(), 0.25f);
    EXPECT_FLOAT_EQ(param(container, "turn", -1), 0.25f);
    EXPECT_FLOAT_EQ(param(container, "move_speed", -1), 3.0f);
    EXPECT_FLOAT_EQ(param(container, "unknown", 0), 0.0f);
}

TEST_F(hud_container, the_saved_state_comes_back_with_its_times_and_item)
{
    clock.advance(50);
    container.hud_anim_param(str_shared("speed"), 1.5f);
    (void)container.hud_anim_play(false, str_shared("timed"), true, 9);
    // Kept to compare with the loaded containers. The clock does not move again in this test, so a
    // saved end must come back as exactly the same moment.
    const u32 end = container.anim_end_time();
    const vfx::bytes unborrowed = saved(container);

    timed_container loaded;
    ASSERT_TRUE(load(loaded, unborrowed));
    EXPECT_EQ(loaded.hud_anim_name(), str_shared("timed"));
    EXPECT_EQ(loaded.hud_anim_tag(), 9);
    EXPECT_TRUE(loaded.anim_running());
    EXPECT_EQ(loaded.anim_end_time(), end) << "loaded at the same game time";
    EXPECT_FLOAT_EQ(param(loaded, "speed", 0), 1.5f);
    EXPECT_EQ(loaded.hud_item(), nullptr) << "bit 4 clear: nothing borrowed";

    ASSERT_NE(container.create_hud_item(0), nullptr);
    timed_container lent;
    ASSERT_TRUE(load(lent, saved(container)));
    EXPECT_EQ(lent.hud_item(), nullptr) << "an item only lent is not saved as borrowed";

    // The item is already lent, and asking again with 1 turns the loan into one that a save
    // records.
    ASSERT_NE(container.create_hud_item(1), nullptr);
    // Each component has its own value, so a field that is skipped or read out of order shows up.
    // The loading container has an item of its own, which can get these values from the archive
    // alone.
    container.item->transform.c = {1, 2, 3, 1};
    container.item->hud_pose.c = {0.25f, -0.5f, 0.75f, 1};
    const vfx::bytes borrowed = saved(container);
    timed_container borrowing;
    ASSERT_TRUE(load(borrowing, borrowed));
    EXPECT_EQ(borrowing.hud_item(), borrowing.item.get()) << "bit 4 set: borrowed again";
    EXPECT_TRUE(borrowing.item->active) << "shown";
    EXPECT_EQ(borrowing.item->transform.c.y, 2.0f) << "the item read its own state";
    EXPECT_EQ(borrowing.item->hud_pose.c.z, 0.75f);
    EXPECT_EQ(borrowing.anim_end_time(), end);
    borrowing.unload_dynamic();

    // The kind's item lent elsewhere: the item's state cannot be read, so
    // the record stops there with one line.
    support::log_capture log;
    timed_container refused;
    refused.item.reset();
    // These are the bytes that loaded well into the container above, so the refusal comes from the
    // item that cannot be had and not from the data.
    EXPECT_FALSE(load(refused, borrowed));
    EXPECT_EQ(refused.hud_item(), nullptr);
    EXPECT_EQ(log.count("! hud item container timed: the saved hud item cannot be borrowed"), 1);
    container.unload_dynamic();
}

TEST_F(hud_container, end_times_one_or_two_ms_ahead_are_not_read_as_never_or_zero)
{
    for (u32 ahead : {1u, 2u}) {
        SCOPED_TRACE(ahead);
        clock.advance(10);
        timed_container from;
        from.hud_anim_set(str_shared("timed"), 0);
        // Written by hand in the order load_active reads it, down to the empty callback at the
        // end, since a missing or misplaced field would shift the ones after it.
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u32(0, "_anim_time", "u32", archive_fields::moment_zero);
            // The end goes in as encoded against the present moment, and the loading container
            // turns it back at the same clock time. One or two ms ahead must therefore stay apart
            // from both special values, 0 and never.
            out.w_u32(0, "_anim_end_time", "u32", encode_time(now() + ahead, now()));
            out.w_u8(0, "flags0", "bool8", 0x03);
            out.w_str(0, "_anim", "stringz", str_shared("timed"));
            out.w_u32(0, "_anim_mark", "u32", 0);
            out.w_u32(0, "_param_values", "u32", 0);
            const serializable_callback none;
            serializable_callback::serialize(out, "_vs_finish", &none);
        });
        timed_container loaded;
        ASSERT_TRUE(load(loaded, bytes));
        EXPECT_NE(loaded.anim_end_time(), archive_fields::never);
        EXPECT_NE(loaded.anim_end_time(), 0u);
        EXPECT_GT(loaded.anim_end_time(), now()) << "still ahead: it ends at a later update";
    }
}

TEST_F(hud_container, saved_parameter_counts_keep_at_most_the_models_and_refuse_a_count_past_the_data)
{
    // The count is what the record claims and written is how many values really follow, so the two
    // can be set apart. The values are 1, 2, 3 and so on, which tells which of them landed in
    // which parameter.
    auto with_values = [&](u32 count, u32 written) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u32(0, "_anim_time", "u32", archive_fields::moment_zero);
            out.w_u32(0, "_anim_end_time", "u32", archive_fields::moment_zero);
            out.w_u8(0, "flags0", "bool8", 0);
            out.w_str(0, "_anim", "stringz", str_shared("idle"));
            out.w_u32(0, "_anim_mark", "u32", 4);
            out.w_u32(0, "_param_values", "u32", count);
            for (u32 i = 0; i < written; ++i)
                uskeleton::variant::number(float(i + 1)).save(out);
            const serializable_callback none;
            serializable_callback::serialize(out, "_vs_finish", &none);
        });
    };
    {
        timed_container loaded;
        loaded.hud_anim_param(str_shared("speed"), 5);
        ASSERT_TRUE(load(loaded, with_values(0, 0)));
        EXPECT_FLOAT_EQ(param(loaded, "speed", -1), 5.0f) << "none saved: kept";
    }
    {
        timed_container loaded;
        // The seven values beyond the model's two still have to be read, because the callback
        // comes after them; stopping at two would take the third value for its start.
        ASSERT_TRUE(load(loaded, with_values(9, 9)));
        EXPECT_FLOAT_EQ(param(loaded, "speed", -1), 1.0f);
        EXPECT_FLOAT_EQ(param(loaded, "turn", -1), 2.0f);
        EXPECT_EQ(loaded.anim_params().size(), 2u) << "the model's two, the rest read past";
    }
    {
        support::log_capture log;
        timed_container loaded;
        loaded.hud_anim_param(str_shared("speed"), 5);
        // The record claims 70000 values and holds three. Speed must still be 5 afterwards: a 1
        // would mean that values were stored before the count was refused.
        EXPECT_FALSE(load(loaded, with_values(70000, 3)));
        EXPECT_FLOAT_EQ(param(loaded, "speed", -1), 5.0f) << "the values as they were";
        EXPECT_EQ(log.count("! hud item container"), 1);
    }
}


TEST_F(hud_container, hud_mode_borrows_at_once_and_a_new_parent_gives_back_at_the_serial_step)
{
    support::plain_game game;
    // Giving back goes through the game's list of serial callbacks, so a game has to be in place
    // before hud_mode(false) queues it.
    g_game = &game;
    container.hud_mode(true);
    EXPECT_EQ(container.hud_item(), container.item.get());
    EXPECT_TRUE(container.item->active);
    container.hud_mode(false);
    EXPECT_EQ(container.hud_item(), container.item.get()) << "still drawn this frame";
    game.serial_callbacks.process();
    EXPECT_EQ(container.hud_item(), nullptr);
    EXPECT_FALSE(container.item->active);

    container.hud_mode(true);
    // The second way to the same queue: hud_mode stays on, and attaching to a parent alone must be
    // enough for the next serial step to give the item back.
    container.on_after_child();
    game.serial_callbacks.process();
    EXPECT_EQ(container.hud_item(), nullptr) << "attached to a parent: given back";
    // The container belongs to the fixture and outlives the local game, so the pointer is cleared
    // before the game goes.
    g_game = nullptr;
}

// A holster started on the HUD while the holder saw through it, ending
// after it no longer does (another player took the view, the holder died):
// the shown item is given back at the serial step and the motion, whose
// end the HUD's sequences do not report, still ends at its time, once;
// whether the serial step comes before the end time or after it.
TEST_F(hud_container, a_shown_item_its_holder_stops_seeing_is_given_back_and_its_motion_ends_at_its_time)
{
    for (const bool given_back_first : {true, false}) {
        SCOPED_TRACE(given_back_first ? "given back before the end" : "given back after the end");
        support::plain_game game;
        g_game = &game;
        chud_item_registry registry;
        g_hud_items = &registry;
        timed_container held;
        held.hud_mode(true);
        ASSERT_EQ(held.hud_anim_play(true, str_shared("timed"), true, 13), str_shared("timed"));
        held.deactivate();
        held.update_held(0, nullptr);
        // In the first round the item is back before any time passes. In the second the callback
        // waits until the process call after the 550 ms, so the end is told while the item is
        // still held.
        if (given_back_first)
            game.serial_callbacks.process();
        clock.advance(200);
        clock.advance(200);
        held.update_held(400, nullptr);
        EXPECT_TRUE(held.ends.empty()) << "400 of 500 ms";
        clock.advance(150);
        held.update_held(150, nullptr);
        // This settles the second round. In the first the item has been returned already, and the
        // call must change nothing.
        game.serial_callbacks.process();
        EXPECT_EQ(held.hud_item(), nullptr) << "nobody shows it";
        ASSERT_EQ(held.ends.size(), 1u);
        EXPECT_EQ(held.ends[0].tag, 13);
        clock.advance(150);
        held.update_held(150, nullptr);
        EXPECT_EQ(held.ends.size(), 1u) << "told once";
        g_hud_items = nullptr;
        g_game = nullptr;
    }
}

TEST_F(hud_container, a_world_objects_queued_giving_back_names_the_object_and_leaves_with_it)
{
    support::plain_game game;
    g_game = &game;
    auto* object = new world_container;
    // The sole owner of the object: the plain pointer beside it is for calls only and must not be
    // used once this is reset.
    gtl::intrusive_ptr<world_container> holder(object);
    ASSERT_NE(object->create_hud_item(1), nullptr);
    object->destroy_hud_item();
    const char* target = "chud_item_container:on_serial_destroy_hud_item";
    // Builds by hand a callback equal to the queued one: the object, the object mark and the
    // function found by the crc32 of its registered name. The cast picks the uobject part, because
    // the class has two bases and their addresses can differ.
    const serializable_callback entry(
        static_cast<uobject*>(object), serializable_callback::mark_object,
        serializable_calltarget_registry_instance().function(compression::crc32(target, std::strlen(target))));
    EXPECT_TRUE(game.serial_callbacks.exist(entry)) << "registered under its name, aimed at the object";
    holder.reset();
    EXPECT_FALSE(game.serial_callbacks.exist(entry)) << "the destroyed container left the list";
    // Had the entry stayed in the list, this step would call into the destroyed container.
    game.serial_callbacks.process();
    g_game = nullptr;
}

} // namespace
