// The player inventory's state records and their persistence: the saveable
// form, a saved state with codes no rule has a row for, equality, the
// pending drops appended from another thread, the end of a one-shot or a
// device's removal by slot, the inventory's saved game and the owner's
// spawn keys.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "objects/entities/entities_core.h"
#include "support/log_capture.h"
#include "vEdiroz/input/input.h"
#include "formats/content_writers.h"
#include "game_data/save_writer.h"
#include "player_inventory_fixture.h"

namespace inventory_player_test {

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;

// Every call starts a new reader at the first byte, so one saved record can be loaded more than
// once, as the inventory and owner tests below do.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
}

// The ten phases as stored, in the layout's order.
std::vector<u32> stored_phases(const vfx::bytes& bytes)
{
    // The reads have to follow the layout: a 16-bit item, an 8-bit action, then one byte per key.
    // No hand item therefore shows as 0xFFFF, while an absent action or device shows as 255. The
    // result has twelve values, with the gas mask at index 2, night vision at 3, dynamite at 4 and
    // the charger at 11.
    auto in = reader_of(bytes);
    std::vector<u32> read = {in->r_u16(0, "item"), in->r_u8(0, "action")};
    for (const char* key : inventory::fast_slot_keys)
        read.push_back(in->r_u8(0, key));
    return read;
}

// The record comes from the fixture's field writer and not from the state's own save, so a test
// can feed in codes that a state would not write itself.
state_t loaded_from(const vfx::inventory_active_fields& fields)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_active(out, fields); });
    state_t s;
    s.load(*reader_of(bytes));
    return s;
}

} // namespace

// The saveable form: a phase under way is saved as where it leads, the
// one-shots never, the action 1 with a hand item and 255 without.
TEST(inventory_state, smart_save_writes_where_each_phase_leads)
{
    // Each setter changes a fresh state, and saved lists the expected values in the order
    // stored_phases returns them. For night vision switching off, index 3 is 4 and the rest keep
    // their values at rest.
    struct row {
        const char* what;
        void (*set)(state_t&);
        // item, action, gasmask, nightvision, dynamite ... heap, charger
        std::vector<u32> saved;
    } rows[] = {
        {"at rest", [](state_t&) {}, {0xFFFF, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"night vision switching off: worn and off", [](state_t& s) { s.nightvision = phase::switching_off; },
         {0xFFFF, 255, 255, 4, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"night vision switching on: on", [](state_t& s) { s.nightvision = phase::switching_on; },
         {0xFFFF, 255, 255, 1, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"night vision being put on: worn and off", [](state_t& s) { s.nightvision = phase::starting; },
         {0xFFFF, 255, 255, 4, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"gas mask being put on and taken off", [](state_t& s) { s.gasmask = phase::starting; },
         {0xFFFF, 255, 1, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"gas mask being taken off", [](state_t& s) { s.gasmask = phase::ending; },
         {0xFFFF, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"charger being taken up: in use", [](state_t& s) { s.charger = phase::starting; },
         {0xFFFF, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"charger being put away: not in use", [](state_t& s) { s.charger = phase::ending; },
         {0xFFFF, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"one-shots running: never saved", [](state_t& s) { s.dynamite = s.medkit = s.heap = s.fast_knife = 1; },
         {0xFFFF, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"a weapon being shown: in the hands", [](state_t& s) { s.item = 2, s.action = phase::starting; },
         {2, 1, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"a weapon put away: in the hands", [](state_t& s) { s.item = 0, s.action = phase::none; },
         {0, 1, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255}},
    };
    for (const row& r : rows) {
        state_t s;
        r.set(s);
        // This is smart_save and not save: save would keep the phase under way as it is, which the
        // round trip in the next test depends on.
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { s.smart_save(out); });
        EXPECT_EQ(stored_phases(bytes), r.saved) << r.what;
    }
}

// A state saves every field unchanged and loads back equal; codes no rule
// has a row for read as the saved form's neutral values with one line.
TEST(inventory_state, save_round_trips_and_codes_without_a_rule_read_as_at_rest)
{
    state_t s;
    // The phases are picked mid-change on purpose. The saveable form would turn ending with an
    // item into 1 and switching_on into on, and the loaded state would then no longer equal this
    // one.
    s.item = 2;
    s.action = phase::ending;
    s.nightvision = phase::switching_on;
    s.medkit = 1;
    inventory::s_civil entry;
    entry.civil = 0x24;
    ASSERT_TRUE(s.civil.push_back(entry));
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { s.save(out); });
    state_t back;
    // The capture has to exist before the load, since it is the load that would log about a bad
    // code. It stays alive for the odd records further down.
    support::log_capture log;
    back.load(*reader_of(bytes));
    EXPECT_TRUE(back == s);
    EXPECT_FALSE(log.has("!")) << "known codes are quiet";

    // Action 7 has no row, but item 1 is a valid kind, so the item survives and the action is
    // derived from it. In phases, index 0 is the gas mask, 1 night vision, 2 to 8 the one-shots
    // and 9 the charger.
    vfx::inventory_active_fields odd = {.item = 1, .action = 7};
    odd.phases[1] = 9;  // night vision
    odd.phases[2] = 3;  // dynamite
    odd.phases[9] = 6;  // charger
    const state_t read = loaded_from(odd);
    EXPECT_EQ(read.item, 1);
    EXPECT_EQ(read.action, phase::done) << "action 1 with an item";
    EXPECT_EQ(read.nightvision, phase::none);
    EXPECT_EQ(read.dynamite, 0);
    EXPECT_EQ(read.charger, phase::none);
    // Four codes in this record have no rule (action 7, then 9, 3 and 6 in the phases), yet the
    // count is one: the line is logged per record and not per field.
    EXPECT_EQ(log.count("saved state of the hands"), 1u) << "one line for the record";

    // Action 1 is a known code here. It still reads as none because the item is settled first in
    // effect: without a hand item there is nothing for the action to refer to.
    const state_t no_kind = loaded_from({.item = 4, .action = 1});
    EXPECT_EQ(no_kind.item, inventory_player::no_kind) << "an item kind past the map is none";
    EXPECT_EQ(no_kind.action, phase::none) << "and with none, 255";
}

// Equality looks at the hand item, the phases, the civil masks, the item
// to take and the drops' items; not at return_item nor civil callbacks.
TEST(inventory_state, equality_ignores_the_item_to_return_and_the_civil_callbacks)
{
    // The addresses serve as distinct identities for items and a callback block. No real object
    // lies behind them, so whatever this test calls must compare or copy these pointers and not
    // follow them.
    static int marks[3];
    auto* item = reinterpret_cast<inventory_item*>(&marks[0]);
    auto* other_item = reinterpret_cast<inventory_item*>(&marks[1]);
    state_t a;
    a.set_item(3);
    EXPECT_EQ(a.item, inventory_player::primary_1_kind) << "set_item(3): the first primary, not the map";
    EXPECT_EQ(a.action, phase::done);
    inventory::s_civil entry;
    entry.civil = 0x4;
    ASSERT_TRUE(a.civil.push_back(entry));
    // The copy starts out equal, so the two changes that follow are the only differences, and
    // equality must overlook both.
    state_t b = a;
    b.return_item = item;
    b.civil[0].block = reinterpret_cast<vs::block*>(&marks[2]);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.equal_civil(b));

    // The mask differs while the stack sizes match, so both operator== and equal_civil have to
    // look inside the entries.
    b.civil[0].civil = 0x8;
    EXPECT_FALSE(a == b) << "a civil mask differs";
    EXPECT_FALSE(a.equal_civil(b));
    // Copying a back into b before each change leaves one difference at a time, so a failure
    // points at a single field.
    b = a;
    b.take_item = item;
    EXPECT_FALSE(a == b) << "the item to take differs";
    b = a;
    b.claymore = 1;
    EXPECT_FALSE(a == b) << "a one-shot differs";

    b = a;
    // The last argument is true here and false for b's drop of the same item below. The two still
    // compare equal at the end, so only the item of a drop counts.
    a.idrop(item, {}, _matrix{}, true);
    EXPECT_FALSE(a == b) << "a drop more";
    b.idrop(other_item, {}, _matrix{}, false);
    EXPECT_FALSE(a.equal_drop(b)) << "another item dropped";
    // Without the reset b would hold two drops, other_item and then item, against the one in a.
    b.drops.reset();
    b.idrop(item, {}, _matrix{}, false);
    EXPECT_TRUE(a == b) << "the same item in each place";
    const state_t copied = a;
    EXPECT_EQ(copied.drops.size(), 1u) << "a copy takes the drops";
    // The reset must clear the drops as well as the phases. The copy made just before has its own
    // list, so it is not what is being checked here.
    a.reset_state();
    EXPECT_TRUE(a.drops.empty());
    EXPECT_EQ(a.item, inventory_player::no_kind);
}

// Drops appended from another thread while the game thread compares the
// record: each read and change is under the record's lock.
TEST(inventory_state, drops_appended_from_another_thread_while_the_record_is_compared)
{
    static int mark;
    auto* item = reinterpret_cast<inventory_item*>(&mark);
    state_t s;
    // This state is not changed by either thread, so once the first drop is in, a comparison with
    // it must come out unequal.
    const state_t empty;
    constexpr u32 appended = 2000;
    // Set before the first append, the flag tells only that the thread is running. The first
    // comparisons may still find the record empty.
    std::atomic<bool> started{false};
    std::thread dropper([&] {
        started = true;
        for (u32 i = 0; i < appended; ++i)
            s.idrop(item, {}, _matrix{}, false);
    });
    // Waiting for the thread to start makes it likely that the comparisons overlap the appends;
    // otherwise the loop below could finish before the thread begins.
    while (!started)
        std::this_thread::yield();
    // How many comparisons see a drop depends on the scheduling, so any value from 0 to 2000 is
    // valid. The exact checks are the ones made after the join.
    u32 unequal = 0;
    for (u32 i = 0; i < appended; ++i)
        unequal += (s == empty) ? 0 : 1;
    // The join must come before the size is read: only then are all 2000 appends complete, and a
    // lost one would show as a smaller count.
    dropper.join();
    EXPECT_EQ(s.drops.size(), appended);
    EXPECT_FALSE(s == empty);
    EXPECT_LE(unequal, appended);
}

// transient_item ends what the finished item of a slot left, in the target
// and in the step's copy; the devices only once both states take them off.
TEST_F(player_inventory, a_finished_item_clears_its_one_shot_by_slot)
{
    // The flag is passed on as the third argument of transient_item and matters in the rows for
    // slot 255. The cleared check receives the target first and the step's copy second, because a
    // rule may change one and not the other.
    struct row {
        const char* what;
        u32 slot;
        int flag;
        void (*set)(state_t& current, state_t& target);
        bool result;
        bool (*cleared)(const state_t& target, const state_t& copy);
    } rows[] = {
        {"0: the thrown knife", 0, 0, [](state_t&, state_t& t) { t.drop_knife = 1; }, true,
         [](const state_t& t, const state_t& s) { return t.drop_knife == 0 && s.drop_knife == 0; }},
        {"3: the grenade", 3, 0, [](state_t&, state_t& t) { t.dynamite = 1; }, true,
         [](const state_t& t, const state_t&) { return t.dynamite == 0; }},
        {"9: the sticky grenade", 9, 0, [](state_t&, state_t& t) { t.dynamite = 1; }, true,
         [](const state_t& t, const state_t&) { return t.dynamite == 0; }},
        {"13: the fire grenade", 13, 0, [](state_t&, state_t& t) { t.dynamite = 1; }, true,
         [](const state_t& t, const state_t&) { return t.dynamite == 0; }},
        {"4: the gas mask taken off in both", 4, 0,
         [](state_t& n, state_t& t) { n.gasmask = t.gasmask = phase::ending; }, true,
         [](const state_t& t, const state_t& s) { return t.gasmask == phase::none && s.gasmask == phase::none; }},
        {"4: the target still wears it", 4, 0,
         [](state_t& n, state_t& t) { n.gasmask = phase::ending, t.gasmask = phase::done; }, false,
         [](const state_t& t, const state_t&) { return t.gasmask == phase::done; }},
        {"5: the night vision taken off in both", 5, 0,
         [](state_t& n, state_t& t) { n.nightvision = t.nightvision = phase::ending; }, true,
         [](const state_t& t, const state_t&) { return t.nightvision == phase::none; }},
        {"5: only the current takes it off", 5, 0, [](state_t& n, state_t&) { n.nightvision = phase::ending; },
         false, [](const state_t& t, const state_t&) { return t.nightvision == phase::none; }},
        {"7: the medkit", 7, 0, [](state_t&, state_t& t) { t.medkit = 1; }, true,
         [](const state_t& t, const state_t&) { return t.medkit == 0; }},
        {"8: the filter", 8, 0, [](state_t&, state_t& t) { t.filter = 1; }, true,
         [](const state_t& t, const state_t&) { return t.filter == 0; }},
        {"11: the quick machete", 11, 0, [](state_t&, state_t& t) { t.fast_knife = 1; }, true,
         [](const state_t& t, const state_t&) { return t.fast_knife == 0; }},
        {"12: the charger put away in both", 12, 0,
         [](state_t& n, state_t& t) { n.charger = t.charger = phase::ending; }, true,
         [](const state_t& t, const state_t&) { return t.charger == phase::none; }},
        {"12: a one-shot still runs in the target", 12, 0,
         [](state_t& n, state_t& t) { n.charger = t.charger = phase::ending, t.medkit = 1; }, false,
         [](const state_t& t, const state_t&) { return t.charger == phase::ending; }},
        {"14: the claymore", 14, 0, [](state_t&, state_t& t) { t.claymore = 1; }, true,
         [](const state_t& t, const state_t&) { return t.claymore == 0; }},
        {"15: the loot bundle", 15, 0, [](state_t&, state_t& t) { t.heap = 1; }, true,
         [](const state_t& t, const state_t&) { return t.heap == 0; }},
        {"255 with the flag: the throws end", 255, 1,
         [](state_t&, state_t& t) { t.dynamite = t.drop_knife = 1; }, true,
         [](const state_t& t, const state_t&) { return t.dynamite == 0 && t.drop_knife == 0; }},
        {"255 without the flag: the throws stay", 255, 0, [](state_t&, state_t& t) { t.dynamite = 1; }, false,
         [](const state_t& t, const state_t&) { return t.dynamite == 1; }},
        {"255: night vision on under a civil mode without it goes off in the target", 255, 0,
         [](state_t& n, state_t& t) { n.nightvision = t.nightvision = phase::switching_on; }, false,
         [](const state_t& t, const state_t& s) {
             // Only the target is switched off here. The step's copy keeps switching_on, and the
             // call returns false because no finished item was cleared.
             return t.nightvision == phase::worn_off && s.nightvision == phase::switching_on;
         }},
        {"1: no rule", 1, 1, [](state_t&, state_t& t) { t.dynamite = 1; }, false,
         [](const state_t& t, const state_t&) { return t.dynamite == 1; }},
    };
    for (const row& r : rows) {
        state_t current;
        // The inventory is shared by all rows, so the target must be reset first or a flag from
        // the row before would leak into this one.
        items().target_state().reset_state();
        r.set(current, items().target_state());
        // The setter has to run before this push: the push makes current the newest applied state,
        // which the next line copies as the state of the step.
        items().state(current);
        state_t copy = items().state();
        // Only the rows for slot 255 get a civil entry, and only in the copy. Its mask 0x4 is the
        // civil mode that does not allow night vision, which the row with night vision switching
        // on relies on.
        if (r.slot == 255) {
            inventory::s_civil entry;
            entry.civil = 0x4;
            ASSERT_TRUE(copy.civil.push_back(entry));
        }
        // The copy is passed so that the call can change it: in the gas mask row it goes in with
        // the mask ending and must come out with none.
        EXPECT_EQ(items().transient_item(copy, r.slot, r.flag), r.result) << r.what;
        EXPECT_TRUE(r.cleared(items().target_state(), copy)) << r.what;
    }
    items().target_state().gasmask = phase::done;
    items().target_state().nightvision = phase::done;
    // update_target_state clears the device of the given slot directly, from done to none.
    // transient_item, by contrast, wants ending in both states first. Slot 4 must leave the night
    // vision of slot 5 alone.
    items().update_target_state(4);
    EXPECT_EQ(items().target_state().gasmask, phase::none);
    EXPECT_EQ(items().target_state().nightvision, phase::done);
    items().update_target_state(5);
    EXPECT_EQ(items().target_state().nightvision, phase::none);
}

// The inventory's saved game: the target state in its saveable form, the
// fast slot and the step mode; a fast slot that is no slot and a mode past
// 2 read as none; the charger is let go outside gamepad mode; the worn
// devices carried wait for their quiet restore.
TEST_F(player_inventory, the_saved_game_keeps_the_wish_the_fast_slot_and_the_step_mode)
{
    // This is a reference to the live target state, so the resets below act on the inventory
    // itself.
    state_t& wish = items().target_state();
    wish.item = 2;
    wish.action = phase::starting;
    wish.gasmask = phase::done;
    wish.nightvision = phase::switching_off;
    wish.charger = phase::done;
    wish.dynamite = 1;
    items().fast_slot(9);
    items().fsm_update_mode(inventory_player::fsm_wait);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { items().save_active(out); });
    vfx::inventory_active_fields expected = {.item = 2, .action = 1, .fast_slot = 9, .fsm_update_mode = 2};
    // Traced from the wish: the worn mask gives 1, night vision switching off gives 4 (worn and
    // off), the dynamite under way is dropped to 0, and the charger in use gives 1. The weapon's
    // starting action is likewise expected as 1.
    const u8 phases[10] = {1, 4, 0, 0, 0, 0, 0, 0, 0, 1};
    std::copy(std::begin(phases), std::end(phases), expected.phases);
    // Comparing whole archives checks the order and width of the fields too, and that nothing is
    // written after them.
    EXPECT_EQ(saved, vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_active(out, expected); }));

    // Clearing the wish and the fast slot first means that the values found after a load can only
    // have come from the saved bytes.
    wish.reset_state();
    items().fast_slot(0);
    {
        // Carried none, the worn devices are dropped by the preparation of
        // the loaded wish: none waits for its restore.
        items().load_active(*reader_of(saved), 1);
        EXPECT_EQ(items().silent_slots(), 0u) << "no device carried";
    }
    // The devices must be carried before the load, because the load prepares the wish against what
    // the player has. The block above shows the same bytes leaving no slot waiting.
    std::vector<weapon_object*> devices = carry({eslot::gasmask, eslot::nightvision});
    wish.reset_state();
    items().fast_slot(0);
    // The reader gets a name here so that the next check can confirm that the load consumed the
    // whole record.
    auto in = reader_of(saved);
    items().load_active(*in, 1);
    EXPECT_EQ(in->unread(), 0);
    EXPECT_EQ(items().target_state().item, 2);
    EXPECT_EQ(items().target_state().nightvision, phase::worn_off);
    EXPECT_EQ(items().target_state().charger, phase::none) << "not in use outside gamepad mode";
    EXPECT_EQ(items().fast_slot(), 9u);
    EXPECT_EQ(items().fsm_update_mode(), inventory_player::fsm_wait);
    // The set is a bit mask by slot number: the gas mask in slot 4 gives 16 and night vision in
    // slot 5 gives 32, together 48. Night vision that is worn but off still needs its restore.
    EXPECT_EQ(items().silent_slots(), (1u << 4) | (1u << 5)) << "mask worn, night vision worn and off";
    EXPECT_EQ(items().silent_mode(), inventory_player::silent_loaded);

    // Created only now, so that the two counts below cover the odd record alone.
    support::log_capture log;
    const vfx::inventory_active_fields odd_fields = {.item = 1, .fast_slot = 99, .fsm_update_mode = 200};
    const vfx::bytes odd = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_active(out, odd_fields); });
    items().load_active(*reader_of(odd), 1);
    EXPECT_EQ(items().fast_slot(), u32(eslot::no_slot));
    EXPECT_EQ(items().fsm_update_mode(), inventory_player::fsm_none);
    EXPECT_EQ(log.count("fast slot 99"), 1u);
    EXPECT_EQ(log.count("step mode 200"), 1u);
    // The earlier load left 48 here. A further load replaces the waiting slots and does not add to
    // them.
    EXPECT_EQ(items().silent_slots(), 0u);
    let_go(devices);
}

// The level data resets the wish and the scheduling; a load's moved ids
// move the active item's; the next level's reset empties the civil stacks.
TEST_F(player_inventory, level_data_resets_the_wish_and_moved_ids_follow)
{
    // A mode other than none is set first, so that the check for fsm_none below shows a real
    // reset.
    items().fsm_update_mode(inventory_player::fsm_call_now);
    const vfx::bytes placed = vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "active_item", "u16", 41); });
    items().load_dynamic(*reader_of(placed));
    EXPECT_EQ(items().active_item_id_stored(), 41);
    // The loaded wish matches what set_item(3) gives: the first primary, with its action done.
    EXPECT_EQ(items().target_state().item, inventory_player::primary_1_kind);
    EXPECT_EQ(items().target_state().action, phase::done);
    EXPECT_EQ(items().fsm_update_mode(), inventory_player::fsm_none);
    // The history of applied states is already full after level data is loaded, so the state
    // before the current one can be read at once.
    EXPECT_EQ(items().state_count(), 3u);

    // The map names 41 but not 97, so applying it twice moves the id once, from 41 to 97, and then
    // leaves it.
    entities_core::id_map moved;
    moved.get(41) = 97;
    items().correct_links(&moved);
    EXPECT_EQ(items().active_item_id_stored(), 97);
    items().correct_links(&moved);
    EXPECT_EQ(items().active_item_id_stored(), 97) << "an id the map does not name stays";

    // A default entry is enough, as only the emptiness of the stack is checked.
    inventory::s_civil entry;
    ASSERT_TRUE(items().target_state().civil.push_back(entry));
    items().nl_reset();
    EXPECT_TRUE(items().target_state().civil.empty());
}

// The owner saves its inventory's data, then the two spawn keys; a plain
// inventory reads a save the player's inventory wrote, and the keys after.
TEST_F(player_inventory, the_owner_saves_its_inventory_and_the_spawn_keys_after_it)
{
    // The saveable form of a pistol in the hands, nothing worn.
    vfx::inventory_owner_active_fields fields = {
        .inventory = {.item = 0, .action = 1, .fast_slot = 3, .fsm_update_mode = 1},
        .item_to_spawn = std::string(300, 'k'),
        .ammo_in_box_to_spawn = 45};
    // Gas mask, night vision and charger get the code for not in use. The record is then already
    // in the saveable form, and saving it again can match it byte for byte.
    fields.inventory.phases[0] = fields.inventory.phases[1] = fields.inventory.phases[9] = 255;
    const vfx::bytes saved =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_owner_active(out, fields); });
    inventory_owner& owner = *player->dcast_inventory_owner();
    auto in = reader_of(saved);
    owner.load_active(*in, 1);
    EXPECT_EQ(in->unread(), 0);
    // The key has 300 characters, more than a one-byte length could count, so a shortened length
    // would show here.
    EXPECT_EQ(owner.item_to_spawn().size(), 300u);
    EXPECT_EQ(owner.ammo_in_box_to_spawn(), 45u);
    EXPECT_EQ(items().fast_slot(), 3u);
    // Load followed by save must give back the same bytes, which covers the order of the
    // inventory's data and the two spawn keys after it.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { owner.save_active(out); }), saved);

    // From here until init_control the owner works with the plain inventory, so the checks go
    // through owner and not through items().
    player->deinit_control();
    // The first reader has been read to its end, so the second load needs a new one over the same
    // bytes.
    auto plain_in = reader_of(saved);
    owner.load_active(*plain_in, 1);
    // If the plain inventory stopped short, the owner would read its spawn keys from the wrong
    // position. The ammo count of 45 checks the same thing from the other side.
    EXPECT_EQ(plain_in->unread(), 0) << "the plain inventory reads the whole layout";
    EXPECT_EQ(owner.ammo_in_box_to_spawn(), 45u);
    EXPECT_TRUE(owner.is_player());
    // The id is changed on the player after the owner was obtained, so object_id has to look it up
    // and not return a value kept earlier.
    player->id = 612;
    EXPECT_EQ(owner.object_id(), 612);
    // This undoes deinit_control and gives the player its own inventory back before the fixture
    // ends.
    player->init_control();
}


// The applied states: a push of the newest's hand item overwrites it, any
// other drops the oldest of three, so the middle entry is always the state
// before the current one.
TEST_F(player_inventory, a_pushed_state_overwrites_its_own_hand_item_and_drops_the_oldest_of_three)
{
    constexpr s32 pistol = inventory_player::secondary_kind, rifle = inventory_player::primary_1_kind,
                  second = inventory_player::primary_2_kind, map = inventory_player::map_kind;
    struct push {
        s32 item, action;
    };
    // The items are listed from the oldest entry to the newest, matching state_at(0) to
    // state_at(2).
    struct row {
        const char* what;
        std::vector<push> pushes;
        s32 items[3];
        s32 newest_action;
    } rows[] = {
        {"three kinds in turn", {{pistol, 1}, {rifle, 1}, {second, 1}}, {pistol, rifle, second}, 1},
        {"the newest's kind again overwrites it", {{pistol, 1}, {rifle, 1}, {second, 0}, {second, 1}},
         {pistol, rifle, second}, 1},
        {"a fourth kind drops the oldest", {{pistol, 1}, {rifle, 1}, {second, 1}, {map, 0}}, {rifle, second, map}, 0},
        {"an older kind comes back as the newest", {{pistol, 1}, {rifle, 1}, {second, 1}, {pistol, 1}},
         {rifle, second, pistol}, 1},
        {"the middle's kind is no overwrite", {{pistol, 1}, {rifle, 1}, {second, 1}, {rifle, 0}},
         {rifle, second, rifle}, 0},
    };
    // The history is not cleared between rows. Each row pushes three different kinds, which is
    // enough to displace what came before. The last row starts by overwriting the pistol left as
    // the newest, then goes on to pistol, rifle, second; the final rifle drops the pistol and
    // leaves rifle, second, rifle.
    for (const row& r : rows) {
        for (const push& p : r.pushes) {
            state_t s;
            s.item = p.item;
            s.action = p.action;
            items().state(s);
        }
        ASSERT_EQ(items().state_count(), 3u) << r.what;
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(items().state_at(i).item, r.items[i]) << r.what << ": entry " << i;
        // In the second row the second primary is pushed with action 0 and then 1. Finding 1 shows
        // that an overwrite takes the new record and does not keep the old one.
        EXPECT_EQ(items().state().action, r.newest_action) << r.what;
        // The addresses are compared, so state() must refer to the entry itself and not to an
        // equal copy.
        EXPECT_EQ(&items().state(), &items().state_at(2)) << r.what << ": the current is the newest";
    }
}

// Idle hands: nothing under way in the current state, no take or drop
// waiting in the target (unless only the current is asked), and an item
// in the hands that may be put away. One-shots under way, and the charger
// in use outside gamepad mode, make a transient action.
TEST_F(player_inventory, idle_hands_and_transient_actions_by_the_states_and_the_gamepad)
{
    class pad_input final : public cinput_manager_core {
    public:
        bool gamepad_mode() const override { return pad; }
        bool pad = false;
    } input;
    // The global points at a local object from here until it is put back below. The checks in
    // between are EXPECTs, which carry on after a failure; an ASSERT would return early and leave
    // g_input pointing at a destroyed object.
    cinput_manager_core* const previous = std::exchange(g_input, &input);
    struct row {
        const char* what;
        void (*set)(state_t& current, state_t& target);
        bool pad;
        bool transient;
    } transient_rows[] = {
        {"nothing under way", [](state_t&, state_t&) {}, false, false},
        {"a grenade thrown", [](state_t& n, state_t&) { n.dynamite = 1; }, false, true},
        {"a quick machete wished", [](state_t&, state_t& t) { t.fast_knife = 1; }, false, true},
        {"a knife thrown", [](state_t& n, state_t&) { n.drop_knife = 1; }, true, true},
        {"a loot bundle", [](state_t& n, state_t&) { n.heap = 1; }, false, true},
        {"a claymore set", [](state_t&, state_t& t) { t.claymore = 1; }, true, true},
        {"the charger in the hands", [](state_t& n, state_t&) { n.charger = phase::done; }, false, true},
        {"the charger in the hands, gamepad", [](state_t& n, state_t&) { n.charger = phase::done; }, true, false},
        {"the charger, gamepad, a medkit wished",
         [](state_t& n, state_t& t) { n.charger = phase::done, t.medkit = 1; }, true, true},
        {"the charger wished", [](state_t&, state_t& t) { t.charger = phase::done; }, false, true},
        {"the charger wished, gamepad", [](state_t&, state_t& t) { t.charger = phase::done; }, true, false},
        {"a medkit under way", [](state_t& n, state_t&) { n.medkit = 1; }, true, true},
        {"a filter change is none", [](state_t& n, state_t&) { n.filter = 1; }, false, false},
    };
    // A one-shot in either the current state or the target is enough, with or without a gamepad.
    // Only the charger depends on the pad: in use, it gives true without one and false with one.
    for (const row& r : transient_rows) {
        input.pad = r.pad;
        state_t current;
        items().target_state().reset_state();
        r.set(current, items().target_state());
        items().state(current);
        EXPECT_EQ(items().transient_action(), r.transient) << r.what;
    }
    // The idle rows below run outside gamepad mode, whatever the last row above had set.
    input.pad = false;
    items().target_state().reset_state();

    struct idle_row {
        const char* what;
        void (*set)(state_t& current, state_t& target);
        bool idle, idle_current_only;
    } idle_rows[] = {
        {"empty hands at rest", [](state_t&, state_t&) {}, true, true},
        {"a weapon being drawn", [](state_t& n, state_t&) { n.item = 0, n.action = phase::starting; }, false, false},
        {"the gas mask going on", [](state_t& n, state_t&) { n.gasmask = phase::starting; }, false, false},
        {"the gas mask worn", [](state_t& n, state_t&) { n.gasmask = phase::done; }, true, true},
        {"the night vision switching on", [](state_t& n, state_t&) { n.nightvision = phase::switching_on; }, false,
         false},
        {"a grenade thrown", [](state_t& n, state_t&) { n.dynamite = 1; }, false, false},
        {"a drop waits in the target",
         [](state_t&, state_t& t) { t.idrop(nullptr, {}, _matrix{}, false); }, false, true},
    };
    // The second argument of global_idle leaves the target out. The row with a waiting drop shows
    // the difference: 0 sees the drop and gives false, 1 looks at the current state and gives
    // true.
    for (const idle_row& r : idle_rows) {
        state_t current;
        items().target_state().reset_state();
        r.set(current, items().target_state());
        items().state(current);
        EXPECT_EQ(items().global_idle(0, 0), r.idle) << r.what;
        EXPECT_EQ(items().global_idle(0, 1), r.idle_current_only) << r.what << ": the current only";
    }
    items().target_state().reset_state();
    // Restored before the weapon checks, which then run with the input the fixture had.
    g_input = previous;

    weapon_object& pistol = gun(eslot::secondary);
    take(pistol);
    // The draw has to finish first, because a weapon still being drawn is not idle, as the second
    // idle row shows.
    settle();
    ASSERT_EQ(items().active_item(0, 0, 0), &pistol);
    EXPECT_TRUE(items().global_idle(1, 1)) << "a weapon that may be put away";
    // The applied state stays the same while this flag changes the answer, so global_idle must
    // also ask the weapon in the hands.
    pistol.held_busy = true;
    EXPECT_FALSE(items().global_idle(0, 1)) << "a weapon busy with its own motion";
    pistol.held_busy = false;
}

} // namespace inventory_player_test
