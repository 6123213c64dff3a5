// The attachment blocks and the cut scene: the owner found behind "owner"
// or through its link, the offset given or kept, "finish" also without an
// owner, detach all through one level or the whole hierarchy (a child gone
// before the registry's pass skipped), the HUD attach while active and
// taken down with its block, the user cleared on entities only, shared scripts attached once
// per name and taken off again, and the skip receiver's capture: the skip
// keys, a second "activate input", and a block unlinked or destroyed
// while the receiver holds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/base/object_doubles.h"
#include "../trigger_world.h"
#include "action_world.h"
#include "block_round_trip.h"
#include "game/hud/chudmanager.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/effects/uobject_effect.h"
#include "objects/kinds/centity.h"
#include "support/log_capture.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using vs::skip_cutscene_receiver_instance;
using effect_object = uobject_t<uobject_effect, 1, 25>;
using entity_object = uobject_t<centity, 1, 25>;
// Adds nothing to cplayer; it only gives the clear-user test a player for the door to point at.
class user_player final : public cplayer {};

// The input manager with the pad's mode switchable.
class pad_input final : public cinput_manager_core {
public:
    // Both flags move together, so a row of the skip-key table is either fully on the pad or fully
    // off it.
    void pad_mode(bool on)
    {
        set_gamepad_connected(on);
        set_gamepad_mode(on);
    }
};

constexpr int key_space = 57;
constexpr int key_a = 30;
// Game actions of the keys pressed: "use", "rui", "wpn_reload".
constexpr int use = 35, rui = 67, reload = 31;

// Replaces the global input manager with one per test. The skip receiver is a global too and
// outlives a test, so a capture left over would reach the next one unless TearDown releases it.
class attach_actions : public action_test::action_world {
protected:
    void SetUp() override
    {
        action_world::SetUp();
        previous_input = std::exchange(g_input, &input);
    }
    void TearDown() override
    {
        // Released first, while g_input still points at the manager that holds the capture and the
        // blocks of the graph are still there.
        skip_cutscene_receiver_instance.release();
        // Must happen before the fixture goes: input is a member, and g_input would otherwise
        // point at a destroyed manager.
        g_input = previous_input;
        action_world::TearDown();
    }
    // Asks the input manager, not the receiver. The tests check the receiver's block separately,
    // because the capture and the current block have to be given up together.
    bool held() const { return input.captured(&skip_cutscene_receiver_instance); }

    pad_input input;
    cinput_manager_core* previous_input = nullptr;
};

TEST_F(attach_actions, attach_hangs_the_target_on_the_owners_bone_and_finishes_even_without_an_owner)
{
    ref_test::object_ptr owner = spawn(420, "owner");
    // The skeleton has the one bone, "root", that the attach records below name.
    owner->model = new object_test::test_model(
        "p", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}));
    owner->xform.c = {10, 0, 0, 1};
    ref_test::object_ptr crate = spawn(421, "crate");
    // Relative to the owner at (10, 0, 0) the crate stands at (2, 3, 0). This is the offset the
    // row that keeps the current placement expects.
    crate->xform.c = {12, 3, 0, 1};
    // The stored link's owner, which a linked "owner" pin overrides.
    ref_test::object_ptr other = spawn(422, "other owner");
    other->model = new object_test::test_model(
        "p", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}));

    struct row {
        const char* what;
        // Owner_pin links "owner" to object 420, while owner_link is the id stored in the record.
        // 0xFFFF stands for no owner, and 999 is an id under which nothing is registered.
        bool owner_pin;
        u16 owner_link;
        bool auto_offset;
        bool attached;
        float x, y;
    };
    // With auto_offset off, the expected offset is the record's own 0.5 along x. With it on, the
    // record's value is ignored and the (2, 3) measured from the two placements is used.
    const row rows[] = {
        {"the stored offset, owner through the link", false, 420, false, true, 0.5f, 0},
        {"the current placement kept, owner behind the pin", true, 0xFFFF, true, true, 2, 3},
        {"the pin wins over a link to nothing", true, 999, false, true, 0.5f, 0},
        {"the pin wins over a link to another owner", true, 422, false, true, 0.5f, 0},
        {"no owner: nothing, yet finished", false, 0xFFFF, false, false, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The rows share one crate. Without this reset the last row, which expects no parent,
        // would find the crate still hanging on the owner from the row before.
        crate->set_parent(uobject::object_ref(), parent_context{});
        crate->att_offset = m43f_identity;
        auto& action = block<vs::action_attach>(vfx::attach_block(r.owner_link, "root", {0.5f, 0, 0}, r.auto_offset));
        aim(action.target, 421);
        if (r.owner_pin)
            aim(action.owner, 420);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        activate(action);
        // The parent is checked only after the registry's deferred pass; processing the game's
        // list inside activate() is not relied on alone.
        registry->perform_deff_actions();
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(crate->parent.get(), r.attached ? owner.get() : nullptr);
        // Without an attachment there is no offset to compare, so the zeros in the last row are
        // never read.
        if (r.attached) {
            EXPECT_FLOAT_EQ(crate->att_offset.m[0][3], r.x);
            EXPECT_FLOAT_EQ(crate->att_offset.m[1][3], r.y);
        }
    }
}

TEST_F(attach_actions, detach_lets_the_target_go_only_while_an_owner_exists)
{
    ref_test::object_ptr owner = spawn(430, "owner");
    ref_test::object_ptr crate = spawn(431, "crate");
    for (const bool owner_exists : {false, true}) {
        SCOPED_TRACE(owner_exists);
        // Hangs the crate on its owner at the start of each pass, so a null parent afterwards can
        // only come from the detach.
        adopt(*owner, *crate);
        // The owner link is a condition here. With 0xFFFF the crate keeps its parent although it
        // is a valid target, and with 430 it is let go. "finish" is signalled either way.
        auto& action = block<vs::action_detach>(vfx::detach_block(owner_exists ? 430 : 0xFFFF));
        aim(action.target, 431);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        activate(action);
        registry->perform_deff_actions();
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(crate->parent.get(), owner_exists ? nullptr : owner.get());
    }
}

TEST_F(attach_actions, detach_all_lets_the_children_go_and_with_recursively_every_descendant)
{
    for (const bool recursively : {false, true}) {
        SCOPED_TRACE(recursively);
        // Two branches under root: leg, which has no children, and arm, which carries hand, which
        // carries finger. The chain is deep enough to tell children from grandchildren and deeper
        // descendants.
        ref_test::object_ptr root = spawn(460, "root");
        ref_test::object_ptr arm = spawn_child(*root, 461, "arm");
        ref_test::object_ptr leg = spawn_child(*root, 462, "leg");
        ref_test::object_ptr hand = spawn_child(*arm, 463, "hand");
        ref_test::object_ptr finger = spawn_child(*hand, 464, "finger");
        auto& action = block<vs::action_detach_all>(vfx::detach_all_block(recursively));
        aim(action.target, 460);
        // Leg is a target and also a child of the first target. It has no children to release, yet
        // it must itself be let go because root is a target.
        aim(action.target, 462);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        activate(action);
        EXPECT_EQ(arm->parent.get(), root.get()) << "queued, not done inside the signal";
        registry->perform_deff_actions();
        EXPECT_EQ(finished.count, 1) << "once for two targets";
        EXPECT_EQ(arm->parent.get(), nullptr);
        EXPECT_EQ(leg->parent.get(), nullptr);
        // Without recursion only root's direct children are freed, so the arm leaves with hand and
        // finger still hanging on it. With recursion the chain falls apart link by link.
        EXPECT_EQ(hand->parent.get(), recursively ? nullptr : arm.get());
        EXPECT_EQ(finger->parent.get(), recursively ? nullptr : hand.get());
        EXPECT_EQ(root->parent.get(), nullptr) << "the target stays";
        // The second pass spawns under the same ids, 460 to 464, so this pass removes its objects,
        // descendants before their parents.
        for (ref_test::object_ptr* each : {&finger, &hand, &leg, &arm, &root})
            destroy(*each);
    }
    action_test::reads_back<vs::action_detach_all>(vfx::detach_all_block(true));
}

TEST_F(attach_actions, detach_all_skips_a_child_gone_before_the_registrys_pass)
{
    ref_test::object_ptr root = spawn(465, "root");
    ref_test::object_ptr arm = spawn_child(*root, 466, "arm");
    ref_test::object_ptr leg = spawn_child(*root, 467, "leg");
    auto& action = block<vs::action_detach_all>(vfx::detach_all_block(false));
    aim(action.target, 465);
    run(graph());
    activate(action);
    // Gone between the two stages: activate() has already queued the detaching, but the registry
    // has not carried it out. The pass must cope with the lost arm and still free leg.
    destroy(arm);
    registry->perform_deff_actions();
    EXPECT_EQ(leg->parent.get(), nullptr);
}

TEST_F(attach_actions, hud_attach_hangs_the_targets_while_active_and_a_gone_block_takes_them_down)
{
    chudmanager hud;
    // The block reaches the HUD through the game, so this has to be set before the first
    // activation.
    game.hud = &hud;
    ref_test::object_ptr lamp = spawn(470, "lamp");
    ref_test::object_ptr crate = spawn(471, "crate");
    auto& action = block<vs::action_HUD_attach>(vfx::hud_attach_block("hud_point", {0, 0.5f, 1}));
    EXPECT_EQ(trigger_test::pin_names(action),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
    aim(action.target, 470);
    aim(action.target, 471);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    activate(action);
    EXPECT_EQ(finished.count, 1);
    ASSERT_EQ(hud.hud_items().attached_count(), 2u);
    const chud_item_registry::hud_attach* hung = hud.hud_items().attached(lamp.get());
    ASSERT_NE(hung, nullptr);
    EXPECT_EQ(hung->locator, str_shared("hud_point"));
    EXPECT_FLOAT_EQ(hung->offset.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(lamp->att_offset.m[2][3], 0.0f) << "the object's own attachment offset stays";

    // The same two objects are hung again. The count stays at 2 instead of growing to 4, so one
    // deactivation is enough to clear them.
    activate(action);
    EXPECT_EQ(hud.hud_items().attached_count(), 2u) << "attached again, the records are replaced";
    action.deactivate();
    queue().process();
    EXPECT_EQ(hud.hud_items().attached_count(), 0u);
    // Hung once more so that the unload further down has something to take away.
    activate(action);
    EXPECT_EQ(hud.hud_items().attached_count(), 2u) << "activated again, attached again";

    // An object hung by someone else stays when the block goes.
    ref_test::object_ptr other = spawn(472, "other");
    // Hung directly on the HUD at the same locator, without any block. Three objects are attached
    // now; unloading the graph must remove the block's two and leave this one.
    hud.attach(uobject::object_ref(other.get()), str_shared("hud_point"), m43f_identity);
    graph().unload();
    EXPECT_EQ(hud.hud_items().attached_count(), 1u) << "the unloaded block took its objects down";
    EXPECT_NE(hud.hud_items().attached(other.get()), nullptr);
    // The HUD is a local of this test, so the game must let go of it before the scope ends and
    // TearDown runs.
    game.hud = nullptr;

    action_test::reads_back<vs::action_HUD_attach>(vfx::hud_attach_block("unknown point", {1, 2, 3}));
}

TEST_F(attach_actions, clear_user_forgets_an_entitys_user_and_never_finishes)
{
    gtl::intrusive_ptr<entity_object> door(new entity_object);
    ASSERT_TRUE(registry->e_register(door.get(), 440));
    gtl::intrusive_ptr<user_player> player(new user_player);
    // A weak pointer, while the local intrusive pointer keeps the player alive to the end. A null
    // user below is therefore the block's work and not the result of the player's death.
    door->user = gtl::weak_ptr<cplayer>(player.get());
    spawn(441, "plain");

    auto& action = add(graph(), new vs::action_clear_user);
    // The plain object is linked first, so the walk has to get past a target that is not an entity
    // before it reaches the door.
    aim(action.target, 441);
    aim(action.target, 440);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    activate(action);
    EXPECT_EQ(door->user.get(), nullptr);
    EXPECT_EQ(finished.count, 0);
    // Taken out by hand, because the door was made without the fixture's object() helper and
    // TearDown unregisters only the objects that helper kept.
    registry->e_unregister(uobject::object_ref(door.get()), 0);
}

// Shared scripts: "door_script" loads (as one relay block), any other
// name does not.
bool load_door_script(vs::core& graph, const char* name)
{
    if (std::string(name) != "door_script")
        return false;
    // One block is enough content for the script; the test counts attached scripts, not what they
    // do.
    graph.add_block(new trigger_test::counter);
    return true;
}

TEST_F(attach_actions, attach_vs_attaches_a_script_once_per_name_at_once_and_takes_it_off)
{
    // The loader is a static of the core and not of one graph, so the previous one is kept and put
    // back at the end of the test.
    const vs::core::loader previous = std::exchange(vs::core::ref_loader, &load_door_script);
    gtl::intrusive_ptr<effect_object> lamp(new effect_object);
    lamp->name(str_shared("lamp"));
    ASSERT_TRUE(registry->e_register(lamp.get(), 450));
    spawn(451, "plain");

    auto& action = block<vs::action_attach_vs>(vfx::attach_vs_block("opener", "door_script"));
    EXPECT_EQ(trigger_test::pin_names(action),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
    aim(action.target, 451);
    aim(action.target, 450);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());

    // Called on the block and not through the fixture's activate(), which would process the queue.
    // The count of 1 is thus reached with no deferred step run.
    action.activate();
    EXPECT_EQ(finished.count, 1) << "at once, not deferred; the plain object is skipped";
    ASSERT_NE(lamp->common_vs, nullptr);
    EXPECT_EQ(lamp->common_vs->commons.size(), 1u);
    {
        support::log_capture log;
        // The name is already present on the lamp, so this activation logs and adds nothing:
        // commons stays at 1. It still counts as finished, which takes the counter to 2.
        action.activate();
        EXPECT_TRUE(log.has("!VS [opener][door_script] is already attached to [lamp]"));
    }
    EXPECT_EQ(finished.count, 2);
    EXPECT_EQ(lamp->common_vs->commons.size(), 1u);

    // Works at once as well, with no processing of the queue before the check. The script is
    // removed, but common_vs itself stays and is merely empty.
    action.deactivate();
    EXPECT_EQ(lamp->common_vs->commons.size(), 0u);

    auto& unnamed = block<vs::action_attach_vs>(vfx::attach_vs_block("", "door_script"));
    aim(unnamed.target, 450);
    trigger_test::counter& unnamed_finished = listen(unnamed.finish);
    run(graph());
    unnamed.activate();
    EXPECT_EQ(unnamed_finished.count, 0) << "a name and a script are both needed";
    lamp->clear_vs_vs();
    registry->e_unregister(uobject::object_ref(lamp.get()), 0);
    vs::core::ref_loader = previous;
}

TEST_F(attach_actions, the_skip_key_releases_the_input_and_signals_skipped)
{
    struct row {
        const char* what;
        bool pad;
        int action;
        int key;
        bool skips;
    };
    // Outside gamepad mode the bound action decides: "use" and "rui" skip whatever key carries
    // them. In gamepad mode only the pad's A key does, so even "use" is ignored there.
    const row rows[] = {
        {"a key bound to use", false, use, key_space, true},
        {"a key bound to rui", false, rui, int(uinput::key_return), true},
        {"another key", false, reload, key_a, false},
        {"an unbound key", false, 0, key_space, false},
        {"the pad's A outside gamepad mode", false, 0, int(uinput::key_pad_a), false},
        {"the pad's A in gamepad mode", true, 0, int(uinput::key_pad_a), true},
        {"the pad's B in gamepad mode", true, 0, int(uinput::key_pad_b), false},
        {"use in gamepad mode", true, use, key_space, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        input.pad_mode(r.pad);
        auto& scene = add(graph(), new vs::action_cut_scene);
        trigger_test::counter& skipped = listen(scene.skipped);
        run(graph());
        scene.activate_input();
        ASSERT_TRUE(held()) << "at once, not at the game's next frame";
        EXPECT_EQ(skip_cutscene_receiver_instance.block, &scene);
        // The receiver is called directly, bypassing the input manager, so a row can pair any
        // action with any key.
        skip_cutscene_receiver_instance.r_on_key_press(r.action, r.key, 0, 0);
        EXPECT_EQ(skipped.count, r.skips ? 1 : 0);
        // A skip gives up both the capture and the current block; any other key leaves both as
        // they were.
        EXPECT_EQ(held(), !r.skips);
        EXPECT_EQ(skip_cutscene_receiver_instance.block, r.skips ? nullptr : &scene);
        // The rows that do not skip leave the input captured. Released here so that each row
        // starts with a free receiver.
        skip_cutscene_receiver_instance.release();
    }
}

TEST_F(attach_actions, the_cut_scene_gives_the_input_back_on_each_way_out)
{
    auto& scene = add(graph(), new vs::action_cut_scene);
    // The cut scene has neither "target" nor "finish". Its two own inputs follow the base pair,
    // and "skipped" is the only output.
    EXPECT_EQ(trigger_test::pin_names(scene),
              (std::vector<std::string>{"in activate", "in deactivate", "in activate input", "in deactivate input",
                                        "out skipped"}));
    trigger_test::counter& skipped = listen(scene.skipped);
    run(graph());

    // Giving the input back before it was ever taken must change nothing.
    scene.deactivate_input();
    EXPECT_FALSE(held()) << "nothing was captured";
    EXPECT_EQ(skip_cutscene_receiver_instance.block, nullptr);

    // Twice "activate input": one capture, so one skip gives the input back.
    scene.activate_input();
    // If captures were counted, a second one would survive the single skip below and the player's
    // input would stay blocked.
    scene.activate_input();
    skip_cutscene_receiver_instance.r_on_key_press(use, key_space, 0, 0);
    EXPECT_FALSE(held());
    EXPECT_EQ(skipped.count, 1);

    for (const bool by_deactivate : {false, true}) {
        SCOPED_TRACE(by_deactivate);
        scene.activate_input();
        ASSERT_TRUE(held());
        // The two ways out differ in timing. deactivate() needs the queue to run before the input
        // is free, while deactivate_input() frees it inside the call.
        if (by_deactivate) {
            scene.deactivate();
            queue().process();
        } else {
            scene.deactivate_input();
            EXPECT_FALSE(held()) << "\"deactivate input\" at once";
        }
        EXPECT_FALSE(held());
        EXPECT_EQ(skip_cutscene_receiver_instance.block, nullptr);
    }
    EXPECT_EQ(skipped.count, 1) << "only the skip key signals";
}

TEST_F(attach_actions, a_newer_cut_scene_becomes_current_and_one_skip_gives_the_input_back)
{
    auto& first = add(graph(), new vs::action_cut_scene);
    auto& second = add(graph(), new vs::action_cut_scene);
    trigger_test::counter& first_skipped = listen(first.skipped);
    trigger_test::counter& second_skipped = listen(second.skipped);
    run(graph());
    first.activate_input();
    // The receiver holds one block at a time, so the second scene replaces the first instead of
    // stacking on it. The skip that follows does not hand the input back to the first scene.
    second.activate_input();
    EXPECT_EQ(skip_cutscene_receiver_instance.block, &second);
    skip_cutscene_receiver_instance.r_on_key_press(use, key_space, 0, 0);
    EXPECT_FALSE(held());
    EXPECT_EQ(second_skipped.count, 1);
    EXPECT_EQ(first_skipped.count, 0) << "only the current block skips";
    // Delivered straight to the receiver although it no longer has the input. With no current
    // block the press must be ignored, so the count remains 1.
    skip_cutscene_receiver_instance.r_on_key_press(use, key_space, 0, 0);
    EXPECT_EQ(second_skipped.count, 1) << "a second press reaches no block";
}

TEST_F(attach_actions, a_cut_scene_unlinked_or_destroyed_while_held_leaves_no_receiver_behind)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        // Owned by the test, since a block owned by the graph could not be destroyed here on its
        // own.
        std::unique_ptr<vs::action_cut_scene> scene(new vs::action_cut_scene);
        auto& other = add(graph(), new vs::action_cut_scene);
        run(graph());
        scene->activate_input();
        ASSERT_TRUE(held());
        // This block never took the input. Its unlinking must compare itself with the receiver's
        // current block before releasing anything, or it would end another scene's capture.
        other.unlink();
        EXPECT_TRUE(held()) << "a block the receiver does not hold changes nothing";
        // Both ways must clear the receiver's pointer to the block. After reset() a pointer left
        // there would be used by the key press below.
        if (destroyed)
            scene.reset();
        else
            scene->unlink();
        EXPECT_FALSE(held());
        EXPECT_EQ(skip_cutscene_receiver_instance.block, nullptr);
        skip_cutscene_receiver_instance.r_on_key_press(use, key_space, 0, 0);
    }
    // A step a save left on the frame's callbacks goes with its block.
    std::unique_ptr<vs::action_cut_scene> pending(new vs::action_cut_scene);
    // Queued by hand, because activate_input() captures at once and leaves no step to wait for.
    // Destroying the block must withdraw the step, or process() would call on_activate_input() on
    // a dead block.
    queue().add(vs_block_step(pending.get(),
                              serializable_callback::function_of<&vs::action_cut_scene::on_activate_input>()));
    pending.reset();
    queue().process();
    EXPECT_FALSE(held());
}

TEST_F(attach_actions, level_data_reads_back_and_damage_keeps_the_defaults)
{
    action_test::reads_back<vs::action_attach>(vfx::attach_block(7, "hand", {1, 2, 3}, true));
    action_test::reads_back<vs::action_detach>(vfx::detach_block(9));
    action_test::reads_back<vs::action_attach_vs>(vfx::attach_vs_block("opener", "door_script"));

    // The values differ from the defaults the damaged record shows below, a bone name and
    // auto_offset on, so a field that was not read would be noticed.
    std::unique_ptr<vs::action_attach> attach(trigger_test::loaded<vs::action_attach>(
        vfx::attach_block(7, "hand", {1, 2, 3}, true)));
    EXPECT_STREQ(attach->bone.c_str(), "hand");
    EXPECT_FLOAT_EQ(attach->offset.m[2][3], 3);
    EXPECT_TRUE(attach->auto_offset);
    EXPECT_EQ(attach->owner_link.id(), 7);

    support::log_capture log;
    // The record holds the owner link and nothing more, so reading fails on what should follow. A
    // block is still returned, with an empty bone and auto_offset off, and the damage is logged.
    std::unique_ptr<vs::action_attach> cut(trigger_test::loaded<vs::action_attach>(
        {"actions/attach", [](u_archive& out) { out.w_entity_link(0, "owner", "entity_link", 7); }}));
    EXPECT_TRUE(log.has("damaged attach block"));
    EXPECT_EQ(cut->bone.size(), 0u);
    EXPECT_FALSE(cut->auto_offset);
}

} // namespace
