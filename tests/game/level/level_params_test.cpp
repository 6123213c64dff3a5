// The level's parameters: the trade record's prices, the "startup" record
// as the level writer writes it and as the level saves it again, the
// stand-alone record, the level's items and the input state of a saved
// game.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "level/entity_list_writer.h"
#include "game/level/level_params.h"
#include "game/world/environment/environment.h"
#include "level/level_state_writers.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/input/input.h"

namespace level_params_test {

// Keeps what the level sets and hands it back through the getter. Saving the startup record asks
// the renderer for its current values, so a double that only recorded would break the round trip.
class envmap_render final : public urender::server {
public:
    void set_envmap(const str_shared& name, const _vec4<float>& factor) override
    {
        envmap = name;
        envmap_factor = factor;
    }
    void get_envmap(str_shared& name, _vec4<float>& factor) const override
    {
        name = envmap;
        factor = envmap_factor;
    }
    void set_dao_base(float value) override { dao_base = value; }

    str_shared envmap;
    _vec4<float> envmap_factor = {0, 0, 0, 0};
    float dao_base = 0;
};

// Remembers the track and its three mix values. The getter matters as much as the setter, because
// the level reads the current music back when it saves.
class music_sound final : public support::recording_sound {
public:
    void background_music(const str_shared& name, float fade_in, float fade_out, float volume) override
    {
        music = name;
        mix = {fade_in, fade_out, volume};
    }
    str_shared background_music() const override { return music; }

    str_shared music;
    std::vector<float> mix;
};

// Knows the preset "day"; records the colour cubes it is given.
class cube_environment final : public cenvironment {
public:
    // Any other name counts as missing, which lets a test reach the branch for an unknown preset.
    bool desc_exist(const str_shared& name) const override { return name == str_shared("day"); }
    void set_desc(const str_shared& name, float, bool, const serializable_callback&) override { desc = name; }
    void set_color_cube(const str_shared& name, u32 blend_ms) override
    {
        // Name and blend time are joined into one string, so a single comparison checks which
        // cubes were set, with what time and in what order.
        cubes.push_back(std::string(name.c_str()) + "/" + std::to_string(blend_ms));
        // The real method must run as well: it fills the two cube slots that color_cube_blend
        // reports and that saving reads.
        cenvironment::set_color_cube(name, blend_ms);
    }

    str_shared desc;
    std::vector<std::string> cubes;
};

// The shift state is set by hand instead of being read from a device, while a key press goes
// through the manager's own keyboard path, so the held keys are tracked by the code under test.
class held_keys final : public cinput_manager_core {
public:
    int get_shift_state() const override { return shift; }
    void press(u32 key) { process_kbd(key, 1, 0); }
    int shift = 0;
};

// May be given a temporary, as in load_startup(*reader_of(saved(...))): both the bytes and the
// reader live until that whole expression ends, which covers the load.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// Runs write on a new archive and returns the bytes it produced. The options choose the archive
// form, for instance one with debug information.
template <class Write>
vfx::bytes saved(Write write, u8 options = 0)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The inner block releases the archive before the bytes are copied, so whatever it still
        // writes on release is part of the result.
        u_archive_ptr out = create_u_archive_stream(storage, options);
        write(*out);
    }
    return vfx::bytes(storage->begin(), storage->begin() + storage->size());
}

// Puts the three doubles behind the global system pointers for one test and restores the old ones
// afterwards. The view distance is saved too, because loading, applying and the tests themselves
// write to that global.
class level_parameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_render = g_render;
        previous_sound = g_sound;
        previous_environment = g_environment;
        g_render = &render;
        g_sound = &sound;
        g_environment = &environment;
        previous_distance = r_view_distance;
    }
    void TearDown() override
    {
        g_render = previous_render;
        g_sound = previous_sound;
        g_environment = previous_environment;
        r_view_distance = previous_distance;
    }

    envmap_render render;
    music_sound sound;
    cube_environment environment;
    urender::server* previous_render = nullptr;
    usound::manager* previous_sound = nullptr;
    ienvironment* previous_environment = nullptr;
    float previous_distance = 0;
    support::log_capture log;
};

TEST(trade_context, the_tracked_item_grows_dearer_with_each_purchase)
{
    trade_context trade;
    EXPECT_EQ(trade.tracked_item, 132u);
    // The factor is the coefficient raised to the number of purchases, so with none it is 1.5 to
    // the power 0, which is 1.
    EXPECT_EQ(trade.cost_coeficient(132, 1.5f), 1.0f);
    for (int i = 0; i < 3; ++i)
        trade.item_was_bought(132);
    // Another item's purchase leaves the count alone, and that item's price factor stays at 1
    // whatever the tracked count is.
    trade.item_was_bought(7);
    EXPECT_EQ(trade.bought_count, 3);
    EXPECT_FLOAT_EQ(trade.cost_coeficient(132, 1.5f), 1.5f * 1.5f * 1.5f);
    EXPECT_EQ(trade.cost_coeficient(7, 1.5f), 1.0f);
    // The counter is one byte wide: one purchase after 255 brings it back to 0.
    trade.bought_count = 255;
    trade.item_was_bought(132);
    EXPECT_EQ(trade.bought_count, 0) << "the count wraps";
}

TEST_F(level_parameters, the_startup_record_reaches_each_system_and_saves_again)
{
    // The initialiser is positional, so its order must follow the struct: track, environment map
    // and factor, colour cube, dao base, view distance, next level, music, environment record and
    // purchase count.
    const vfx::level_startup_record written{"intro", "env_cube", {0.5f, 0.25f, 1, 1}, "grade", 0.3f, 250,
                                            "l02",   "theme",   {},                    4};
    // The same record goes through a plain archive and one with debug information, since the
    // loader has to cope with both forms.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        // The environment belongs to the fixture and outlives one pass; without this the second
        // pass would find two cubes recorded.
        environment.cubes.clear();
        level_params params;
        const vfx::bytes data = saved([&](u_archive& out) { vfx::write_level_startup(out, written); }, options);
        params.load_startup(*reader_of(data));
        EXPECT_EQ(params.track, str_shared("intro"));
        EXPECT_EQ(render.envmap, str_shared("env_cube"));
        EXPECT_EQ(render.envmap_factor.y, 0.25f);
        EXPECT_EQ(render.dao_base, 0.3f);
        EXPECT_EQ(r_view_distance, 250.0f);
        EXPECT_EQ(params.next_level, str_shared("l02"));
        EXPECT_EQ(sound.music, str_shared("theme"));
        // The record holds only the music's name; the fades of 0.5 and the volume of 0.25 come
        // from the level's own code.
        EXPECT_EQ(sound.mix, (std::vector<float>{0.5f, 0.5f, 0.25f}));
        // The environment part of the record is empty, so no change is under way and the cube is
        // set once, with a blend time of 0.
        EXPECT_EQ(environment.cubes, std::vector<std::string>{"grade/0"});
        EXPECT_EQ(params.trade.bought_count, 4);

        // What the systems hold now is what the level saves.
        r_view_distance = 300;
        const vfx::bytes again = saved(
            [&](u_archive& out) {
                // The level writer opens the startup section itself, but save_startup writes into
                // a section it is given. The test therefore opens it under the name that
                // load_startup looks for.
                const u_archive::ptr startup = out.do_w_section(0, "startup", "section");
                params.save_startup(*startup);
            },
            options);
        level_params reloaded;
        reloaded.load_startup(*reader_of(again));
        EXPECT_EQ(reloaded.track, str_shared("intro"));
        // The record had 250 and the global was changed to 300 after loading. Getting 300 back
        // shows that saving takes the live value, not the one kept in params.
        EXPECT_EQ(reloaded.view_distance, 300.0f);
        EXPECT_EQ(reloaded.back_music, str_shared("theme"));
        EXPECT_EQ(reloaded.color_cube, str_shared("grade"));
        EXPECT_EQ(reloaded.trade.bought_count, 4);
    }
}

TEST_F(level_parameters, a_colour_cube_change_under_way_keeps_its_remaining_time)
{
    // The environment's own record restores the cube slots first.
    vfx::level_startup_record under_way = {.color_cube = "grade"};
    // A change from dusk to night with 1500 ms to go, stored next to a different cube of the level
    // itself.
    under_way.environment = {.color_cube0 = "dusk", .color_cube1 = "night", .color_cube_time1 = 1500};
    level_params params;
    params.load_startup(*reader_of(saved([&](u_archive& out) { vfx::write_level_startup(out, under_way); })));
    // The first slot is restored at once and the second blends in over the remaining 1500 ms. The
    // level's own cube, grade, is not applied, as it would cut the running change short.
    EXPECT_EQ(environment.cubes, (std::vector<std::string>{"dusk/0", "night/1500"}));

    // A finished or no change: the level's cube at once, in both slots.
    environment.cubes.clear();
    params.load_startup(*reader_of(saved([](u_archive& out) { vfx::write_level_startup(out, {.color_cube = "grade"}); })));
    EXPECT_EQ(environment.cubes, std::vector<std::string>{"grade/0"});
    str_shared first, second;
    u32 end = 0;
    // A cube set with no blend time fills both slots, so a later change starts from grade and not
    // from the dusk or night of the first load.
    EXPECT_TRUE(environment.color_cube_blend(first, second, end));
    EXPECT_EQ(first, str_shared("grade"));
    EXPECT_EQ(second, str_shared("grade"));
}

TEST_F(level_parameters, the_stand_alone_record_round_trips_and_applies)
{
    level_params params;
    params.environment = str_shared("night");
    params.envmap = str_shared("sky");
    params.envmap_factor = {1, 2, 3, 4};
    params.track = str_shared("t");
    params.dao_base = 0.5f;
    params.view_distance = 80;
    params.next_level = str_shared("l03");
    params.back_music = str_shared("m");
    params.color_cube = str_shared("c");
    level_params read;
    // Unlike load_startup, load only fills the fields. The renderer, the sound and the view
    // distance stay as they were until apply is called.
    read.load(*reader_of(saved([&](u_archive& out) { params.save(out); }, archive_def::debug_info)));
    EXPECT_EQ(read.environment, str_shared("night"));
    EXPECT_EQ(read.envmap_factor.w, 4.0f);
    EXPECT_EQ(read.color_cube, str_shared("c"));
    EXPECT_EQ(read.view_distance, 80.0f);

    // "night" has no descriptor: logged, the rest applies.
    read.apply();
    EXPECT_TRUE(log.has("!G can't find startup environment 'night'"));
    // An empty name here means that set_desc was not called at all; a missing preset must not
    // reach the environment.
    EXPECT_EQ(environment.desc.size(), 0u);
    EXPECT_EQ(render.envmap, str_shared("sky"));
    EXPECT_EQ(r_view_distance, 80.0f);
    EXPECT_EQ(environment.cubes, std::vector<std::string>{"c/0"});
    // Applying twice is allowed, and the second call picks up the changed field.
    read.environment = str_shared("day");
    read.apply();
    EXPECT_EQ(environment.desc, str_shared("day"));
}

class level_items : public level_parameters {
protected:
    void SetUp() override
    {
        // The base goes first so that the global doubles are in place before the session is built;
        // TearDown runs in the opposite order, so the session goes while they still stand.
        level_parameters::SetUp();
        session.emplace();
        std::vector<vfx::entity_fields> crates;
        for (u16 id : {300, 301, 302}) {
            vfx::entity_fields fields;
            fields.spawn = {.class_id = support::crate_class, .id = id};
            crates.push_back(fields);
        }
        const vfx::bytes list = vfx::entity_list(crates);
        // The three crates must exist before a test runs, because item links are saved as ids and
        // looked up in this registry. An assertion here stops a test that would otherwise
        // dereference missing objects.
        ASSERT_TRUE(session->load_list(*reader_of(list)));
    }
    void TearDown() override
    {
        session.reset();
        level_parameters::TearDown();
    }
    gtl::weak_ptr<uobject> find(u16 id) { return session->registry->e_find_simple(id); }
    // Collects garbage before looking, so an object whose destruction was put off until collection
    // already counts as gone.
    bool alive(u16 id)
    {
        session->registry->e_garbage_collect();
        return find(id).get() != nullptr;
    }

    std::optional<support::level_session> session;
};

TEST_F(level_items, items_are_hidden_saved_by_current_id_and_destroyed_with_the_level)
{
    level_params params;
    // The flag is set by hand first; otherwise the check that add_item clears it could pass on an
    // object that was never visible.
    find(300).get()->object_flags |= object_flag::visible;
    params.add_item(find(300));
    // An empty link is kept as an item with the id 0xFFFF. It holds its place, so the later item
    // keeps its index across saving and loading.
    params.add_item(gtl::weak_ptr<uobject>());
    params.add_item(find(301));
    EXPECT_EQ(find(300).get()->object_flags & object_flag::visible, 0u);
    ASSERT_EQ(params.items.size(), 3u);
    EXPECT_EQ(params.items[1].id(), 0xFFFF);
    uobject::static_params gun;
    // item_available compares 77 with the second value found through an item's params, not with
    // object ids. The params live on the stack, so the pointer is cleared further down, before the
    // objects are destroyed.
    gun.info = {support::crate_class, 77};
    find(301).get()->params = &gun;
    EXPECT_TRUE(params.item_available(77));
    EXPECT_FALSE(params.item_available(78));

    level_params loaded;
    // The bytes carry ids, not pointers. Loading looks them up in the same registry, so the new
    // list points at the very same crates.
    loaded.load_active(*reader_of(saved([&](u_archive& out) { params.save_active(out); })));
    ASSERT_EQ(loaded.items.size(), 3u);
    EXPECT_EQ(loaded.items[0].object().get(), find(300).get());
    EXPECT_EQ(loaded.items[2].object().get(), find(301).get());

    // An item whose object has no params must be skipped without being read, so 77 is no longer
    // found.
    find(301).get()->params = nullptr;
    EXPECT_FALSE(loaded.item_available(77));
    // Removing by index also destroys the object, as the check on 300 shows.
    loaded.remove_item(0);
    // Two items are left, so index 5 is out of range and the call changes nothing.
    loaded.remove_item(5);
    EXPECT_EQ(loaded.items.size(), 2u);
    EXPECT_FALSE(alive(300));
    // Must get past the empty link, which is now first, to reach crate 301. Crate 302 was never an
    // item and survives.
    loaded.destroy_items();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_FALSE(alive(301));
    EXPECT_TRUE(alive(302));
}

TEST_F(level_items, item_lists_are_bounded_by_their_data)
{
    // In the first row 0xFFFF counts as an item, so three links give three items. The other rows
    // must end with an empty list and a purchase count of 0, not with a failure.
    const struct {
        const char* what;
        vfx::bytes data;
        u32 items;
        u8 bought;
    } cases[] = {
        {"three links", saved([](u_archive& out) { vfx::write_level_items(out, {300, 0xFFFF, 302}, 9); }), 3, 9},
        {"no array", saved([](u_archive& out) { out.w_u8(0, "x", "u8", 0); }), 0, 0},
        // A count far beyond the bytes there: nothing is reserved for it.
        {"a damaged count", saved([](u_archive& out) {
             // Written by hand, as an honest writer would not produce it: the array section holds
             // a count of 0x7FFFFFFF and then ends. A loader that reserved space by the count
             // would ask for billions of bytes before noticing.
             out.w_debug_info_impl(0, "weapon_items_link", "array");
             const u_archive::ptr section = out.do_w_section(0, "weapon_items_link", "section");
             section->storage()->w_fixed(u32(0x7FFFFFFF));
         }),
         0, 0},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so items or a count left from the row before cannot hide a
        // load that did nothing.
        level_params params;
        params.load_active(*reader_of(c.data));
        EXPECT_EQ(params.items.size(), c.items) << c.what;
        EXPECT_EQ(params.trade.bought_count, c.bought) << c.what;
    }
}

TEST(level_input_state, the_actions_of_held_keys_are_saved)
{
    held_keys input;
    cinput_manager_core* previous = g_input;
    g_input = &input;
    input.shift = 0x21;
    // Keys 30 and 31 get the actions 5 and 6, while key 32 gets action 0, which the saving code
    // treats as no action.
    input.bind_action(30, 5);
    input.bind_action(31, 6);
    input.bind_action(32, 0);

    // No key held: the state and an empty list.
    int state = 0;
    u_vector<int> bindings;
    load_input_state(*reader_of(saved([](u_archive& out) { save_input_state(out); })), 30, state, bindings);
    EXPECT_EQ(state, 0x21);
    EXPECT_TRUE(bindings.empty());

    // The keys go down in the order 31, 32, 30, yet the saved list is 5, 6: it follows the key
    // numbers, not the order of pressing.
    input.press(31);
    input.press(32);
    input.press(30);
    load_input_state(*reader_of(saved([](u_archive& out) { save_input_state(out); })), 30, state, bindings);
    // Three keys are held but only two actions are saved, because key 32 has none to save.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0], 5);
    EXPECT_EQ(bindings[1], 6);
    g_input = previous;

    // A count beyond the data leaves the list empty.
    load_input_state(*reader_of(saved([](u_archive& out) { vfx::write_input_state(out, 3, {1, 2}, 900); })), 30,
                     state, bindings);
    // The state stands before the list and is still read. The claimed 900 entries with only two
    // present reject the list as a whole: neither the two values nor the entries of the earlier
    // load remain.
    EXPECT_EQ(state, 3);
    EXPECT_TRUE(bindings.empty());
}

} // namespace level_params_test
