// The memory hub: its sub-managers and mask, the update cycle's offers
// (valid records this member knows, never the owner as its own threat),
// the merge of the senses in a query with the hit margin, the cached enemy,
// the candidates' refresh, and squad mates updating over shared lists
// while a sense writes them.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ai/memory/memory_manager.h"
#include "objects/base/uobject.h"
#include "support/ai/owning_memory.h"
#include "support/test_clock.h"

namespace {

using memory_test::owning_memory;

// Starts alive; a test switches it off to have an object that is dead but still exists.
class hub_body : public uobject {
public:
    bool alive = true;
    bool is_alive() const override { return alive; }
};

gtl::intrusive_ptr<hub_body> make_body(float x)
{
    gtl::intrusive_ptr<hub_body> object(new hub_body);
    object->xform.c = {x, 0, 0, 1};
    return object;
}

// Appends a record straight to a sense's list, past the sense itself, so a test chooses the times,
// masks and life state. The returned reference lets the caller adjust a field such as feel_pos,
// and this happens after the lock is released, so it suits only tests with a single thread.
template <class T>
T& put(memory_space::objects<T>& list, uobject* object, u32 level, u32 valid, u32 squad, u8 life = 1)
{
    threading::scoped_lock hold(list.lock);
    T& r = list.records[list.count++];
    r = T{};
    r.object = object;
    r.level_time = level;
    r.first_time = level;
    r.valid_time = valid;
    // One value for both masks: the squad members who know the record. A hub finds it when its own
    // mask bit is among them.
    r.squad_mask = r.owner_mask = squad;
    r.life_state = life;
    // A record without an object gets x = 7. The tests on point threats recognise it by that
    // number.
    r.feel_pos = r.real_pos = {object ? object->xform.c.x : 7.0f, 0, 0};
    return r;
}

struct memory_hub : testing::Test {
    level_test::manual_clock clock;
    gtl::intrusive_ptr<hub_body> self = make_body(0);
    gtl::intrusive_ptr<hub_body> a = make_body(5);
    gtl::intrusive_ptr<hub_body> b = make_body(9);
    owning_memory memory;
    u_hvector<serializable_callback, 2> callbacks;
    u32 now = 0;

    void SetUp() override
    {
        clock.advance(100);
        // Kept as the base for all record times. The clock moves only when a test advances it.
        now = memory_now();
        memory.construct(self.get());
        // Only records whose squad mask contains bit 2 are this member's: 2, 3 and 6 match, 1 and
        // 4 do not.
        memory.mask(2);
    }
    void update() { memory.update(10, callbacks, 0); }
};

TEST_F(memory_hub, construct_takes_the_six_and_the_mask_reaches_the_senses)
{
    EXPECT_TRUE(memory.attached());
    EXPECT_EQ(memory.owner(), self.get());
    EXPECT_EQ(memory.visual.member_mask, 2u);
    EXPECT_EQ(memory.sound.member_mask, 2u);
    EXPECT_EQ(memory.hit.member_mask, 2u);
    EXPECT_EQ(memory.visual.owner(), self.get());
    // After destroy the hub hands out neither senses nor owner.
    memory.destroy();
    EXPECT_FALSE(memory.attached());
    EXPECT_EQ(memory.visual_memory(), nullptr);
    EXPECT_EQ(memory.owner(), nullptr);
}

TEST_F(memory_hub, the_update_offers_valid_records_this_member_knows)
{
    // Four records, each testing one condition: a is seen and valid, expired ran out 1 ms ago,
    // stranger has mask 1 and so lacks this member's bit 2, and b is heard with mask 3, which
    // contains it.
    gtl::intrusive_ptr<hub_body> expired = make_body(3), stranger = make_body(4);
    put(memory.visual.own_visibles, a.get(), now, now + 1000, 2);
    put(memory.visual.own_visibles, expired.get(), now - 500, now - 1, 2);
    put(memory.visual.own_visibles, stranger.get(), now, now + 1000, 1);
    put(memory.sounds, b.get(), now, now + 1000, 3);
    update();
    EXPECT_EQ(memory.enemy.size(), 2u) << "the seen and the heard";
    EXPECT_NE(memory.enemy.find(a.get()), memory.enemy.none);
    EXPECT_NE(memory.enemy.find(b.get()), memory.enemy.none);
    EXPECT_EQ(memory.enemy.find(expired.get()), memory.enemy.none) << "expired";
    EXPECT_EQ(memory.enemy.find(stranger.get()), memory.enemy.none) << "another member's";
    EXPECT_EQ(memory.object.size(), 2u);
    const memory_space::memory_info& chosen = memory.enemy_info();
    EXPECT_EQ(chosen.object.get(), a.get()) << "evaluations tie: the first offered";
    // The flags tell which senses know this one object. The sound record names b, so it must not
    // mark a as heard.
    EXPECT_TRUE(chosen.visual);
    EXPECT_FALSE(chosen.sound);
}

TEST_F(memory_hub, the_owner_is_never_its_own_threat_and_a_point_threat_is_one)
{
    // Two valid records of the right member, so only the object decides: the owner is dropped, and
    // the one without an object stays as a threat at a place.
    put(memory.visual.own_threats, self.get(), now, now + 1000, 2);
    put(memory.visual.own_threats, nullptr, now, now + 1000, 2);
    update();
    ASSERT_EQ(memory.threat.size(), 1u);
    EXPECT_FALSE(memory.threat.at(0).key.object.has_part());
    EXPECT_FLOAT_EQ(memory.threat_info().real_pos.x, 7);
    EXPECT_TRUE(memory.threat_info().visual);
}

// Both records are of the same object. Sight says x = 1 and alive, the hit says x = 2 and dead
// (life state 2). At 1000 ms the position still comes from sight although the death is already
// believed; at 1001 the hit supplies the position too.
TEST_F(memory_hub, a_hit_must_be_more_than_a_second_newer_to_override_and_any_newer_hit_tells_death)
{
    const struct {
        u32 hit_later;
        bool hit_wins;
    } cases[] = {{1000, false}, {1001, true}, {0, false}};
    for (const auto& c : cases) {
        // A new hub for each row, because put only appends and earlier records would take part in
        // the merge.
        owning_memory fresh;
        fresh.construct(self.get());
        fresh.mask(2);
        put(fresh.visual.own_visibles, a.get(), now - 2000, now + 1000, 2).feel_pos.x = 1;
        put(fresh.hits, a.get(), now - 2000 + c.hit_later, now + 1000, 2, 2).feel_pos.x = 2;
        const memory_space::memory_info info = fresh.memory_object(a.get(), 1, 1);
        EXPECT_FLOAT_EQ(info.feel_pos.x, c.hit_wins ? 2 : 1) << c.hit_later;
        // The flags are joined from both senses, whichever of them supplied the position.
        EXPECT_TRUE(info.visual && info.hit && !info.sound) << c.hit_later;
        // A hit that is not newer leaves the life state from sight, so only the row with 0 answers
        // alive.
        EXPECT_EQ(fresh.memory_is_alive(a.get(), 1, 1), c.hit_later == 0) << "no margin: " << c.hit_later;
    }
}

TEST_F(memory_hub, knowing_an_object_agrees_with_the_whole_query_in_every_sense)
{
    // Where the record lies, whose it is, whether its object lives.
    enum sense { seen, heard, felt, none };
    // The mask decides, tested against bit 2: 3 and 6 contain it, 1 and 4 do not. A dead object is
    // still a known one.
    const struct {
        sense in;
        u32 squad;
        bool alive;
        bool known;
    } cases[] = {{seen, 2, true, true},   {heard, 3, true, true},  {felt, 2, true, true},
                 {seen, 1, true, false},  {felt, 4, true, false},  {none, 2, true, false},
                 {seen, 2, false, true},  {felt, 6, true, true}};
    for (const auto& c : cases) {
        owning_memory fresh;
        fresh.construct(self.get());
        fresh.mask(2);
        gtl::intrusive_ptr<hub_body> other = make_body(5);
        other->alive = c.alive;
        // An expired record still counts: the test does not ask for validity.
        if (c.in == seen)
            put(fresh.visual.own_visibles, other.get(), now - 500, now - 1, c.squad);
        else if (c.in == heard)
            put(fresh.sounds, other.get(), now, now + 1000, c.squad);
        else if (c.in == felt)
            put(fresh.hits, other.get(), now, now + 1000, c.squad);
        // The last argument is 0, so expired records count as they do in knows_object. With 1 the
        // seen rows, which ran out 1 ms ago, would come back empty and the two answers would
        // differ.
        const bool whole = fresh.memory_object(other.get(), 1, 0).object.get() != nullptr;
        EXPECT_EQ(fresh.knows_object(other.get()), c.known) << int(c.in) << " squad " << c.squad;
        EXPECT_EQ(whole, c.known) << int(c.in) << " squad " << c.squad;
    }
    // An empty reference must be refused outright, or it could match a record that has no object.
    EXPECT_FALSE(memory.knows_object(gtl::weak_ptr<uobject>())) << "no object";
}

TEST_F(memory_hub, the_cached_enemy_answers_until_asked_past_the_cache)
{
    // Valid for 50 ms only, so the advance by 100 ms further down makes it expire.
    put(memory.visual.own_visibles, a.get(), now, now + 50, 2);
    // The update chooses a as the enemy, and this is what fills the cache used below.
    update();
    ASSERT_EQ(memory.enemy_info().object.get(), a.get());
    memory_space::memory_info refreshed;
    refreshed.object = a.get();
    memory.update_object_data(a.get(), refreshed);
    EXPECT_TRUE(refreshed.visual);
    EXPECT_EQ(refreshed.object.get(), a.get());
    EXPECT_EQ(refreshed.valid_time, now + 50) << "the record's fields";
    clock.advance(100);
    // A second argument of 0 allows the cached enemy as the answer; 1 goes to the records
    // themselves. The third argument asks for valid records only.
    const memory_space::memory_info cached = memory.memory_object(a.get(), 0, 1);
    EXPECT_TRUE(cached.visual) << "the cache checks no validity";
    EXPECT_TRUE(memory.memory_is_alive(a.get(), 0, 1));
    const memory_space::memory_info fresh = memory.memory_object(a.get(), 1, 1);
    EXPECT_FALSE(fresh.remembered()) << "expired records count for nothing";
    EXPECT_FALSE(memory.memory_is_alive(a.get(), 1, 1));
    // Starts from a filled copy, so the checks show what a refresh without a valid record does: it
    // drops the sense flags but leaves the object and the last position.
    memory_space::memory_info info = cached;
    memory.update_object_data(a.get(), info);
    EXPECT_FALSE(info.remembered());
    EXPECT_EQ(info.object.get(), a.get()) << "the candidate keeps its object";
    EXPECT_FLOAT_EQ(info.feel_pos.x, 5) << "the rest keeps its last values";
}

TEST_F(memory_hub, a_threats_refresh_copies_its_record_into_the_threat)
{
    put(memory.visual.own_threats, nullptr, now, now + 1000, 2).feel_pos.x = 3;
    memory_space::object_data threat;
    // Half a millimetre from the record's x = 7. Neither side has an object, so the place alone
    // has to make them the same threat.
    threat.real_pos = {7.0005f, 0, 0};
    memory_space::memory_info info;
    memory.update_threat_data(threat, info);
    EXPECT_TRUE(info.visual);
    // The threat started without this value; the 3 can only have come from the record.
    EXPECT_FLOAT_EQ(threat.feel_pos.x, 3) << "within 0.001 m: the same threat";
    EXPECT_EQ(threat.valid_time, now + 1000);
}

// Three threads: a writer to the visible list, the mate's updates, and this thread's updates. Each
// hub is used by one thread only, so the shared lists and their locks are what is under test.
TEST_F(memory_hub, squad_mates_update_over_shared_lists_while_a_sense_writes_them)
{
    owning_memory mate;
    // The lists are joined before construct and before any thread starts.
    mate.share_lists(memory);
    mate.construct(b.get());
    mate.mask(1);
    // Owns the 40 bodies until after both threads are joined, since the records are set from plain
    // pointers to them.
    std::vector<gtl::intrusive_ptr<hub_body>> seen;
    for (int i = 0; i < 40; ++i)
        seen.push_back(make_body(float(i)));
    std::atomic<bool> stop{false};
    std::atomic<u32> writes{0};
    std::thread writer([&] {
        for (u32 round = 0; !stop.load(); ++round) {
            // Gives the readers a chance at the lock between two writes.
            std::this_thread::yield();
            memory_space::objects<memory_space::visible_object>& list = memory.visual.own_visibles;
            threading::scoped_lock hold(list.lock);
            // The slot wraps round at the capacity, and the count grows only until every slot was
            // used once. With count 5 and slot 5 the count becomes 6; later rounds overwrite old
            // records.
            const u32 at = round % list.capacity;
            if (list.count <= at)
                list.count = u16(at + 1);
            list.records[at].object = seen[round % seen.size()].get();
            list.records[at].valid_time = now + 1000;
            list.records[at].level_time = now;
            // Contains the bits of both members, 1 and 2, so both hubs find these records.
            list.records[at].squad_mask = 3;
            writes.fetch_add(1);
        }
    });
    std::thread other([&] {
        // The thread's own list of callbacks; the fixture's belongs to the main thread.
        u_hvector<serializable_callback, 2> theirs;
        for (int i = 0; i < 100; ++i) {
            mate.update(10, theirs, 0);
            (void)mate.memory_is_alive(seen[i % seen.size()].get(), 1, 1);
        }
    });
    for (int i = 0; i < 100; ++i) {
        update();
        (void)memory.memory_object(seen[i % seen.size()].get(), 1, 1);
    }
    // The writer is stopped last, so it may run during all the updates of both hubs.
    other.join();
    // At least one record written before the last update, however the
    // threads were scheduled.
    while (writes.load() == 0)
        std::this_thread::yield();
    stop = true;
    writer.join();
    // Runs with no other thread left. Since the clock has not moved, every written record is still
    // valid and at least one candidate is certain.
    update();
    EXPECT_GT(memory.object.size(), 0u);
    // Several slots may name the same body, yet an object becomes one candidate, so 40 is the
    // upper limit.
    EXPECT_LE(memory.object.size(), seen.size());
    // Lets go of the shared lists while the hub that owns them is still there.
    mate.destroy();
}

} // namespace
