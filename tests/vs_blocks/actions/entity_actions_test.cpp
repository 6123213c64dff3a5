// The blocks that change an object's own state: a human's named
// properties, usefulness for the player, ambient occlusion (clamped on
// loading), the script blink, a lamp's shadows, the hit marker, health
// caps, the stretchy man, breakable ice, scaling (once per activation,
// bounded on loading), the cover mover (an entity destination, an
// evaluator's cover, none, one taken by another), the camera mover's
// poses, the ground holder, and every record read back.

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "action_world.h"
#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "block_round_trip.h"
#include "core/math/constants.h"
#include "game/items/inventory_item_object.h"
#include "game/npc/human/net_human.h"
#include "game/world/lamp.h"
#include "game/world/breakable_ice.h"
#include "game/world/stretchy_kinds.h"
#include "objects/base/ai_engine.h"
#include "objects/base/human.h"
#include "objects/kinds/centity.h"
#include "objects/effects/uobject_effect.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "uRender/lights/light.h"
#include "vs_blocks/actions/entity/vs_effect_actions.h"
#include "vs_blocks/actions/entity/vs_place_actions.h"
#include "vs_blocks/actions/entity/vs_property_actions.h"
#include "vs_blocks/motion/vs_move_actions.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/triggers/vs_bomb_blocks.h"

namespace {

using human_body = uobject_t<net_human, 0, 25>;
using entity_body = uobject_t<centity, 1, 25>;
using lamp_body = uobject_t<lamp, 0, 25>;
using ice_body = uobject_t<breakable_ice, 1, 25>;
using stretchy_body = uobject_t<stretchy_man, 1, 25>;
using item_body = uobject_t<inventory_item_object, 1, 25>;

// The property base over the block's own targets.
class npc_property final : public vs::action_property {
public:
    // Left unlinked by the class itself. The test links it to an entity reference before running
    // the graph, and the three inputs below resolve it anew on each call instead of keeping an
    // object pointer.
    vs::pin_output target;
    std::span<const char* const> names() const override
    {
        // The array is static because the returned span only points at it; an automatic array
        // would be gone by the time the caller reads the names.
        static const char* const offered[] = {"mood", "kept"};
        return offered;
    }
    // The base's pins are reported first and the target after them, so a list built from this
    // enumeration has the inherited pins in front.
    void enumerate_output_pins(output_enumerator each) override
    {
        action_property::enumerate_output_pins(each);
        each(target, "target");
    }
    // Each input resolves the target and hands the result straight to the base, whatever came
    // back. Telling a human from another object, or an empty name from a real one, is therefore
    // left to do_set, do_remove and do_check.
    void on_set() override { do_set(vs::target_ref::get_target(target, 0, 0, 0)); }
    void on_remove() override { do_remove(vs::target_ref::get_target(target, 0, 0, 0)); }
    void on_check() override { do_check(vs::target_ref::get_target(target, 0, 0, 0)); }
};

// A navigation engine that counts the ground holders it makes.
struct ground_engine final : uai::engine_singleton {
    void option(const uai::option_ids&, const float&) override {}
    ground::holder* create_ground_holder() override
    {
        // The count goes up on each call, even when a holder already exists. A caller that failed
        // to ask get_ground_holder first would show up as made == 2.
        ++made;
        // A marker, not an object: it must never be dereferenced. It only has to differ from null,
        // so that get_ground_holder reports a holder from now on.
        current = reinterpret_cast<ground::holder*>(uintptr_t(16));
        return current;
    }
    // Null until create_ground_holder has run, then the same marker each time, which lets a second
    // block find the holder the first one made.
    ground::holder* get_ground_holder() override { return current; }
    ground::holder* current = nullptr;
    int made = 0;
};

using entity_actions = action_test::action_world;

// The rows share one human and run in order: the first stores mood = 7, the two checks read that
// value, and the remove takes it away. Reordering them changes the expected counts.
TEST_F(entity_actions, a_property_is_set_checked_and_removed_on_a_living_human_only)
{
    auto& npc = object<human_body>(3080);
    npc.health = 1;
    // This entity is as alive as the human, so the last row fails to fire because of the object's
    // kind and not because of its health.
    object<entity_body>(3081).health = 1;
    struct row {
        const char* what;
        const char* name;
        u16 target;
        s32 value;
        // A pointer to a virtual method of the base. Called through an npc_property it runs the
        // override there, so the row goes through the target pin as a script would.
        void (vs::action_property::*input)();
        int out, fail;
    };
    const row rows[] = {
        {"set", "mood", 3080, 7, &vs::action_property::on_set, 1, 0},
        {"check the same value", "mood", 3080, 7, &vs::action_property::on_check, 1, 0},
        {"check another value", "mood", 3080, 8, &vs::action_property::on_check, 0, 1},
        {"remove", "mood", 3080, 7, &vs::action_property::on_remove, 1, 0},
        {"an empty name fires nothing", "", 3080, 7, &vs::action_property::on_set, 0, 0},
        {"not a human: nothing", "mood", 3081, 7, &vs::action_property::on_set, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a new block with new counters, so its counts start at zero, while the
        // property set on the human carries over to the next row.
        auto& property = block<npc_property>(vfx::property_block("test/property", r.name, r.value));
        aim(property.target, r.target);
        trigger_test::counter& out = listen(property.out);
        trigger_test::counter& fail = listen(property.out_fail);
        run(graph());
        (property.*r.input)();
        EXPECT_EQ(out.count, r.out);
        EXPECT_EQ(fail.count, r.fail);
    }
    // Starts at 0, so the 3 read below can only have been written by get_property.
    s32 value = 0;
    // Goes past the blocks and talks to the human directly, to show that "kept" is stored and read
    // back by name with its own value.
    npc.set_property(str_shared("kept"), 3);
    EXPECT_TRUE(npc.get_property(str_shared("kept"), value));
    EXPECT_EQ(value, 3);
}

// The same flags give different results by kind of target. With 0x3 the item gets its take and
// ammo flags, while a plain entity stays without the useful flag and a message is logged. With 0x0
// a plain entity becomes useful.
TEST_F(entity_actions, usefulness_marks_items_and_objects_that_need_no_loot)
{
    // Created before anything is activated, because the message it is asked for at the end is
    // written by the last activation.
    support::log_capture log;
    auto& item = object<item_body>(3080);
    auto& crate = object<entity_body>(3081);
    auto& loot_box = object<entity_body>(3082);
    item.health = crate.health = loot_box.health = 1;

    auto& items = block<vs::action_set_useful>(vfx::set_useful_block(0x3));
    aim(items.target, 3080);
    auto& plain = block<vs::action_set_useful>(vfx::set_useful_block(0x0));
    aim(plain.target, 3081);
    auto& needing_loot = block<vs::action_set_useful>(vfx::set_useful_block(0x3));
    aim(needing_loot.target, 3082);
    // Only the block with clear flags is listened to, and it is one that does change its target,
    // so the zero count is not the result of a block that had nothing to do.
    trigger_test::counter& finished = listen(plain.finish);
    run(graph());

    activate(items);
    EXPECT_TRUE(item.flags0 & inventory_item_object::take_flag);
    EXPECT_TRUE(item.flags0 & inventory_item_object::ammo_flag);
    activate(plain);
    EXPECT_TRUE(crate.object_flags & object_flag::useful) << "useful clear, no loot needed: still takeable";
    EXPECT_EQ(finished.count, 0) << "the block never finishes";
    activate(needing_loot);
    EXPECT_FALSE(loot_box.object_flags & object_flag::useful);
    EXPECT_TRUE(log.has("action_set_useful: target(thing) is not inventory-item"));
}

// The stored number is a percentage that ends up as a 16-bit value in the render word: it is
// limited to 100 first and then scaled so that 100 becomes 65535.
TEST_F(entity_actions, the_dao_value_is_scaled_clamped_on_loading_and_finishes_for_every_target)
{
    struct row {
        u32 stored;
        u16 written;
    };
    // For 50 the sum is 50 * 65535 / 100 = 32767.5, written as 32767, so the fraction is dropped.
    // Both 200 and 0xFFFFFFFF are limited to 100 and give 65535; the field is unsigned, so the
    // latter counts as a huge number and not as -1. The last row follows a 65535, so its 0 has to
    // be written.
    const row rows[] = {{100, 65535}, {50, 32767}, {200, 65535}, {0xFFFFFFFF, 65535}, {0, 0}};
    auto& thing = object<entity_body>(3080);
    object<entity_body>(3081);
    object<entity_body>(3082);
    for (const row& r : rows) {
        SCOPED_TRACE(r.stored);
        auto& dao = block<vs::action_set_dao_value>(vfx::set_dao_block(r.stored, 0x3));
        EXPECT_LE(dao.percent(), 100u);
        // All three objects are aimed at to count the finishes; the written value is then looked
        // at on the first one only.
        for (u16 id = 3080; id < 3083; ++id)
            aim(dao.target, id);
        trigger_test::counter& finished = listen(dao.finish);
        run(graph());
        activate(dao);
        EXPECT_EQ(finished.count, 3) << "once for every target";
        // One load serves all the checks below, so target, current value and flag come from the
        // same state of the word.
        const u64 word = thing.render_word0.load();
        EXPECT_EQ(u16((word & renderable::dao_target_bits) >> renderable::dao_target_shift), r.written);
        EXPECT_EQ(u16((word & renderable::dao_current_bits) >> renderable::dao_current_shift), r.written)
            << "immediate: shown at once";
        EXPECT_TRUE(word & renderable::dao_dynamic) << "auto";
    }
}

// Two blocks work on one object and differ only in the flag they were loaded with. The first
// respects a blink switched off on the object, the second clears that switch and then shows.
TEST_F(entity_actions, the_script_blink_shows_unless_switched_off_and_goes_back_to_the_use_blink)
{
    auto& thing = object<entity_body>(3080);
    auto& blink = block<vs::action_blink>(vfx::blink_block(false));
    aim(blink.target, 3080);
    auto& forced = block<vs::action_blink>(vfx::blink_block(true));
    aim(forced.target, 3080);
    run(graph());
    // Loads the word again at every call; a copy taken once would keep showing the state before
    // the next activation.
    const auto bits = [&] { return thing.render_word0.load(); };

    // Set before the first activation, so that the request bit and the visible bit part ways:
    // script_blink is recorded while dao_blink stays clear.
    thing.render_word0 |= uobject_effect::blink_off;
    activate(blink);
    EXPECT_TRUE(bits() & uobject_effect::script_blink);
    EXPECT_FALSE(bits() & uobject_effect::dao_blink) << "blink off wins";
    activate(forced);
    EXPECT_FALSE(bits() & uobject_effect::blink_off) << "prevented";
    EXPECT_TRUE(bits() & uobject_effect::dao_blink);
    // Both blocks are active here, yet deactivating the first is enough to clear script_blink. The
    // bit lives on the object and is not counted per block.
    deactivate(blink);
    EXPECT_FALSE(bits() & uobject_effect::script_blink);
    EXPECT_FALSE(bits() & uobject_effect::dao_blink) << "no use blink to fall back on";
}

// The light's type is switched between a spot and its shadowed counterpart, and back on
// deactivation. A target that is not a lamp leaves the block without a finish.
TEST_F(entity_actions, a_lamp_casts_shadows_while_the_block_is_active_and_other_objects_finish_nothing)
{
    auto& light = object<lamp_body>(3080);
    light.light = new urender::light;
    // Clears just the type bits before putting the new type in, so the light's other flags
    // survive. Or-ing without the mask would mix the old type with the new one.
    light.light->data.flags = (light.light->data.flags & ~urender::light_flags::type_mask) | urender::light_spot_normal;
    object<entity_body>(3081);
    auto& shadowed = block<vs::action_shadowed>(vfx::plain_block("actions/entity/shadowed"));
    aim(shadowed.target, 3080);
    auto& not_lamp = block<vs::action_shadowed>(vfx::plain_block("actions/entity/shadowed"));
    aim(not_lamp.target, 3081);
    // The two blocks have separate counters, because the lamp's block must finish and the other
    // must not.
    trigger_test::counter& finished = listen(shadowed.finish);
    trigger_test::counter& other = listen(not_lamp.finish);
    run(graph());
    activate(shadowed);
    activate(not_lamp);
    EXPECT_EQ(light.light->data.type(), u32(urender::light_spot_shadowed));
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(other.count, 0);
    deactivate(shadowed);
    EXPECT_EQ(light.light->data.type(), u32(urender::light_spot_normal));
    // Asks the lamp directly, with no block between. The type is then replaced while the request
    // still stands, so the second call meets a kind it has no shadowed form for and has to leave
    // it alone.
    light.vs_shadowed(1);
    light.light->data.flags = (light.light->data.flags & ~urender::light_flags::type_mask) | urender::light_omni_ambient;
    light.vs_shadowed(1);
    EXPECT_EQ(light.light->data.type(), u32(urender::light_omni_ambient)) << "a kind without a twin stays";
}

// Three kinds of target are needed: a dead entity for the hit mark, a living one for the cap, and
// a bare object that is no entity for the cap's way out.
TEST_F(entity_actions, the_hit_mark_finishes_on_a_dead_target_and_the_cap_lifts_with_finish_detach)
{
    auto& dead = object<entity_body>(3080);
    dead.health = -1;
    auto& living = object<entity_body>(3081);
    living.health = 1;
    // Built on the base object class, so it has no health to cap. That is what keeps finish detach
    // silent for the block aimed at it.
    object<uobject_t<uobject, 1, 25>>(3082);

    auto& mark = block<vs::action_show_hitmark>(vfx::show_hitmark_block(true, true, 0.5f));
    aim(mark.target, 3080);
    trigger_test::counter& marked = listen(mark.finish);
    auto& cap = block<vs::action_cap_health>(vfx::cap_health_block(0.3f, 0.8f, true, false));
    aim(cap.target, 3081);
    trigger_test::counter& capped = listen(cap.finish);
    trigger_test::counter& lifted = listen(cap.finish_detach);
    auto& plain_cap = block<vs::action_cap_health>(vfx::cap_health_block(0.3f, 0.8f, false, false));
    aim(plain_cap.target, 3082);
    trigger_test::counter& plain_lifted = listen(plain_cap.finish_detach);
    run(graph());

    activate(mark);
    EXPECT_EQ(marked.count, 1) << "a dead target still finishes";
    activate(cap);
    EXPECT_EQ(capped.count, 1);
    // Of the two numbers in the block, 0.3 and 0.8, the first is the one that arrives as the low
    // border.
    EXPECT_FLOAT_EQ(living.vs_low_health_border, 0.3f);
    deactivate(cap);
    EXPECT_EQ(lifted.count, 1);
    // Deactivation writes -1.0 in place of the 0.3, which is how the entity looks when no lower
    // cap is in force.
    EXPECT_FLOAT_EQ(living.vs_low_health_border, -1.0f);
    deactivate(plain_cap);
    EXPECT_EQ(plain_lifted.count, 0) << "not an entity: no finish detach";
    // The whole list is compared, order included, so renaming, adding or moving a pin fails here.
    EXPECT_EQ(trigger_test::pin_names(cap),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish", "out finish detach"}));
}

// The block aimed at the stretchy man has its target linked but not its "object". Activation then
// does nothing at all, not even finish, while deactivation still finishes.
TEST_F(entity_actions, the_stretchy_man_aims_only_at_an_object_and_ice_cracks_at_the_invalid_point_alone)
{
    auto& man = object<stretchy_body>(3080);
    man.health = 1;
    object<entity_body>(3081).xform.c = {1, 2, 3, 1};
    // Made third, which is why it is found at objects[2] further down.
    object<ice_body>(3082);
    auto& unaimed = block<vs::action_stretchy_man>(vfx::plain_block("actions/stretchy_man"));
    aim(unaimed.target, 3080);
    trigger_test::counter& unaimed_done = listen(unaimed.finish);
    auto& ice = block<vs::action_break_ice>(vfx::plain_block("actions/break_ice"));
    aim(ice.target, 3082);
    trigger_test::counter& cracked = listen(ice.finish);
    run(graph());

    activate(unaimed);
    EXPECT_EQ(unaimed_done.count, 0) << "\"object\" unlinked: nothing";
    deactivate(unaimed);
    EXPECT_EQ(unaimed_done.count, 1) << "deactivation finishes";
    activate(ice);
    // The index follows the order in which the objects were made above. Putting another object in
    // front of the ice would make this cast refer to the wrong kind.
    const auto& broken = static_cast<breakable_ice&>(*objects[2]);
    EXPECT_EQ(cracked.count, 1);
    EXPECT_TRUE(broken.cracked);
    // The block passes no place of impact, so the ice records the invalid vector as its crack
    // point instead of a position of its own.
    EXPECT_EQ(broken.crack_point.x, vec_invalid.x);
    // Only the upper bound is checked, so this holds whichever variant the ice picks.
    EXPECT_LT(broken.crack_variant, breakable_ice::variant_count) << "a variant of its own";
}

TEST_F(entity_actions, a_scale_applies_once_per_activation_and_near_unit_scales_change_nothing)
{
    auto& crate = object<entity_body>(3080);
    // Both odd components are 0.004 away from 1, just inside the tolerance of 0.005, so the whole
    // scale counts as no change.
    auto& small = block<vs::action_scale>(vfx::scale_block({1.004f, 1.0f, 0.996f}));
    aim(small.target, 3080);
    trigger_test::counter& small_done = listen(small.finish);
    auto& twice = block<vs::action_scale>(vfx::scale_block({2.0f, 1.0f, 1.0f}));
    aim(twice.target, 3080);
    run(graph());

    activate(small);
    // Finishing does not depend on the pose having changed: a scale that is skipped still counts
    // as done.
    EXPECT_EQ(small_done.count, 1);
    EXPECT_FLOAT_EQ(crate.xform.i.x, 1.0f) << "within 0.005 of 1: unchanged";
    activate(twice);
    EXPECT_FLOAT_EQ(crate.xform.i.x, 2.0f);
    // Activated again with no deactivation between. The factor is applied to the pose as it now
    // stands, 1 to 2 and then 2 to 4, not to a remembered original size.
    activate(twice);
    EXPECT_FLOAT_EQ(crate.xform.i.x, 4.0f) << "each activation scales the current pose";
    EXPECT_FLOAT_EQ(crate.xform.j.y, 1.0f);

    struct row {
        float stored, kept;
    };
    // NaN becomes 1, the scale that changes nothing; it fails every ordered comparison, so limits
    // alone are no sure way to catch it. Zero and negative numbers are raised to min_scale, 1e9 is
    // lowered to max_scale, and 2.5 lies between them and is kept.
    const row rows[] = {{math_constants::float_nan, 1.0f}, {0.0f, vs::action_scale::min_scale},
                        {-3.0f, vs::action_scale::min_scale}, {1e9f, vs::action_scale::max_scale}, {2.5f, 2.5f}};
    for (const row& r : rows) {
        // These blocks are only read and never join a graph, so the pointer here owns them and
        // deletes one per row.
        std::unique_ptr<vs::action_scale> loaded(
            trigger_test::loaded<vs::action_scale>(vfx::scale_block({r.stored, 1.0f, 1.0f})));
        EXPECT_FLOAT_EQ(loaded->scale.x, r.kept) << r.stored;
    }
}

// An entity linked to the destination gives its pose directly. Otherwise the linked evaluator
// names a cover, which must lie within max_distance and must not be held by someone else; if it
// fails either way, "failed" fires and the mover stays where it was.
TEST_F(entity_actions, the_cover_mover_takes_an_entity_else_the_evaluators_cover_else_fails)
{
    ASSERT_TRUE(ucover_manager);
    const std::vector<u8> file = cover_files::level_file(cover_files::chain_level(3, false, 3));
    // The manager is shared, so covers already loaded are dropped first; the lookup by number and
    // the nearest cover must both come from the level built here.
    ucover_manager->unload_dynamic();
    ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    auto& mover = object<entity_body>(3080);
    mover.health = 1;
    // The expected cover is at x = 2, so the mover stands 0.3 from it. A max_distance of 5 takes
    // it in and one of 0.1 does not.
    mover.xform.c = {2.3f, 0, 0, 1};
    object<entity_body>(3081).xform.c = {9, 0, 9, 1};
    auto& other = object<entity_body>(3082);
    other.health = 1;

    struct row {
        const char* what;
        bool entity;
        float max_distance;
        bool taken;
        int finished, failed;
        float x;
    };
    // Only the entity row ends at x = 9, and its evaluator is never linked. Both failing rows
    // expect 2.3, the starting place. The last one keeps the wide limit of 5, so it fails for the
    // owner and not for the distance.
    const row rows[] = {
        {"an entity destination: its pose, no evaluator", true, 5, false, 1, 0, 9},
        {"the evaluator's nearest cover", false, 5, false, 1, 0, 2},
        {"no cover within max_distance", false, 0.1f, false, 0, 1, 2.3f},
        {"a cover another holds", false, 5, true, 0, 1, 2.3f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Put back for every row, because a row that succeeds leaves the mover at 9 or 2 and would
        // change the distances of the next.
        mover.xform.c = {2.3f, 0, 0, 1};
        gtl::weak_ptr<ucover::cover> near = ucover_manager->find(1);
        if (r.taken) {
            // Stops the test if the lock is refused: with a free cover the row would be testing
            // something else.
            ASSERT_TRUE(near.get()->try_lock(gtl::weak_ptr<uobject>(&other)));
        }
        vfx::move_cover_record record;
        record.max_distance = r.max_distance;
        auto& move = block<vs::action_move_cover>(vfx::move_cover_block(record));
        aim(move.target, 3080);
        // The same pin takes either kind of link, and the kind of block at the other end decides
        // which way the destination is found.
        if (r.entity)
            aim(move.dest, 3081);
        else
            link(move.dest, block<vs::vs_cover_evaluator_nearest>(vfx::nearest_evaluator_block(0, 1, 0, 0)));
        trigger_test::counter& finished = listen(move.finish);
        trigger_test::counter& failed = listen(move.failed);
        run(graph());
        activate(move);
        EXPECT_EQ(finished.count, r.finished);
        EXPECT_EQ(failed.count, r.failed);
        EXPECT_NEAR(mover.xform.c.x, r.x, 1e-4f);
        if (r.taken) {
            // Still the first holder after the failed move. The lock is then given back by that
            // same object, so the cover is free again before the level is unloaded.
            EXPECT_EQ(near.get()->owner.get(), &other) << "the mover reserves nothing";
            near.get()->unlock(gtl::weak_ptr<uobject>(&other), 0);
        }
    }
    // Leaves the shared manager without this level, so that later tests don't find its covers.
    ucover_manager->unload_dynamic();
}

// A plain object takes over the camera's axes as they are. A character keeps a vertical up axis
// and takes only the direction the camera faces over the ground.
TEST(camera_poses, a_character_stays_upright_on_the_cameras_heading_or_its_right_axis_looking_down)
{
    // About 0.7071, the length of each part of a unit vector at 45 degrees, so up and view below
    // have length 1.
    const float h = std::sqrt(0.5f);
    // Looking along +x, pitched down 45 degrees.
    const _vector right{0, 0, -1, 0}, up{h, h, 0, 0}, view{h, -h, 0, 0}, at{10, 2, 0, 1};
    const _matrix plain = vs::camera_pose_for(right, up, view, at);
    EXPECT_FLOAT_EQ(plain.k.y, -h) << "a plain object takes the pitch";
    EXPECT_EQ(plain.c.w, 1.0f);
    // The last two arguments are the character's place and its camera, which sits 1.7 higher. To
    // bring that camera to the view at height 2 the character must stand at 2 - 1.7 = 0.3;
    // sideways the two coincide, so x stays 10.
    const _matrix upright = vs::upright_camera_pose(right, up, view, at, {1, 0, 1, 1}, {1, 1.7f, 1});
    EXPECT_NEAR(upright.j.y, 1.0f, 1e-6f);
    // The view (h, -h, 0) without its height is (h, 0, 0), which at unit length is +x.
    EXPECT_NEAR(upright.k.x, 1.0f, 1e-6f) << "the camera's heading";
    EXPECT_NEAR(upright.c.y, 0.3f, 1e-5f) << "its own camera lands on the view";
    EXPECT_NEAR(upright.c.x, 10.0f, 1e-5f);
    // Straight down: the right axis gives the heading.
    const _matrix down = vs::upright_camera_pose({0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, at, at, {0, 0, 0});
    // The view (0, -1, 0) has nothing left once its height is removed, so it can give no
    // direction. The right axis (0, 0, -1) is still level, and the heading at a right angle to it
    // is +x.
    EXPECT_NEAR(down.k.x, 1.0f, 1e-6f);
    EXPECT_NEAR(down.i.z, -1.0f, 1e-6f);
}

// The holder is made while the block is being loaded: no graph is run and nothing is activated
// here.
TEST_F(entity_actions, a_ground_holder_is_made_only_for_a_named_one)
{
    ground_engine engine_double;
    // The exchange installs the double and hands back the engine that was there. It has to happen
    // before the first block is loaded, since loading is what reaches for the engine.
    uai::engine_singleton* previous = std::exchange(g_uai_server, &engine_double);
    std::unique_ptr<vs::action_change_ground_holder> empty(
        trigger_test::loaded<vs::action_change_ground_holder>(vfx::ground_holder_block("")));
    EXPECT_EQ(engine_double.made, 0) << "an empty name touches nothing";
    std::unique_ptr<vs::action_change_ground_holder> named(
        trigger_test::loaded<vs::action_change_ground_holder>(vfx::ground_holder_block("main")));
    // The second block with the same name finds the marker left by the first through
    // get_ground_holder and makes nothing.
    std::unique_ptr<vs::action_change_ground_holder> again(
        trigger_test::loaded<vs::action_change_ground_holder>(vfx::ground_holder_block("main")));
    EXPECT_EQ(engine_double.made, 1) << "one holder, made once";
    // Must be done before the function ends, because engine_double is a local and the global would
    // be left pointing at a dead object.
    g_uai_server = previous;
}

// Pin names are how these blocks are linked, so they are checked on bare blocks outside a graph;
// only the restoring mover is then put in a graph and run.
TEST_F(entity_actions, the_landed_blocks_keep_their_pins)
{
    vs::action_arm_seige_bomb bomb;
    EXPECT_EQ(trigger_test::pin_names(bomb),
              (std::vector<std::string>{"in activate", "in destroy", "out target", "out sapper", "out finish"}));
    vs::action_savepos_move restore;
    const std::vector<std::string> names = trigger_test::pin_names(restore);
    // This block is started through its own move input, so "in activate" must not be offered at
    // all.
    EXPECT_EQ(std::count(names.begin(), names.end(), "in activate"), 0);
    auto& mover = block<vs::action_savepos_move>(vfx::plain_block("actions/entity/move_restore"));
    trigger_test::counter& moved = listen(mover.moved);
    run(graph());
    mover.move();
    EXPECT_EQ(moved.count, 1) << "no targets: still \"moved\"";
}

// Covers the record of each block kind on its own, away from any target.
TEST(entity_action_records, every_record_reads_back)
{
    vfx::aux_value_record aux;
    // Two fields at different indices are changed, so the record is not simply all defaults.
    aux.color[0] = 0.5f;
    aux.blend_time[1] = 300;
    action_test::reads_back<vs::action_set_useful>(vfx::set_useful_block(0x1));
    action_test::reads_back<vs::action_set_dao_value>(vfx::set_dao_block(200, 0x2));
    action_test::reads_back<vs::action_set_aux_value>(vfx::set_aux_block(aux));
    action_test::reads_back<vs::action_blink>(vfx::blink_block(true));
    action_test::reads_back<vs::action_override_material>(vfx::override_material_block("rusty"));
    action_test::reads_back<vs::action_show_hitmark>(vfx::show_hitmark_block(true, false, 2.0f));
    action_test::reads_back<vs::action_cap_health>(vfx::cap_health_block(0.1f, 0.9f, true, true));
    action_test::reads_back<vs::action_scale>(vfx::scale_block({2, 1, 1}));
    action_test::reads_back<vs::action_move_cover>(vfx::move_cover_block({}));
    // The name is empty on purpose: no engine double is installed here, and a real name would make
    // loading ask the engine for a holder.
    action_test::reads_back<vs::action_change_ground_holder>(vfx::ground_holder_block(""));
    action_test::reads_back<vs::vs_cover_evaluator_nearest>(vfx::nearest_evaluator_block(30, 2, 0.5f, 0));
}

// Only the middle axis is switched off, the other two being enabled from the start. The value text
// leaves it out entirely and puts a blank after each number, whereas the caption keeps a wider gap
// between X and Z.
TEST(entity_action_records, the_aux_texts_name_the_enabled_axes)
{
    vs::action_set_aux_value aux;
    aux.values[0] = 0.5f, aux.values[2] = 1.0f;
    aux.enabled[1] = false;
    EXPECT_STREQ(aux.view_info().c_str(), "0.50 1.00 ");
    EXPECT_STREQ(aux.caption().c_str(), "set_aux: X  Z");
}

} // namespace
