// The timer queue against a model that keeps the plain sorted list its
// rules describe (latest first, among equal due times the newest first, a
// loaded entry behind the equal ones already there): the same random adds,
// removes, runs, due-time queries, saves, loads and clears must give the
// same calls, answers and saved bytes.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/archive/callback_targets_fake.h"
#include "core/archive/callback_targets_fake.h"
#include "vEdiroz/engine/timer_queue.h"

using namespace archive_test;
using namespace callback_test;

namespace {

struct labelled {
    serializable_callback callback;
    std::string call;  // what calls() records when it runs
    bool saveable;     // written into saves and found again at loading
};

class sorted_model {
public:
    void add(const labelled& item, u32 due, bool older = false)
    {
        auto at = m_entries.begin();
        while (at != m_entries.end() && (at->due > due || (older && at->due == due)))
            ++at;
        m_entries.insert(at, entry{due, item});
    }
    std::vector<std::string> execute(u32 now)
    {
        std::vector<std::string> ran;
        while (!m_entries.empty() && m_entries.back().due < now) {
            ran.push_back(m_entries.back().item.call);
            m_entries.pop_back();
        }
        return ran;
    }
    std::vector<u32> gettime(const serializable_callback& callback) const
    {
        std::vector<u32> times;
        for (const entry& each : m_entries)
            if (each.item.callback == callback)
                times.push_back(each.due);
        return times;
    }
    bool remove(const serializable_callback& callback)
    {
        const auto kept = std::erase_if(m_entries, [&](const entry& each) { return each.item.callback == callback; });
        return kept != 0;
    }
    bytes save(u32 now) const
    {
        std::vector<const entry*> saved;
        for (const entry& each : m_entries)
            if (each.item.saveable)
                saved.push_back(&each);
        return write_archive(0x10, [&](u_archive& out) {
            out.w_u32(0, "size", "u32", u32(saved.size()));
            if (saved.empty())
                return;
            out.w_u32(0, "queue", "u32", u32(saved.size()));
            for (const entry* each : saved) {
                out.w_u32(0, "time", "u32", each->due - now);
                serializable_callback::serialize(out, "cb", &each->item.callback);
            }
        });
    }
    // What a load of this model's save at `now` leaves.
    void reload(u32 saved_at, u32 now)
    {
        const std::vector<entry> before = m_entries;
        m_entries.clear();
        for (const entry& each : before)
            if (each.item.saveable)
                add(each.item, now + (each.due - saved_at), true);
    }
    void clear() { m_entries.clear(); }
    u32 size() const { return u32(m_entries.size()); }

private:
    struct entry {
        u32 due;
        labelled item;
    };
    std::vector<entry> m_entries;
};

std::vector<std::string> taken_calls()
{
    std::vector<std::string> seen = calls();
    calls().clear();
    return seen;
}

} // namespace

TEST(timer_queue_model, random_operations_match_the_sorted_list)
{
    world targets;
    toy a("a", 1), b("b", 2), c("c", 3);
    block end(4);
    targets.add(&a);
    targets.add(&b);
    targets.add(&c);
    targets.add(&end);
    const serializable_callback a_other = serializable_callback::bind<&toy::on_other>(&a, serializable_callback::mark_object);
    std::vector<labelled> pool = {
        {a.timer(), "a:on_timer", true},
        {b.timer(), "b:on_timer", true},
        {c.timer(), "c:on_timer", true},
        {a_other, "a:on_other", true},
        {end.end(), "block4:on_end", true},
        // Same target and function as a.timer() without its mark: another
        // callback, run but never saved.
        {serializable_callback::bind<&toy::on_timer>(&a, 0), "a:on_timer", false},
        {serializable_callback::bind<&toy::on_timer>(&b, serializable_callback::mark_temporary), "b:on_timer", false},
    };
    // Enough distinct callbacks that the queue's bookkeeping per callback
    // grows and meets collisions.
    std::vector<std::unique_ptr<toy>> crowd;
    for (u16 id = 10; id < 60; ++id) {
        crowd.push_back(std::make_unique<toy>(("t" + std::to_string(id)).c_str(), id));
        targets.add(crowd.back().get());
        pool.push_back({crowd.back()->timer(), "t" + std::to_string(id) + ":on_timer", true});
    }

    for (u32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&](u32 limit) { return u32(random() % limit); };
        calls().clear();
        timer_queue queue;
        sorted_model model;
        // Near the top of the range now and then, so that due times and
        // remaining times wrap.
        u32 now = seed % 4 == 0 ? 0xFFFFFF00u : 1000000;
        for (u32 step = 0; step < 600; ++step) {
            const labelled& item = pool[below(u32(pool.size()))];
            const u32 action = below(100);
            if (action < 45) {
                // A narrow window of due times, so that many are equal.
                const u32 due = now + below(40);
                queue.add(item.callback, due);
                model.add(item, due);
            } else if (action < 60) {
                now += below(12);
                queue.execute(now);
                EXPECT_EQ(taken_calls(), model.execute(now));
            } else if (action < 72) {
                EXPECT_EQ(queue.remove(item.callback), model.remove(item.callback));
            } else if (action < 84) {
                u_vector<u32> times;
                queue.gettime(item.callback, times);
                EXPECT_EQ(std::vector<u32>(times.begin(), times.end()), model.gettime(item.callback));
            } else if (action < 92) {
                EXPECT_EQ(write_archive(0x10, [&](u_archive& out) { queue.save_active(out, now); }), model.save(now));
            } else if (action < 99) {
                const bytes saved = write_archive(0x10, [&](u_archive& out) { queue.save_active(out, now); });
                const u32 saved_at = now;
                now += below(1000);
                reading in(saved);
                queue.load_active(*in, now);
                model.reload(saved_at, now);
            } else {
                queue.clear();
                model.clear();
            }
            ASSERT_EQ(queue.size(), model.size()) << "step " << step;
        }
        queue.execute(now + 100);
        EXPECT_EQ(taken_calls(), model.execute(now + 100));
    }
}
