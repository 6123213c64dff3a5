// What the brain tells the body's script listeners: a listener linked
// twice is told twice and leaves at one unlink; a listener that unlinks
// itself or others while told; the mental state's time; the light's
// squared distance and its silence without a controlled object; the enemy
// lock; the cover manager told of every pass; the perception, cover-lock
// and map listeners.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/memory/memory_records.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace npc_notify_cases {

using human_body = uobject_t<net_human, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;

// Records every call in one shared journal, by its name; may unlink
// listeners of the body from inside its call.
struct journal_listener final : vs::itrigger_npc_enemy, vs::itrigger_npc_state, vs::itrigger_npc_illuminated {
    journal_listener(std::vector<int>& log, int id) : journal(log), name(id) {}
    void note()
    {
        journal.push_back(name);
        for (journal_listener* other : unlink_when_told)
            (void)body->enemy_triggers.unlink(other);
    }
    void begin(const object_ref&) override { note(); }
    void end(const object_ref&) override { note(); }
    void aimap_enter() override { note(); }
    void aimap_leave() override { note(); }
    void trigger(ai::emental_state s, bool, const object_ref&) override
    {
        state = s;
        note();
    }
    void on_event(int was, int is, float d2) override
    {
        lit = {was, is};
        squared = d2;
        note();
    }

    std::vector<int>& journal;
    int name;
    base_npc* body = nullptr;
    std::vector<journal_listener*> unlink_when_told;
    ai::emental_state state = ai::mental_free;
    std::pair<int, int> lit = {-1, -1};
    float squared = -1;
};

struct pass_listener final : icover_listener {
    void on_pass_cover(const gtl::weak_ptr<ucover::cover>&, const gtl::weak_ptr<uobject>& who) override
    {
        object = who.get();
        ++calls;
    }
    uobject* object = nullptr;
    int calls = 0;
};

class npc_notify : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        clock.advance(1000);
        body->health = 100;
        body->brain(std::make_unique<human_brain_unit>());
        body->_construct();
        brain = body->base_brains();
        ASSERT_NE(brain, nullptr);
    }
    void TearDown() override { g_level = nullptr; }
    journal_listener& make(int id)
    {
        listeners.push_back(std::make_unique<journal_listener>(journal, id));
        listeners.back()->body = body.get();
        return *listeners.back();
    }
    void link_enemy(journal_listener& l) { ASSERT_TRUE(body->enemy_triggers.link(&l)); }

    level_test::manual_clock clock;
    support::controlling_level level;
    gtl::intrusive_ptr<human_body> body{new human_body};
    gtl::intrusive_ptr<human_body> foe{new human_body};
    base_brain_unit* brain = nullptr;
    std::vector<int> journal;
    std::vector<std::unique_ptr<journal_listener>> listeners;
};

TEST_F(npc_notify, a_listener_linked_twice_is_told_twice_and_one_unlink_takes_both)
{
    journal_listener& a = make(1);
    journal_listener& b = make(2);
    link_enemy(a);
    link_enemy(b);
    link_enemy(a);
    body->on_enemy_appear(object_ref(foe.get()));
    EXPECT_EQ(journal, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(body->enemy_triggers.unlink(&a), 2u);
    journal.clear();
    body->on_enemy_lost(object_ref(foe.get()));
    EXPECT_EQ(journal, (std::vector<int>{2}));
}

// The walk goes on at the next index after each call, reading the count
// again: the last listener moved into an emptied slot behind the walk is
// passed over for that event, and nothing past the count is read.
TEST_F(npc_notify, listeners_unlinked_while_the_list_is_walked_are_never_read_after_they_left)
{
    struct walk_case {
        const char* name;
        int teller;                       // the listener that unlinks
        std::vector<int> unlinks;         // whom it unlinks
        std::vector<int> told;            // the event's calls
        std::vector<int> told_next;       // the next event's
    };
    const walk_case cases[] = {
        {"itself: the last moves into its slot and waits", 1, {1}, {0, 1, 2}, {0, 3, 2}},
        {"a listener after it: that one is not told", 0, {2}, {0, 1, 3}, {0, 1, 3}},
        {"the rest of the list: the walk stops at the new count", 1, {2, 3}, {0, 1}, {0, 1}},
        {"one already told: the moved last one is skipped", 2, {0}, {0, 1, 2}, {3, 1, 2}},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        listeners.clear();
        journal.clear();
        for (int id = 0; id < 4; ++id)
            link_enemy(make(id));
        for (int id : c.unlinks)
            listeners[size_t(c.teller)]->unlink_when_told.push_back(listeners[size_t(id)].get());
        body->on_enemy_aimap_leave(object_ref(foe.get()));
        EXPECT_EQ(journal, c.told);
        listeners[size_t(c.teller)]->unlink_when_told.clear();
        journal.clear();
        body->on_enemy_aimap_enter(object_ref(foe.get()));
        EXPECT_EQ(journal, c.told_next);
        for (auto& l : listeners)
            (void)body->enemy_triggers.unlink(l.get());
    }
}

TEST_F(npc_notify, the_brains_mental_state_change_reaches_the_body_and_stamps_its_time)
{
    journal_listener& a = make(1);
    ASSERT_TRUE(body->state_triggers.link(&a));
    EXPECT_EQ(body->mental_state_time, 0u);
    clock.advance(250);
    brain->on_mental_state_change(ai::mental_alert, object_ref(foe.get()));
    EXPECT_EQ(journal, (std::vector<int>{1}));
    EXPECT_EQ(a.state, ai::mental_alert);
    EXPECT_EQ(body->mental_state_time, engine.timing().engine_time());
    (void)body->state_triggers.unlink(&a);
}

// The memory's event bits stand until its next job; brain updates between
// two jobs merge them again.
TEST_F(npc_notify, an_enemy_appearing_is_told_once_per_memory_job_however_often_the_brain_updates)
{
    journal_listener& a = make(1);
    link_enemy(a);
    brain->enemy = object_ref(foe.get());
    brain->memory_preconds.set(ai::precond_enemy_appear);
    brain->update_preconds(0);
    brain->update_preconds(0);
    EXPECT_EQ(journal, (std::vector<int>{1}));
    ++brain->mem_update_count;  // the next job reports the enemy anew
    brain->update_preconds(0);
    EXPECT_EQ(journal, (std::vector<int>{1, 1}));
    (void)body->enemy_triggers.unlink(&a);
}

TEST_F(npc_notify, the_light_listeners_hear_the_squared_distance_to_the_controlled_eye_only_with_one)
{
    journal_listener& a = make(1);
    ASSERT_TRUE(body->illuminated_triggers.link(&a));
    body->on_illuminated(0, 1);
    EXPECT_TRUE(journal.empty()) << "no controlled object in the level";
    level.controlled = foe.get();
    const _vector centre = body->center();
    const _vector eye = foe->eye_position();
    const float dx = centre.x - eye.x, dy = centre.y - eye.y, dz = centre.z - eye.z;
    body->on_illuminated(0, 1);
    EXPECT_EQ(journal, (std::vector<int>{1}));
    EXPECT_EQ(a.lit, (std::pair<int, int>{0, 1}));
    EXPECT_FLOAT_EQ(a.squared, dx * dx + dy * dy + dz * dz);
    (void)body->illuminated_triggers.unlink(&a);
}

TEST_F(npc_notify, an_enemy_lock_is_cleared_by_any_unlock_and_needs_a_brain)
{
    EXPECT_FALSE(body->locked_as_enemy());
    body->lock_as_enemy(object_ref(foe.get()));
    EXPECT_TRUE(body->locked_as_enemy());
    EXPECT_TRUE(body->locked_as_enemy(object_ref(foe.get())));
    EXPECT_FALSE(body->locked_as_enemy(object_ref(body.get())));
    body->unlock_as_enemy(object_ref(body.get()));
    EXPECT_FALSE(body->locked_as_enemy());

    foe->lock_as_enemy(object_ref(body.get()));
    EXPECT_FALSE(foe->locked_as_enemy()) << "the foe has no brain";
}

TEST_F(npc_notify, the_cover_manager_hears_every_pass_also_without_a_listener)
{
    pass_listener heard;
    ASSERT_TRUE(ucover_manager->add_listener(&heard));
    body->on_pass_cover(nullptr, nullptr);
    ucover_manager->remove_listener(&heard);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.object, body.get());
}

// Records what the perception, cover-lock and map listeners hear, as text.
struct sense_listener final : vs::itrigger_feel, vs::itrigger_corpse, vs::itrigger_cover_locking,
                              vs::itrigger_ai_map_state {
    explicit sense_listener(std::vector<std::string>& log) : journal(log) {}
    void check(const uobject* object, float value) override
    {
        journal.push_back((object ? "check " : "check none ") + std::to_string(int(value)));
    }
    void signal() override { journal.push_back("corpse"); }
    void trigger_cover() override { journal.push_back("cover"); }
    void trigger_path() override { journal.push_back("path"); }
    void ai_map_state(float squared_distance) override
    {
        journal.push_back("map " + std::to_string(int(squared_distance)));
    }
    std::vector<std::string>& journal;
};

// What the body's perception and movement hooks tell, and to whom: the
// vision and hearing listeners every perceived object, the corpse listeners
// only a dead one with the flag set; the cover-lock listeners the cover,
// then the path; the two map lists their distance.
TEST_F(npc_notify, perception_cover_lock_and_map_listeners_hear_their_own_events)
{
    std::vector<std::string> told;
    sense_listener sight(told), hearing(told), corpse(told), locking(told), clamping(told), leaving(told);
    ASSERT_TRUE(body->vision_triggers.link(&sight));
    ASSERT_TRUE(body->hearing_triggers.link(&hearing));
    ASSERT_TRUE(body->corpse_triggers.link(&corpse));
    ASSERT_TRUE(body->cover_locking_triggers.link(&locking));
    ASSERT_TRUE(body->ai_map_clamping_triggers.link(&clamping));
    ASSERT_TRUE(body->ai_map_leaving_triggers.link(&leaving));
    gtl::intrusive_ptr<human_body> dead{new human_body};
    foe->health = 100;
    dead->health = 0;
    struct event_case {
        const char* name;
        std::function<void()> tell;
        std::vector<std::string> heard;
    };
    const event_case cases[] = {
        {"a living object seen clearly", [&] { body->on_vision_trigger(foe.get(), 70, 1, 1); }, {"check 70"}},
        {"a dead object seen clearly", [&] { body->on_vision_trigger(dead.get(), 70, 1, 1); },
         {"check 70", "corpse"}},
        {"a dead object barely seen", [&] { body->on_vision_trigger(dead.get(), 20, 0, 0); }, {"check 20"}},
        {"nothing seen with the flag", [&] { body->on_vision_trigger(nullptr, 5, 1, 1); }, {"check none 5"}},
        {"a dead object heard at danger", [&] { body->on_sound_trigger(dead.get(), 1, 1, 1, 1); },
         {"check 1", "corpse"}},
        {"a living object heard", [&] { body->on_sound_trigger(foe.get(), 1, 1, 1, 1); }, {"check 1"}},
        {"the cover and the path locked", [&] { body->on_cover_locking(1, 1); }, {"cover", "path"}},
        {"the path locked", [&] { body->on_cover_locking(0, 1); }, {"path"}},
        {"nothing locked", [&] { body->on_cover_locking(0, 0); }, {}},
        {"a step clamped", [&] { body->on_ai_map_clamping(4); }, {"map 4"}},
        {"off the map", [&] { body->on_ai_map_leaving(9); }, {"map 9"}},
    };
    for (const event_case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.tell();
        EXPECT_EQ(told, c.heard);
    }
    (void)body->vision_triggers.unlink(&sight);
    (void)body->hearing_triggers.unlink(&hearing);
    (void)body->corpse_triggers.unlink(&corpse);
    (void)body->cover_locking_triggers.unlink(&locking);
    (void)body->ai_map_clamping_triggers.unlink(&clamping);
    (void)body->ai_map_leaving_triggers.unlink(&leaving);
}

// A cover group taken from the squad: the body hears it only while its
// brain holds a cover of that group.
TEST_F(npc_notify, a_cover_group_taken_away_tells_the_cover_lock_listeners_when_the_held_cover_is_in_it)
{
    std::vector<std::string> told;
    sense_listener locking(told);
    ASSERT_TRUE(body->cover_locking_triggers.link(&locking));
    gtl::intrusive_ptr<ucover::cover> held{new ucover::cover};
    held->group0 = 3;
    held->group1 = 7;
    brain->on_cover_group_remove(7);
    EXPECT_TRUE(told.empty()) << "no cover held";
    brain->held_cover = gtl::weak_ptr<ucover::cover>(held.get());
    brain->on_cover_group_remove(5);
    EXPECT_TRUE(told.empty()) << "another group";
    brain->on_cover_group_remove(3);
    brain->on_cover_group_remove(7);
    EXPECT_EQ(told, (std::vector<std::string>{"cover", "cover"}));
    brain->held_cover = {};
    (void)body->cover_locking_triggers.unlink(&locking);
}

} // namespace npc_notify_cases
