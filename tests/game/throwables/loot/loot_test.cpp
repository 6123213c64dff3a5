// The bundle of loot, its zone and the objective bomb without a level: the
// bundle's record and level data as the writers make them, the loot event's
// 14 bytes, the use (ammunition at once, the rest through the loot event,
// the empty test, the pause after a use, money), the throw's start matrix
// and rotation, the auto bundles' triggers and timers, and the bomb's
// states, listeners and saved users.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/throwables/loot/heap.h"
#include "game/throwables/loot/heap_zone.h"
#include "game/throwables/siege_bomb.h"
#include "game_data/throwable_writer.h"
#include "network/net_core.h"
#include "network/net_loot.h"
#include "objects/base/cplayer.h"
#include "physics/world/hit_trigger.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace loot_test {

using object_ref = uobject::object_ref;

// One case below passes a temporary vector that is gone by the time the archive is read, so the
// reader must hold bytes of its own rather than point into data.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// ---- the loot event ----------------------------------------------------------------------

TEST(loot_event, packs_fourteen_bytes_and_cuts_each_count_to_its_field)
{
    // The first byte shares the kind and the sequence: the kind sits in the low five bits and the
    // sequence in the high three. Kind 15 with sequence 5 gives 15 + (5 << 5) = 175. A sequence
    // above 7 would not fit.
    net_loot::event sent;
    sent.sequence = 5;
    sent.taker = 0x1234;
    sent.bundle = 0x0321;
    // Four of these are too large for their fields: 9, 2000, 40 and 8. Cutting to the maximum
    // gives 7, 1023, 31 and 7, while keeping the low bits would give 1, 976, 8 and 0, so the two
    // ways cannot be confused.
    const u32 wanted[loot_info::count] = {9, 2000, 3, 1, 7, 40, 31, 3, 8, 2};
    const u32 carried[loot_info::count] = {7, 1023, 3, 1, 7, 31, 31, 3, 7, 2};
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        sent.loot.counts[kind] = wanted[kind];
    u8 bytes[net_loot::event_size];
    net_loot::write(sent, bytes);
    EXPECT_EQ(bytes[0] & 0x1F, 15) << "the kind";
    EXPECT_EQ(bytes[0] >> 5, 5) << "the sequence";
    net_loot::event got;
    ASSERT_TRUE(net_loot::read(bytes, sizeof bytes, got));
    EXPECT_EQ(got.taker, 0x1234);
    EXPECT_EQ(got.bundle, 0x0321);
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        EXPECT_EQ(got.loot.counts[kind], carried[kind]) << "kind " << kind << ": the field's maximum, not its low bits";
    // The layout: knife bits 16-18, filter 0-9, light dynamite 32-36.
    loot_info one;
    // One kind is set at a time and the struct is reset in between, so the packed number shows the
    // position of that one field and nothing else.
    one.counts[loot_info::knife] = 1;
    EXPECT_EQ(net_loot::pack_counts(one), u64(1) << 16);
    one = {};
    one.counts[loot_info::ldynamite] = 1;
    EXPECT_EQ(net_loot::pack_counts(one), u64(1) << 32);
    one = {};
    // Seven fills a three-bit field, so this pins the width as well as the start: bits 43 to 45.
    one.counts[loot_info::c4] = 7;
    EXPECT_EQ(net_loot::pack_counts(one), u64(7) << 43);
}

TEST(loot_event, a_short_event_or_another_kind_is_dropped_with_a_line)
{
    // The first byte alone makes this a loot event of sequence 0, with zeros behind it. The kind
    // is right, so the first refusal below can come only from the length, which is one byte short.
    u8 bytes[net_loot::event_size] = {15};
    net_loot::event got;
    support::log_capture log;
    EXPECT_FALSE(net_loot::read(bytes, 13, got));
    EXPECT_TRUE(log.has("! net: a loot event of 13 bytes, 14 needed: dropped"));
    // Now the length is right and the kind is not, the other way to be refused.
    bytes[0] = 9;
    EXPECT_FALSE(net_loot::read(bytes, sizeof bytes, got));
    // A null buffer of length zero has to be answered with false like the other bad events.
    EXPECT_FALSE(net_loot::read(nullptr, 0, got));
    loot_info loot;
    EXPECT_FALSE(net_loot::check(false, nullptr, loot));
    EXPECT_TRUE(log.has("! net: a loot event names no taker: dropped"));
}

// ---- doubles -----------------------------------------------------------------------------

// What the taker's inventory was asked, and what it takes.
class loot_inventory final : public inventory {
public:
    // Both sides are needed: room at the taker and cartridges in the bundle. The room is 0 by
    // default, so a case that does not set it takes no ammunition.
    bool can_process_heap(const heap* bundle) const override { return ammo_room != 0 && bundle->ammo_loaded != 0; }
    // Fills the answer from the bundle itself. A kind counts as 0 here when the bundle has no
    // template child for it, even if its own count is higher, which is why the use cases attach
    // templates first. The result is true when at least one kind is left to give.
    bool can_heap(const heap* bundle, heap_info& info) const override
    {
        bundle->find_templates(info.items);
        bool any = false;
        for (u32 kind = 0; kind < loot_info::count; ++kind) {
            info.counts[kind] = info.items[kind].get() ? bundle->count_of(kind) : 0;
            any = any || info.counts[kind] != 0;
        }
        return any;
    }
    // Passes just the child named by ammo_child back to the bundle's heap_ammo, with the owner as
    // the taker. The bundle then calls heap_ammo below with a count, so the cartridges make a
    // round trip: inventory, bundle, inventory.
    void process_ammo_heap(heap* bundle) override
    {
        for (const object_ref& child : bundle->children)
            if (uobject* object = child.get(); object && object == ammo_child)
                bundle->heap_ammo(owner, object->dcast_inventory_item());
    }
    // Takes as much as fits and returns what it refused, which the bundle must keep. With room for
    // 100 and a count of 30 it takes 30, returns 0 and leaves room for 70; with room for 10 it
    // would return 20.
    u16 heap_ammo(const inventory_item*, u16 count) override
    {
        const u32 taken = std::min<u32>(count, ammo_room);
        ammo_room -= taken;
        ammo_taken += taken;
        return u16(count - taken);
    }
    // The three kinds go into one list, so a case can check the order of the gifts as well as
    // their counts.
    void heap_knife(const object_ref& item, u32 count) override { given.push_back({"knife", item.get(), count}); }
    void heap_medkit(const object_ref& item, u32 count) override { given.push_back({"medkit", item.get(), count}); }
    void heap_dynamite(const object_ref& item, u32 count) override { given.push_back({"dynamite", item.get(), count}); }

    struct gift {
        const char* kind;
        uobject* item;
        u32 count;
    };
    std::vector<gift> given;
    u32 ammo_room = 0;
    u64 ammo_taken = 0;
    // While this is null no child matches, and process_ammo_heap does nothing.
    uobject* ammo_child = nullptr;
    human* owner = nullptr;
};

// A player with the inventory double and a record of the danger kinds reported for him. The
// inventory is null unless the fixture sets it; the bombs' players have none.
class taker final : public cplayer {
public:
    ::inventory* player_inventory() const override { return items; }
    void danger_activity(u8 kind, int, u8) override { dangers.push_back(kind); }
    loot_inventory* items = nullptr;
    std::vector<u8> dangers;
};

// An item of a kind's slot (a template child).
class template_item final : public inventory_item_object {
};

// Records what would be sent and delivers nothing. No event comes back by itself, so a case plays
// the receiving side by calling net_loot, net_arm or net_explode with what was recorded. Player 0
// is the local one.
class loot_core final : public net_core {
public:
    s32 local_player_index() const override { return 0; }
    // The first test skips table places without a body. Without it a null object would match the
    // first empty place instead of giving 0xFFFFFFFF.
    u32 find_player_idx(const object_ref& object) const override
    {
        for (u32 i = 0; i < players.size(); ++i)
            if (players[i].object.get() && players[i].object.get() == object.get())
                return i;
        return 0xFFFFFFFF;
    }
    void send_use(const object_ref& user, const object_ref& used, euse_mode mode, u8) override
    {
        uses.push_back({user.get(), used.get(), u32(mode)});
    }
    void send_loot(const object_ref& who, const object_ref& bundle, const loot_info& loot) override
    {
        loots.push_back({who.get(), bundle.get(), loot});
    }
    u32 send_throw(const object_ref&, const object_ref& thrown, const _vec3<float>& origin,
                   const _vec3<float>& angles, u32, int, int, int, int, int, float speed) override
    {
        throws.push_back({thrown.get(), origin, angles, speed});
        return 1;
    }
    void net_prop_change(const object_ref& object, u32 property, int value) override
    {
        props.push_back({object.get(), property, value});
    }
    // The event records hold plain pointers that own nothing; they are there to be compared with
    // objects the case itself keeps alive.
    struct use_event {
        uobject* user;
        uobject* used;
        u32 mode;
    };
    struct loot_event {
        uobject* taker;
        uobject* bundle;
        loot_info loot;
    };
    struct throw_event {
        uobject* thrown;
        _vec3<float> origin, angles;
        float speed;
    };
    struct prop_event {
        uobject* object;
        u32 property;
        int value;
    };
    std::vector<use_event> uses;
    std::vector<loot_event> loots;
    std::vector<throw_event> throws;
    std::vector<prop_event> props;
};

// A holder with an inventory, one bundle, and a network core and level in place of the global
// ones. Timers are looked at in the engine's own queue, by their number, and time moves when a
// case advances the clock.
class bundles : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(10);
        // The globals are exchanged, not just set, because core and level die with the fixture:
        // TearDown has to put the earlier pointers back.
        previous_core = std::exchange(unet, &core);
        previous_level = std::exchange(g_level, &level);
        record.delay_drop = 500;
        record.heap_offset = 0.5f;
        record.throw_velocity = 6;
        record.disable_hud_anim = true;
        // The slot is what sets these kinds apart, so a template given knife_record is found as
        // the knife and one given medkit_record as the medkit.
        knife_record.slot = 0;
        medkit_record.slot = 7;
        sticky_record.slot = 9;
        player->health = 1;
        player->items = &items;
        items.owner = player.get();
        level.the_player = player.get();
        bundle = make();
        // The queue belongs to the engine and outlives the case. It is emptied after the bundle is
        // made, so the sizes checked later count just what the case itself added.
        engine.timing().queue().clear();
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        unet = previous_core;
        g_level = previous_level;
    }
    // The record has to be in place before on_load_static_data, which works from it. The bundles
    // made here share the one record, so changing it in a case changes it for all of them.
    gtl::intrusive_ptr<heap> make()
    {
        gtl::intrusive_ptr<heap> made(new heap);
        made->uobject::params = &record;
        made->on_load_static_data();
        made->health = 1;
        // Its level data's "flags0": a loose bundle may be taken.
        made->flags0 |= inventory_item_object::take_flag;
        return made;
    }
    // The child is kept in templates too, so the returned pointer and the bundle's child entry
    // stay valid as long as the fixture does. The kind is decided by the record passed in, not by
    // the item's class.
    uobject* attach_template(heap& to, inventory_item_object::static_params& kind)
    {
        gtl::intrusive_ptr<template_item> item(new template_item);
        item->uobject::params = &kind;
        templates.push_back(item);
        (void)to.children.push_back(object_ref(item.get()));
        return item.get();
    }
    static u32 now() { return engine.timing().engine_time(); }

    level_test::manual_clock clock;
    loot_core core;
    support::player_level level;
    net_core* previous_core = nullptr;
    igame_level* previous_level = nullptr;
    heap::static_params record;
    inventory_item_object::static_params knife_record, medkit_record, sticky_record, ammo_record;
    loot_inventory items;
    gtl::intrusive_ptr<taker> player{new taker};
    gtl::intrusive_ptr<heap> bundle;
    std::vector<gtl::intrusive_ptr<template_item>> templates;
};

// ---- the record and the level data ---------------------------------------------------------

TEST_F(bundles, the_record_reads_its_six_keys_after_the_bases_and_saves_back_as_read)
{
    // The fields are given values of their own so that a key read in the wrong order shows up as a
    // wrong number, not as a default that happens to fit.
    vfx::heap_record fields;
    fields.delay_drop = 750;
    fields.anim_heap = "throw_it";
    fields.heap_offset = 0.75f;
    fields.throw_velocity = 9;
    fields.throw_ang_vel[1] = 4;
    fields.missile.msl_speed = 11;
    for (u8 options : {u8(0), u8(1)}) {
        const vfx::bytes data = vfx::heap_static_data(fields, options);
        u_archive_ptr in = reader_of(data);
        // The order of the reads is the order of the data: version, bundle record, then the view
        // model's part, all from the one reader. The version has to come first because both loads
        // take it.
        const u16 version = in->r_u16(0, "version");
        heap::static_params read;
        read.load(*in, version);
        heap_hud_item::static_params view;
        view.load(*in, read.hud_model, version);
        ASSERT_FALSE(in->failed()) << int(options);
        EXPECT_EQ(read.slot, 15u);
        EXPECT_EQ(read.delay_drop, 750u);
        EXPECT_STREQ(read.anim_heap.c_str(), "throw_it");
        EXPECT_EQ(read.heap_offset, 0.75f);
        EXPECT_EQ(read.throw_velocity, 9.0f);
        EXPECT_EQ(read.throw_ang_vel.y, 4.0f);
        EXPECT_EQ(read.missile.msl_speed, 11.0f);
        EXPECT_EQ(view.spawn_attp, heap_hud_item::no_attp) << "no view model: the locator is not found";
        // The record's save does not write the version, so it is written by hand here to match
        // what the reader consumed.
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", fields.version);
            read.save(out);
        });
        // Only the front of the data is compared: the view model's part follows the record there
        // and is not saved back.
        EXPECT_EQ(vfx::bytes(data.begin(), data.begin() + saved.size()), saved) << int(options);
    }
}

// Writes the bundle's own keys without those of its bases, the counterpart of load_own_level.
vfx::bytes saved_level(heap& from)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { from.save_own_level(out); });
}

// The bundle's 20 keys come last, in the writer's order; loading clears the
// thrown-object flag first and keeps active_on_level for auto delivery
// only, which then queues the activation.
// A damaged level record reads softly; the thrown-object flag is cleared
// before anything is read.
TEST_F(bundles, level_data_clears_the_thrown_object_flag_first)
{
    // The flag is set beforehand so that its absence afterwards proves it was cleared. Three bytes
    // are too few for the level data, so the clearing cannot depend on a complete read.
    bundle->entity_flags |= entity_flag::shell_option3;
    u_archive_ptr in = reader_of(vfx::bytes{1, 2, 3});
    bundle->load_dynamic(*in, 30);
    EXPECT_EQ(bundle->entity_flags & entity_flag::shell_option3, 0u);
    EXPECT_EQ(bundle->ammo_loaded, 0u);
}

TEST_F(bundles, level_data_keeps_active_on_level_for_auto_delivery_only_and_saves_back)
{
    struct {
        u8 type;
        bool kept;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Each type checks the queue's size, so an activation left by the type before must not be
        // counted.
        engine.timing().queue().clear();
        // The same values are set twice, once in the writer's record and once through the bundle's
        // own setters. Equal bytes then show that both agree on the keys, their order and their
        // types.
        vfx::heap_level_record fields;
        fields.ammo_loaded = 30;
        fields.counts[loot_info::knife] = 2;
        fields.counts[loot_info::medkit] = 3;
        fields.counts[loot_info::filter] = 120;
        fields.heap_type = c.type;
        fields.active_on_level = true;
        fields.auto_delivery_timer = 500;
        fields.money_stor = 40;
        fields.sphere[3] = 2;
        gtl::intrusive_ptr<heap> source = make();
        source->ammo_loaded = 30;
        source->knife(2);
        source->medkit(3);
        source->filter(120);
        source->heap_type = c.type;
        source->active_on_level = true;
        source->auto_delivery_timer = 500;
        source->money_stor = 40;
        source->sphere = {0, 0, 0, 2};
        const vfx::bytes data = saved_level(*source);
        // active_on_level is true in the expected bytes for all three types, so saving writes it
        // as it stands. It is the loading below that drops it for types 0 and 1.
        const vfx::bytes own = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_heap_level_part(out, fields); });
        EXPECT_EQ(data, own) << "the writer's order";

        gtl::intrusive_ptr<heap> loaded = make();
        u_archive_ptr in = reader_of(data);
        loaded->load_own_level(*in);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(loaded->ammo_loaded, 30u);
        EXPECT_EQ(loaded->count_of(loot_info::knife), 2u);
        EXPECT_EQ(loaded->count_of(loot_info::filter), 120u);
        EXPECT_EQ(loaded->sphere.w, 2.0f);
        EXPECT_EQ(loaded->active_on_level, c.kept);
        EXPECT_EQ(engine.timing().queue().size(), c.kept ? 1u : 0u) << "\"heap:activate_me\"";
        // Takes the queued activation away before the bundle goes out of scope at the end of the
        // pass.
        loaded->unload_dynamic();
    }
}

// ---- the use -------------------------------------------------------------------------------

TEST_F(bundles, a_use_takes_the_ammunition_at_once_and_sends_the_rest_as_a_loot_event)
{
    uobject* knife = attach_template(*bundle, knife_record);
    uobject* medkit = attach_template(*bundle, medkit_record);
    gtl::intrusive_ptr<template_item> ammo(new template_item);
    ammo->uobject::params = &ammo_record;
    (void)bundle->children.push_back(object_ref(ammo.get()));
    // The room of 100 is larger than the 30 cartridges loaded, so a single use empties the
    // bundle's ammunition and the inventory hands nothing back.
    items.ammo_child = ammo.get();
    items.ammo_room = 100;
    bundle->ammo(30);
    bundle->knife(2);
    bundle->medkit(3);
    // One call does both halves: the ammunition goes straight into the inventory, and the other
    // kinds are put in a loot event, whose counts are still in the bundle afterwards.
    bundle->use_begin(object_ref(player.get()));
    EXPECT_EQ(bundle->ammo_loaded, 0u) << "the cartridges went at once";
    EXPECT_EQ(items.ammo_taken, 30u);
    ASSERT_EQ(core.loots.size(), 1u);
    EXPECT_EQ(core.loots[0].loot.counts[loot_info::knife], 2u);
    EXPECT_EQ(core.loots[0].loot.counts[loot_info::medkit], 3u);
    EXPECT_EQ(bundle->count_of(loot_info::knife), 2u) << "the counts drop where the event is applied";
    EXPECT_EQ(player->dangers, (std::vector<u8>{44}));
    EXPECT_EQ(bundle->use_time, now() + 1000);

    // The event is handed back as if it had arrived from the network. This is the step that gives
    // the items and lowers the counts. Two gifts for ten kinds: a kind with a count of 0 makes no
    // call.
    bundle->net_loot(object_ref(player.get()), core.loots[0].loot);
    ASSERT_EQ(items.given.size(), 2u);
    EXPECT_STREQ(items.given[0].kind, "knife");
    // What the inventory receives is the template child itself, together with a count, not a new
    // object for each knife.
    EXPECT_EQ(items.given[0].item, knife);
    EXPECT_EQ(items.given[0].count, 2u);
    EXPECT_EQ(items.given[1].item, medkit);
    EXPECT_EQ(bundle->count_of(loot_info::knife), 0u);
    EXPECT_EQ(bundle->count_of(loot_info::medkit), 0u);
    EXPECT_TRUE(bundle->empty()) << "the next use finds it empty";
}

TEST_F(bundles, a_loot_event_asking_more_than_the_bundle_holds_leaves_zero_never_below)
{
    (void)attach_template(*bundle, knife_record);
    bundle->knife(2);
    loot_info asked;
    asked.counts[loot_info::knife] = 5;
    // The correction works on a copy, min(5, 2) = 2, so that net_loot below still gets the
    // uncorrected 5 and has to stop 2 - 5 at zero by itself.
    loot_info fixed = asked;
    bundle->net_fixup_loot(fixed);
    EXPECT_EQ(fixed.counts[loot_info::knife], 2u);
    bundle->net_loot(object_ref(player.get()), asked);
    EXPECT_EQ(bundle->count_of(loot_info::knife), 0u);
}

// More than 65,535 cartridges: at most that many go a call, and the rest
// stays counted.
TEST_F(bundles, the_ammunition_above_sixteen_bits_is_kept_not_lost)
{
    gtl::intrusive_ptr<template_item> ammo(new template_item);
    ammo->uobject::params = &sticky_record;
    (void)bundle->children.push_back(object_ref(ammo.get()));
    items.ammo_child = ammo.get();
    // The room is as large as it can be, so the one limit left is the 16-bit count of the call.
    items.ammo_room = 0xFFFFFFFF;
    bundle->ammo(70000);
    // The first call moves 65,535 and leaves 4,465 for the second. Narrowing 70,000 to 16 bits
    // would have moved 4,464 and lost the rest.
    bundle->heap_ammo(player.get(), ammo.get());
    EXPECT_EQ(bundle->ammo_loaded, 70000u - 65535u);
    bundle->heap_ammo(player.get(), ammo.get());
    EXPECT_EQ(bundle->ammo_loaded, 0u);
    EXPECT_EQ(items.ammo_taken, 70000u);
}

TEST_F(bundles, only_sticky_fire_or_light_dynamite_counts_as_empty_and_goes_at_the_first_use)
{
    (void)attach_template(*bundle, sticky_record);
    // Four pieces are held and empty() is still true, so these three kinds do not enter its
    // answer.
    bundle->sdynamite(2);
    bundle->fdynamite(1);
    bundle->ldynamite(1);
    EXPECT_TRUE(bundle->empty());
    // No knife template is attached here. empty() goes by the counts, unlike the inventory's
    // can_heap, which wants a template as well.
    bundle->knife(1);
    EXPECT_FALSE(bundle->empty());
}

TEST_F(bundles, for_a_second_after_a_use_it_cannot_be_used_nor_before_the_holders_heap_timer)
{
    // The holder matters because the second half of the case depends on his heap timer, not on a
    // timer of the bundle.
    bundle->parent = object_ref(player.get());
    bundle->units(1);
    EXPECT_TRUE(bundle->can_use());
    bundle->use_time = now() + 1000;
    EXPECT_FALSE(bundle->can_use());
    // Five steps of 200 add up to the 1000 set above, so the use is allowed again as soon as the
    // time is reached and not one tick later.
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    EXPECT_TRUE(bundle->can_use());
    // Activating starts the wait: it adds the record's delay_drop of 500 to the present time and
    // stores the sum in the holder, so can_use is false right after it.
    EXPECT_TRUE(bundle->activate());
    EXPECT_EQ(player->heap_timer, now() + 500) << "\"delay_drop\"";
    EXPECT_EQ(bundle->current_state(), heap::e_active);
    EXPECT_FALSE(bundle->can_use()) << "the holder waits for his heap timer";
    bundle->units(0);
    // The timer is cleared so that it cannot be the cause of the last refusal.
    player->heap_timer = 0;
    EXPECT_FALSE(bundle->can_use()) << "no units";
}

TEST_F(bundles, money_goes_from_the_victim_to_the_taker_and_a_copy_leaves_the_original_without_it)
{
    // The table needs a place for index 1. The victim is put there; place 0, the killer's, stays
    // without a body, and the taker is passed to the call directly.
    ASSERT_TRUE(core.players.resize(2));
    gtl::intrusive_ptr<taker> victim{new taker};
    victim->health = 1;
    core.players[1].object = object_ref(victim.get());
    bundle->money_stor = 40;
    bundle->money_prop_id = 3;
    bundle->victim_idx = 1;
    bundle->killer_idx = 0;
    // The sum is zero: the same 40 leaves the victim and reaches the taker as two property
    // changes, the loss first.
    bundle->process_money(player.get());
    ASSERT_EQ(core.props.size(), 2u);
    EXPECT_EQ(core.props[0].object, victim.get());
    EXPECT_EQ(core.props[0].value, -40);
    EXPECT_EQ(core.props[1].object, player.get());
    EXPECT_EQ(core.props[1].value, 40);
    EXPECT_EQ(bundle->money_stor, 40u) << "kept for the next use";

    // With the body gone there is no object to send the change for, so one event goes out, the
    // taker's gain, and the loss is written in the player's table entry under property 3.
    core.players[1].object = {};
    core.props.clear();
    bundle->process_money(player.get());
    EXPECT_EQ(core.props.size(), 1u) << "a victim without a body loses it in his record";
    // It is -40 and not -80, so the first payment, made through the body, did not touch this
    // entry.
    EXPECT_EQ(core.players[1].props[3], -40);

    // Index 7 lies outside the table of two. Neither side is changed then: the taker must not gain
    // what nobody lost.
    bundle->victim_idx = 7;
    core.props.clear();
    bundle->process_money(player.get());
    EXPECT_TRUE(core.props.empty()) << "an unknown victim";

    // Money and both player indices are cleared together, so that this bundle has nothing to pay
    // out and nobody to take it from.
    bundle->on_was_cloned();
    EXPECT_EQ(bundle->money_stor, 0u);
    EXPECT_EQ(bundle->killer_idx, heap::no_player);
    EXPECT_EQ(bundle->victim_idx, heap::no_player);
}

// ---- the throw -----------------------------------------------------------------------------

TEST_F(bundles, thrown_without_a_view_model_it_leaves_heap_offset_ahead_of_the_holders_centre)
{
    bundle->parent = object_ref(player.get());
    // The holder looks along z, so the offset of 0.5 shows up in z alone and x has to equal the
    // centre's.
    player->xform.k = {0, 0, 1, 0};
    player->xform.c = {1, 2, 3, 1};
    bundle->update_throw_matrix();
    const _vector centre = player->center();
    EXPECT_FLOAT_EQ(bundle->throw_matrix.c.x, centre.x);
    EXPECT_FLOAT_EQ(bundle->throw_matrix.c.z, centre.z + 0.5f);
    // The speed is not passed in: the throw takes it from the record, and the core sees one throw
    // event.
    EXPECT_EQ(bundle->throw_heap(), 1);
    ASSERT_EQ(core.throws.size(), 1u);
    EXPECT_EQ(core.throws[0].speed, 6.0f) << "\"throw_velocity\"";
}

TEST_F(bundles, a_network_throw_rebuilds_the_rotation_from_its_angles)
{
    bundle->parent = object_ref(player.get());
    // Three different angles, one negative, so a swapped axis or a lost sign is seen. They are
    // small enough for the matrix to give back the same three and not another set for the same
    // rotation.
    const _vec3<float> angles = {0.3f, -0.7f, 0.2f};
    bundle->net_throw(object_ref(player.get()), {4, 5, 6}, angles, 0, 0, 0, 0, 0, 0, 6);
    _vec3<float> back;
    _matrix::get_angles_xyz(back.x, back.y, back.z, bundle->throw_matrix.i, bundle->throw_matrix.j,
                            bundle->throw_matrix.k);
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);
    // The origin is taken as it came in the event, not recomputed from the holder as in a local
    // throw.
    EXPECT_EQ(bundle->throw_matrix.c.y, 5.0f);
    EXPECT_NE(bundle->object_flags & object_flag::net_relevant, 0u);
    EXPECT_EQ(player->dangers, (std::vector<u8>{48}));
    EXPECT_EQ(bundle->current_state(), heap::e_idle) << "no view model: back to 0";
}

// ---- auto bundles ----------------------------------------------------------------------

TEST_F(bundles, an_auto_bundle_gives_every_period_to_the_player_inside_and_stops_when_nobody_is)
{
    bundle->heap_type = heap::type_auto;
    bundle->auto_delivery_timer = 500;
    (void)attach_template(*bundle, knife_record);
    bundle->knife(5);
    // Starting the bundle only queues the first delivery; nothing is given yet.
    bundle->activate_auto_heap(1);
    EXPECT_EQ(engine.timing().queue().size(), 1u) << "\"heap:give_away\" at + 299 ms";
    bundle->on_trigger({object_ref(player.get()), hit_trigger::touch_began});
    // A repeated entry must not be stored twice: a single touch_ended would leave the second one
    // behind, and the bundle would go on giving to a player who had left.
    bundle->on_trigger({object_ref(player.get()), hit_trigger::touch_began});
    EXPECT_EQ(bundle->touching_count(), 1u) << "no second entry";
    EXPECT_TRUE(core.uses.empty()) << "an auto-delivery bundle gives on its timer";
    // The timer's function is called directly instead of waiting for it. It sends a use for the
    // player inside, so the delivery takes the same path as a use by hand.
    bundle->give_away();
    ASSERT_EQ(core.uses.size(), 1u);
    EXPECT_EQ(core.uses[0].mode, u32(net_core::use_begin));
    EXPECT_EQ(core.uses[0].user, player.get());
    bundle->on_trigger({object_ref(player.get()), hit_trigger::touch_ended});
    EXPECT_EQ(bundle->touching_count(), 0u);
    // The earlier calls left their timers in the queue. It is emptied here so that a size of 0
    // after the next call means that this call added none.
    engine.timing().queue().clear();
    bundle->give_away();
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "nobody inside: not added again";
    EXPECT_EQ(core.uses.size(), 1u);
}

TEST_F(bundles, a_give_once_bundle_gives_at_once_on_entry_and_goes_with_its_first_use)
{
    bundle->heap_type = heap::type_give_once;
    (void)attach_template(*bundle, knife_record);
    bundle->knife(1);
    // No activation and no timer is needed for this type: the entry itself sends the use.
    bundle->on_trigger({object_ref(player.get()), hit_trigger::touch_began});
    ASSERT_EQ(core.uses.size(), 1u);
    bundle->on_trigger({object_ref(player.get()), hit_trigger::touch_began});
    EXPECT_EQ(core.uses.size(), 1u) << "once";
    // make() set take_flag on the bundle, and the answer is false all the same.
    EXPECT_FALSE(bundle->before_item_take(player.get(), false, false, {}, true));
    bundle->use_begin(object_ref(player.get()));
    // The same use_begin reports kind 50 here, where the ordinary bundle above reported 44, so the
    // kind follows the bundle's type.
    EXPECT_EQ(player->dangers, (std::vector<u8>{50}));
}

TEST_F(bundles, readiness_queues_the_activation_for_auto_bundles_only)
{
    // A bundle of the default type comes first, to show that being ready is not enough to queue
    // anything.
    bundle->ready_for_something(1);
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    bundle->heap_type = heap::type_give_once;
    bundle->ready_for_something(1);
    EXPECT_EQ(engine.timing().queue().size(), 1u) << "\"heap:activate_me\" at + 64 ms";
    bundle->unload_dynamic();
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "unloading removes both timers";
}

TEST(heap_zone_kind, a_zone_without_a_form_is_left_as_it_is_and_ignores_its_triggers)
{
    heap_zone zone;
    // Without a form the call has to return with the zone inactive, and the empty trigger event
    // after it must do no harm.
    zone.activate_heap(1);
    EXPECT_FALSE(zone.active());
    zone.on_trigger({});
    // The cast to the base makes sure that the virtual function is reached through uobject, as
    // code that knows only the base would call it.
    EXPECT_EQ(static_cast<uobject&>(zone).dcast_heap_zone(), &zone);
}

// ---- the objective bomb ------------------------------------------------------------------

class listener final : public vs::itrigger_use_bomb {
public:
    // Each notice is stored with its name, its user and the number it came with, so a case can
    // compare the whole sequence at once.
    void begin(const object_ref& u, int a) override { heard.push_back({"begin", u.get(), a}); }
    void end(const object_ref& u, int a) override { heard.push_back({"end", u.get(), a}); }
    void can_use(const object_ref& u, int a) override { heard.push_back({"can_use", u.get(), a}); }
    void cant_use(const object_ref& u, int a) override { heard.push_back({"cant_use", u.get(), a}); }
    void armed(const object_ref& u, int a) override { heard.push_back({"armed", u.get(), a}); }
    void destroyed(const object_ref& u, int a) override { heard.push_back({"destroyed", u.get(), a}); }
    bool get_active(const object_ref&, int, u32) override { return true; }
    bool get_reload() const override { return false; }
    str_shared get_action() const override { return str_shared(); }
    void turn(int, u8) override {}
    struct call {
        std::string name;
        uobject* user;
        int armed;
        // The comparison covers all three members. The name is a std::string so that its text is
        // compared and not an address.
        bool operator==(const call&) const = default;
    };
    std::vector<call> heard;
};

// One bomb, one listener and two living players. Neither a level nor the clock is set up, since
// the bomb's states move by calls and not by time.
class bombs : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::exchange(unet, &core);
        ASSERT_TRUE(core.players.resize(2));
        // The places in the table matter: the bomb stores its destroyer as an index, 0 for a and 1
        // for b.
        core.players[0].object = object_ref(a.get());
        core.players[1].object = object_ref(b.get());
        a->health = b->health = 1;
        bomb->uobject::params = &record;
        (void)bomb->listeners.push_back(&hears);
    }
    void TearDown() override { unet = previous; }

    loot_core core;
    net_core* previous = nullptr;
    siege_bomb::static_params record;
    gtl::intrusive_ptr<siege_bomb> bomb{new siege_bomb};
    gtl::intrusive_ptr<taker> a{new taker}, b{new taker};
    listener hears;
};

TEST_F(bombs, armed_for_its_sapper_it_goes_4_then_1_and_the_other_sapper_gets_end_and_cant_use)
{
    bomb->use_begin(object_ref(a.get()));
    bomb->use_begin(object_ref(b.get()));
    ASSERT_EQ(bomb->sappers.size(), 2u);
    // The notices of the two starts are dropped, so the list compared below holds only what arming
    // caused.
    hears.heard.clear();
    // The script's call only asks: the state becomes "requested" and a use event goes out. The
    // bomb is armed when net_arm applies that event, which the case does itself.
    bomb->vs_switch_armed(object_ref(a.get()));
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_switch_requested);
    ASSERT_EQ(core.uses.size(), 1u);
    EXPECT_EQ(core.uses[0].user, a.get());
    EXPECT_EQ(core.uses[0].mode, u32(net_core::use_arm));
    bomb->net_arm(object_ref(a.get()));
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_armed);
    EXPECT_EQ(bomb->destroyer, 0);
    // Arming ends the use for everyone, so another request needs a new use_begin first.
    EXPECT_TRUE(bomb->sappers.empty());
    // The notices read the state the event asks for: 0 (not set) for arming.
    EXPECT_EQ(hears.heard, (std::vector<listener::call>{{"end", b.get(), 0},
                                                         {"cant_use", b.get(), 0},
                                                         {"end", a.get(), 0},
                                                         {"armed", a.get(), 1}}));
    // The explosion takes the same two steps, a request and then the applied event, and from the
    // exploded state a triggered use is refused.
    bomb->vs_destroy();
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_explosion_requested);
    ASSERT_EQ(core.uses.size(), 2u);
    EXPECT_EQ(core.uses[1].mode, u32(net_core::use_explode));
    bomb->net_explode(object_ref(a.get()));
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_exploded);
    EXPECT_FALSE(bomb->triggered_use(a.get(), 0)) << "busy";
}

TEST_F(bombs, a_request_while_nobody_uses_it_is_refused_and_the_state_kept)
{
    support::log_capture log;
    // With no user there is nobody to send the event for, so the request is dropped with a line in
    // the log and the state stays where it was.
    bomb->vs_switch_armed(object_ref(a.get()));
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_disarmed);
    EXPECT_TRUE(core.uses.empty());
    EXPECT_TRUE(log.has("! siege_bomb"));
    // Now b uses the bomb and a asks. The request is accepted but goes out in b's name.
    bomb->use_begin(object_ref(b.get()));
    bomb->vs_switch_armed(object_ref(a.get()));
    ASSERT_EQ(core.uses.size(), 1u);
    EXPECT_EQ(core.uses[0].user, b.get()) << "for a player not using it: the first who is";
    // This time the asking player does use the bomb; the refusal comes from the state, which is
    // still "requested" because net_arm was not called.
    bomb->vs_switch_armed(object_ref(b.get()));
    EXPECT_EQ(core.uses.size(), 1u) << "a request is pending";
}

TEST_F(bombs, without_listeners_it_shows_using_action_and_answers_no_triggered_use)
{
    // With a listener gone the text has to come from the bomb's own record.
    bomb->listeners.clear();
    record.using_action = str_shared("arm it");
    str_shared action, caption;
    bomb->use_action(a.get(), action, caption);
    EXPECT_STREQ(action.c_str(), "arm it");
    EXPECT_FALSE(bomb->triggered_use(a.get(), 0));
    EXPECT_EQ(bomb->usage_distance(nullptr), 3.0f);
}

// Bytes made by the writer alone; they serve as input for loading and as the expected result of
// saving.
vfx::bytes state_bytes(const vfx::siege_bomb_state_record& fields)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_siege_bomb_state(out, fields); });
}

TEST_F(bombs, the_record_sets_the_icons_fit_field_to_one)
{
    vfx::siege_bomb_record fields;
    fields.hr_class = "objective";
    fields.icon.scale = 5;
    const vfx::bytes data = vfx::siege_bomb_static_data(fields);
    u_archive_ptr in = reader_of(data);
    siege_bomb::static_params read;
    // The version is read while the arguments are evaluated, before load starts, so the reader
    // already stands behind it.
    read.load(*in, in->r_u16(0, "version"));
    EXPECT_FALSE(in->failed());
    EXPECT_STREQ(read.hr_class.c_str(), "objective");
    EXPECT_STREQ(read.using_action.c_str(), "arm");
    // The field is three bits wide, hence the shift and the mask with 7. The other flags do not
    // take part in the check.
    EXPECT_EQ((read.icon.flags >> ui_item::flag_fit_shift) & 7, 1);
    EXPECT_EQ(read.font_pos.x, 0.5f);
}

// An id that names no live player keeps its place empty; a count the data
// does not hold gives one line and no users; the state and destroyer come
// back as saved.
TEST_F(bombs, saves_keep_the_users_an_unknown_one_empty)
{
    // The bomb has a user before the load, so two empty places afterwards show that the list was
    // replaced and not added to.
    bomb->use_begin(object_ref(a.get()));
    const vfx::bytes data = state_bytes({.sappers = {0xFFFF, 4321}, .destroyer = 1, .bomb_state = 1});
    u_archive_ptr in = reader_of(data);
    bomb->load_own_active(*in);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(bomb->sappers.size(), 2u) << "the count is kept";
    EXPECT_EQ(bomb->sappers[0].get(), nullptr);
    EXPECT_EQ(bomb->sappers[1].get(), nullptr);
    EXPECT_EQ(bomb->destroyer, 1);
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_armed);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { bomb->save_own_active(out); });
    // The unknown 4321 is not remembered: its place is saved as 0xFFFF, the same as the one that
    // was empty from the start.
    EXPECT_EQ(saved, state_bytes({.sappers = {0xFFFF, 0xFFFF}, .destroyer = 1, .bomb_state = 1}))
        << "an empty place saves as none";

    // The two leading bytes are set to their maximum and just one byte follows, so the count asks
    // for far more users than the data can hold.
    vfx::bytes cut = data;
    cut.resize(3);
    cut[0] = 0xFF;
    cut[1] = 0xFF;
    support::log_capture log;
    in = reader_of(cut);
    // Two places are still there from the load before, so an empty list shows that a failed count
    // also clears the old users.
    bomb->load_own_active(*in);
    EXPECT_TRUE(bomb->sappers.empty());
    EXPECT_TRUE(log.has("! siege_bomb"));
}
} // namespace loot_test
