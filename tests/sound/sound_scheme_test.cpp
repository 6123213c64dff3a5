// Sound schemes read from "sounds.bin": the held delays of their items, a
// save read back to the same fields, the lookup by name, and a sound
// player given a scheme by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/player/sound_player.h"
#include "sound/sound_metadata_writer.h"
#include "support/log_capture.h"
#include "sound_test_files.h"

namespace {

using sound_test::read_into;

// Each case pairs the delays written to the metadata with the two maxima a manager should hold
// after loading; both minima are expected back as written. The cases become the items of one
// scheme, whose other numbers follow from the item's index, so a single loop can check a loaded
// manager. One manager is filled from the writer's bytes, a second from what the first saves, and
// both must pass the same check. The player test loads the shared manager instead, since a player
// is given just a name.
struct delays {
    float min_start, max_start, min_stop, max_stop;
    // What loading leaves.
    float held_max_start, held_max_stop;
};

// A maximum is first cut to 100, then raised to its minimum if it lies below: 250 with minimum 2
// becomes 100, and 1 with minimum 2 becomes 2. The order shows in 120 with minimum 150, which ends
// at 150, above the cut. Negative delays are kept, so -10 with minimum -5 becomes -5, not 0.
const delays delay_cases[] = {
    {2, 250, 0, 0, 100, 0},
    {2, 1, 0, 0, 2, 0},
    {0, 0, 3, 100, 0, 100},
    {0, 0, 150, 120, 0, 150},
    {-5, -10, 1, 7, -5, 7},
};

vfx::sound_metadata with_schemes()
{
    vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
    meta.definitions = {vfx::sound_definition::source("rifle\\shot")};
    vfx::scheme_record rifle{"rifle", {}};
    // The numbers differ from item to item, so a field read from the wrong item or place shows:
    // item 2 gets force_out 2, priority 12, mask 4 and game type 22.
    for (u32 i = 0; i < std::size(delay_cases); ++i) {
        vfx::scheme_item_record item{"item_" + std::to_string(i), "rifle\\shot"};
        item.enabled = i != 1;
        item.force_out = u8(i);
        item.priority = 10 + i;
        item.mask = 1u << i;
        item.game_type = 20 + i;
        item.min_start_time = delay_cases[i].min_start;
        item.max_start_time = delay_cases[i].max_start;
        item.min_stop_time = delay_cases[i].min_stop;
        item.max_stop_time = delay_cases[i].max_stop;
        rifle.items.push_back(item);
    }
    meta.schemes = {rifle, {"empty", {}}};
    return meta;
}

// A failed ASSERT returns from this helper before a null scheme or a short item list is used; the
// calling test goes on.
void holds_every_field(sound_manager& sounds)
{
    scheme_handle* rifle = sounds.find_scheme(str_shared("rifle")).get();
    ASSERT_TRUE(rifle);
    EXPECT_EQ(rifle->name(), str_shared("rifle"));
    ASSERT_EQ(rifle->items().size(), std::size(delay_cases));
    for (u32 i = 0; i < std::size(delay_cases); ++i) {
        usound::scheme_item& item = *rifle->item(i);
        ASSERT_TRUE(item.dcast_scheme_item());
        EXPECT_EQ(item.name(), str_shared(("item_" + std::to_string(i)).c_str()));
        EXPECT_EQ(item.sound(), str_shared("rifle\\shot"));
        EXPECT_EQ(item.enabled(), i != 1);
        EXPECT_EQ(item.force_out(), i);
        EXPECT_EQ(item.priority(), 10 + i);
        EXPECT_EQ(item.dependency(), 1u << i);
        EXPECT_EQ(item.game_type(), 20 + i);
        EXPECT_FLOAT_EQ(item.min_start_time(), delay_cases[i].min_start) << i;
        EXPECT_FLOAT_EQ(item.max_start_time(), delay_cases[i].held_max_start) << i;
        EXPECT_FLOAT_EQ(item.min_stop_time(), delay_cases[i].min_stop) << i;
        EXPECT_FLOAT_EQ(item.max_stop_time(), delay_cases[i].held_max_stop) << i;
    }
    ASSERT_TRUE(sounds.find_scheme(str_shared("empty")).get());
    EXPECT_EQ(sounds.find_scheme(str_shared("empty")).get()->items().size(), 0u);
    EXPECT_EQ(sounds.find_scheme(str_shared("none")).get(), nullptr);
}

TEST(sound_schemes, items_load_with_held_delays_and_save_back_to_the_same_fields)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        sound_manager first;
        read_into(first, vfx::sound_metadata_bytes(with_schemes(), options));
        holds_every_field(first);
        sound_manager second;
        // The first manager saves maxima that were already held, and holding them again changes
        // nothing: 150 with minimum 150 is cut to 100 and raised back to 150.
        read_into(second, vfx::archive_bytes(options, [&](u_archive& out) { first.save(out); }));
        holds_every_field(second);
    }
}

TEST(sound_schemes, a_player_takes_the_scheme_s_items_and_keeps_them_for_an_unknown_name)
{
    support::log_capture log;
    sound_manager& sounds = sound_manager_impl();
    read_into(sounds, vfx::sound_metadata_bytes(with_schemes(), 0));
    sound_player player;
    player.assign_schema(str_shared("rifle"));
    EXPECT_EQ(player.scheme().get(), sounds.find_scheme(str_shared("rifle")).get());
    ASSERT_EQ(player.items().size(), std::size(delay_cases));
    usound::scheme_item* found = player.find_sound(str_shared("item_2"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->priority(), 12u);
    EXPECT_EQ(player.find_sound(str_shared("item_9")), nullptr);
    player.assign_schema(str_shared("nothing like it"));
    EXPECT_TRUE(log.has("~[GP] Can't find sound scheme: nothing like it"));
    EXPECT_EQ(player.items().size(), std::size(delay_cases)) << "the old items stay";
    player.assign_schema(str_shared("empty"));
    EXPECT_EQ(player.items().size(), 0u);
    EXPECT_EQ(player.find_sound(str_shared("item_2")), nullptr);
    // The manager is shared and outlives the test, so its schemes are unloaded here rather than
    // left loaded for later tests.
    sounds.unload_metadata();
}

} // namespace
