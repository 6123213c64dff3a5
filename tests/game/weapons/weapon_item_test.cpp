// The attachment item on plain objects (no engine): which firearms accept
// it, activation through its attacher, re-attaching a loose copy at its
// locator, when it hides, the health a hit leaves, its level data and its
// fixed answers.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/npc/human/net_human.h"
#include "game/weapons/weapon.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/human.h"
#include "objects/base/object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"

namespace weapon_item_test {

using object_test::test_model;
using object_test::test_skeleton;

// A firearm whose attachment flags a test sets.
class test_firearm : public weapon {
public:
    // The attachment asks for these flags again on each try, so a test can turn acceptance on or
    // off between two calls just by writing the field.
    u64 attach_flags() const override { return flags; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    u64 flags = 0;
};

using firearm_object = uobject_t<test_firearm, 1, 25>;
using attachment_kind = object_manager_hud<weapon_item, weapon_item_hud_item, 0>::object_hud;
using attachment_object = uobject_t<attachment_kind, 1, 25>;

// A kind's number is not its bit position: kind 0 answers to bit 0, but kind 2 answers to bit 8
// (0x100). The rows below pair the kinds 0 and 2 with these two masks.
constexpr u64 scope_flag = 0x1;
constexpr u64 laser_flag = 0x100;

class attachment : public ::testing::Test {
protected:
    // Leaves the attachment loose, with neither attacher nor parent. Tests that need a firearm
    // call adopt() themselves, so the cases without one start from this state unchanged.
    void SetUp() override
    {
        // The two records name different locators, so a result of "loc_scope" can only have come
        // from the attachment's own record and not from the firearm's.
        record.attach_hud_loc = str_shared("loc_scope");
        firearm_params.attach_hud_loc = str_shared("loc_weapon");
        gun = new firearm_object;
        gun->params = &firearm_params;
        // The first list names the bones and the second the locators. "loc_scope" has to be among
        // the locators, as the attaching test looks it up there with attp_id().
        auto skeleton = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                        std::initializer_list<const char*>{"loc_scope"});
        gun->model = new test_model("gun", std::move(skeleton));
        // State 0 and a health above zero make the firearm count as shown and alive. With state 14
        // or health 0 its attachment would be hidden, as a later test checks.
        gun->do_hack_state(0);
        gun->health = 1;
        item = new attachment_object;
        item->params = &record;
    }
    // Replaces the whole list, so rows do not add up. A refused push_back fails the test but
    // leaves only this helper, since ASSERT macros return from the function they stand in; the
    // calling test runs on.
    void kinds(std::initializer_list<u32> list)
    {
        record.kinds.id.clear();
        for (u32 kind : list)
            ASSERT_TRUE(record.kinds.id.push_back(kind));
    }
    // The firearm takes the copy as its own.
    void adopt(u64 flags)
    {
        // Sets the attacher but not the parent: the copy knows its firearm and is still loose,
        // which is the state update_visibility() needs in order to attach it.
        gun->flags = flags;
        item->attacher = gun.get();
    }

    // The firearm and the attachment point at these two records. Members are destroyed in reverse
    // order of declaration, so the records stand first to outlive both objects.
    attachment_kind::static_params record;
    weapon::static_params firearm_params;
    gtl::intrusive_ptr<firearm_object> gun;
    gtl::intrusive_ptr<attachment_object> item;
};

TEST_F(attachment, a_firearm_accepts_it_when_its_flags_hold_a_kind_of_the_list)
{
    struct row {
        std::initializer_list<u32> kinds;
        u64 flags;
        bool accepted;
    };
    // One match is enough, wherever it stands: {2, 0} against 0x1 fails on kind 2 (0x100) and
    // passes on kind 0. Kind 35 has no flag, so even a mask of all ones refuses it, and the
    // unknown 0xFFFF does not stop kind 12 after it from matching 0x8000. An empty list matches
    // nothing.
    const row rows[] = {
        {{0}, scope_flag, true},
        {{2}, laser_flag, true},
        {{2}, scope_flag, false},
        {{2, 0}, scope_flag, true},
        {{}, ~0ull, false},
        {{35}, ~0ull, false},
        {{0xFFFF, 12}, 0x8000, true},
    };
    for (const row& r : rows) {
        kinds(r.kinds);
        adopt(r.flags);
        // With true the call only answers whether the firearm would accept the copy. The state
        // stays as it was, so all rows can share one attachment.
        EXPECT_EQ(item->try_activate(true), r.accepted) << r.flags;
        EXPECT_EQ(item->current_state(), operable_item::no_state) << "a check changes nothing";
        EXPECT_EQ(item->update_visibility(gun.get()), false) << "no level to clone in";
    }
}

TEST_F(attachment, try_activate_switches_an_accepted_copy_on_and_a_refused_one_stays)
{
    kinds({0});
    adopt(laser_flag);
    // Kind 0 gives 0x1, and 0x1 & 0x100 is 0, so the copy is refused and must be left as if it had
    // never been asked.
    EXPECT_FALSE(item->try_activate(false));
    EXPECT_EQ(item->current_state(), operable_item::no_state);
    EXPECT_FALSE(item->activated());

    adopt(scope_flag);
    EXPECT_TRUE(item->try_activate(false));
    EXPECT_EQ(item->current_state(), weapon_item::state_active);
    EXPECT_TRUE(item->activated());
    // The qualified name reaches the inherited counter; plain "activated" finds the method of the
    // same name, called just above. Both must agree after a switch in either direction.
    EXPECT_EQ(item->inventory_item_object::activated, 1);

    item->deactivate();
    EXPECT_EQ(item->current_state(), weapon_item::state_inactive);
    EXPECT_EQ(item->inventory_item_object::activated, 0);
}

TEST_F(attachment, without_a_live_attacher_it_is_hidden_and_neither_activates_nor_attaches)
{
    // The list alone would allow a match, but adopt() has not been called, so every refusal below
    // comes from the missing attacher.
    kinds({0});
    EXPECT_TRUE(item->is_hidden());
    EXPECT_FALSE(item->force_update_renderable());
    EXPECT_FALSE(item->activate());
    EXPECT_FALSE(item->update_visibility());
    EXPECT_FALSE(item->try_activate(false));
    EXPECT_EQ(item->current_state(), operable_item::no_state);
    EXPECT_EQ(item->hud_item(), nullptr);

    adopt(scope_flag);
    ASSERT_TRUE(item->try_activate(false));
    // Drops the fixture's reference to the firearm. The attachment must not keep it alive through
    // its attacher, and although still active it has to act as if it never had one.
    gun.reset();
    EXPECT_TRUE(item->is_hidden()) << "the firearm is gone";
    EXPECT_FALSE(item->activate());
    EXPECT_FALSE(item->update_visibility());
}

TEST_F(attachment, an_active_copy_shows_while_its_firearm_shows)
{
    kinds({0});
    adopt(scope_flag);
    ASSERT_TRUE(item->try_activate(false));
    EXPECT_FALSE(item->is_hidden());
    EXPECT_TRUE(item->force_update_renderable());

    gun->do_hack_state(14);
    EXPECT_TRUE(item->is_hidden()) << "the firearm is put away";
    // Each condition is put back before the next is tried, so each hidden result has a single
    // cause.
    gun->do_hack_state(0);
    gun->health = 0;
    EXPECT_TRUE(item->is_hidden()) << "the firearm is dead";
    gun->health = 1;
    item->deactivate();
    EXPECT_TRUE(item->is_hidden()) << "inactive";
}

TEST_F(attachment, a_loose_active_copy_is_attached_at_its_locator_once)
{
    kinds({0});
    adopt(scope_flag);
    // The firearm's flags already match here, so the refusal comes from the copy being inactive.
    // Acceptance alone does not attach it.
    EXPECT_FALSE(item->update_visibility()) << "inactive";
    ASSERT_TRUE(item->try_activate(false));

    // True means that this call did the attaching, not that the copy is attached: the same call a
    // few lines on returns false with the parent in place.
    ASSERT_TRUE(item->update_visibility());
    EXPECT_EQ(item->parent.get(), gun.get());
    // The expected id is looked up in the firearm's skeleton under the attachment's locator name,
    // so the check does not depend on how ids are numbered.
    const u16 scope_point = gun->model->control()->model->skeleton->attp_id(str_shared("loc_scope"));
    EXPECT_EQ(item->att_bone_id, scope_point);
    EXPECT_EQ(gun->children.size(), 1u);

    EXPECT_FALSE(item->update_visibility()) << "already attached";
    EXPECT_EQ(gun->children.size(), 1u);

    // The flags change before the copy is detached. It is then loose and active again, and only
    // the mismatch of kind 0 with 0x100 keeps it from being attached once more.
    gun->flags = laser_flag;
    item->set_parent({}, parent_context{});
    EXPECT_FALSE(item->update_visibility()) << "no longer accepted";
    EXPECT_EQ(item->parent.get(), nullptr);
}

class holding_human : public net_human {};

// For a case's length, the firearm is held by a living human who is the
// level's player (who sees through the hud).
class held_by_level_player {
public:
    // The firearm is held by reference and must outlive this object, whose destructor still writes
    // to it.
    explicit held_by_level_player(uobject& gun) : m_gun(gun)
    {
        g_level = &m_level;
        m_player->health = 1;
        m_level.player_object = m_player.get();
        // The parent is written directly instead of through set_parent(), so the firearm gets a
        // holder without the attaching step, and the destructor can undo it by a plain reset.
        m_gun.parent = uobject::object_ref(m_player.get());
    }
    ~held_by_level_player()
    {
        // The firearm lets go of the player before the level is switched back. The members, the
        // player and the level among them, are destroyed only after this body.
        m_gun.parent.reset();
        g_level = m_previous;
    }
    // A copy would reset the parent and restore g_level a second time, at the end of its own
    // scope.
    held_by_level_player(const held_by_level_player&) = delete;
    held_by_level_player& operator=(const held_by_level_player&) = delete;

private:
    uobject& m_gun;
    support::controlling_level m_level;
    // Member initialisers run before the constructor's body, so this keeps the level from before
    // the body replaces it.
    igame_level* const m_previous = g_level;
    gtl::intrusive_ptr<uobject_t<holding_human, 1, 25>> m_player = new uobject_t<holding_human, 1, 25>;
};

TEST_F(attachment, its_view_model_asks_to_be_placed_at_the_attachment_locator)
{
    kinds({0});
    adopt(scope_flag);
    ASSERT_TRUE(item->activate());
    EXPECT_EQ(item->hud_item(), nullptr) << "nobody who sees the first-person view holds the firearm";

    const held_by_level_player held(*gun);
    EXPECT_TRUE(item->activate());
    EXPECT_NE(item->hud_item(), nullptr) << "the level's player's firearm: activation makes the view model";
    // EXPECT_NE records a failure and goes on, so the pointer is tested again before it is used.
    if (item->hud_item()) {
        item->on_hud_item_init();
        str_shared locator;
        EXPECT_TRUE(item->hud_item()->need_attach(locator));
        EXPECT_EQ(locator, str_shared("loc_scope"));
    }
    // Gives the view model back while the firearm still has its holder; that ends with the scope.
    item->destroy_hud_item();
}

// Its own update follows the hud of whoever holds its firearm: while nobody
// who sees the first-person view holds it, the view model is not shown; in
// the level player's hands it is shown (and asks for its locator); once
// the copy is put away (inactive, so hidden) it is given back.
TEST_F(attachment, its_update_shows_the_view_model_while_the_holder_sees_through_the_hud)
{
    kinds({0});
    adopt(scope_flag);
    ASSERT_TRUE(item->try_activate(false));
    ASSERT_TRUE(item->update_visibility());
    ASSERT_EQ(item->parent.get(), gun.get());
    item->update_state(16);
    EXPECT_FALSE(item->hud_mode()) << "nobody sees it";
    // Either outcome will do, no view model at all or one that is not active. The null test comes
    // first so that the second half can be read.
    EXPECT_TRUE(!item->hud_item() || !item->hud_item()->active) << "not shown";

    const held_by_level_player held(*gun);
    item->update_state(16);
    EXPECT_TRUE(item->hud_mode());
    ASSERT_NE(item->hud_item(), nullptr);
    EXPECT_TRUE(item->hud_item()->active) << "shown in the level player's hands";
    str_shared locator;
    EXPECT_TRUE(item->hud_item()->need_attach(locator));
    EXPECT_EQ(locator, str_shared("loc_scope"));

    item->deactivate();
    item->update_state(16);
    EXPECT_FALSE(item->hud_mode());
    EXPECT_EQ(item->hud_item(), nullptr) << "put away: given back (at once without a game)";
    // The second update starts without a view model, so it would show one being made again for a
    // copy that is hidden but still in the player's hands.
    item->update_state(16);
    EXPECT_EQ(item->hud_item(), nullptr) << "and not borrowed again while hidden";
}

TEST_F(attachment, any_hit_leaves_one_hundredth_of_health)
{
    struct row {
        float health, power, left;
    };
    // The result is the smaller of the old health and 0.01, whatever the power: 1.0 falls to 0.01
    // for both 50 and 0.001. Health of 0.005 stays, so a hit never raises it, and none of the rows
    // reaches zero.
    for (const row& r : {row{1.0f, 50.0f, 0.01f}, row{1.0f, 0.001f, 0.01f}, row{0.01f, 3.0f, 0.01f},
                         row{0.005f, 3.0f, 0.005f}}) {
        float health = r.health;
        hit_info hit;
        hit.power = r.power;
        item->reduce_health(hit, health);
        EXPECT_NEAR(health, r.left, 1e-6f) << r.health << " hit by " << r.power;
    }
}

TEST_F(attachment, its_level_data_hides_its_own_model_and_asks_for_no_shell_on_release)
{
    // The flag is set first so that its absence after the load can only be the load's doing.
    item->object_flags |= object_flag::visible;
    const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { item->save_dynamic(out); });
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
    ASSERT_TRUE(in);
    item->load_dynamic(*in, 0);
    EXPECT_EQ(item->object_flags & object_flag::visible, 0u);
    EXPECT_NE(item->entity_flags & entity_flag::no_runtime_shell, 0u);
}

TEST_F(attachment, fixed_answers_of_a_plain_attachment)
{
    // Starts at a value other than 0, so the check below sees that the call wrote the reason.
    int reason = 7;
    EXPECT_FALSE(item->can_be_taken(nullptr, 1, reason, 0, 0));
    EXPECT_EQ(reason, 0);
    EXPECT_FALSE(item->action(29, 1, 0));
    EXPECT_EQ(item->allowed_slot(), 255u);
    EXPECT_EQ(item->ammo_loaded(), 0xFFFFFFFFu);
    EXPECT_EQ(item->ammo_sdata_key(), 0xFFFFFFFFu);
    EXPECT_EQ(item->reload_magazine(5, 0, 0), 0u);
    EXPECT_FALSE(item->ammo_available());
    EXPECT_TRUE(item->passive());
    EXPECT_FALSE(item->working());
    EXPECT_TRUE(item->wrong_parent_destroy());
    EXPECT_FALSE(item->has_active_state());
    EXPECT_TRUE(item->is_weapon_item());
    uobject* as_object = item.get();
    // The expected pointer comes from static_cast, because with several base classes the
    // attachment part may lie at another address than the object part. The renderable base is
    // asked separately below, as it is a second way in.
    EXPECT_EQ(as_object->dcast_weapon_item(), static_cast<weapon_item*>(item.get()));
    EXPECT_EQ(static_cast<renderable*>(as_object)->dcast_weapon_item(), static_cast<weapon_item*>(item.get()));
    EXPECT_NE(as_object->dcast_chud_item_container(), nullptr);
    EXPECT_NE(as_object->dcast_inventory_item(), nullptr);
    record.default_color = true;
    EXPECT_EQ(item->ui_default_color(), 1u);
    // Set by hand first, so that update_use_flags() has something to clear.
    item->object_flags |= object_flag::useful;
    item->update_use_flags();
    EXPECT_EQ(item->object_flags & object_flag::useful, 0u) << "never taken, never useful";
}

} // namespace weapon_item_test
