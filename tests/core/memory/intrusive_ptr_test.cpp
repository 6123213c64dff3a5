#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "core/memory/intrusive_ptr.h"
#include "core/memory/segregated_storage.h"

namespace {

// Records its death, and the count it saw while dying, in a caller's ledger.
struct ledger {
    std::atomic<int> destroyed{0};
    std::atomic<s32> count_at_death{0};
};

struct tracked : gtl::intrusive_base {
    explicit tracked(ledger* book) : book(book) {}
    virtual ~tracked()
    {
        ++book->destroyed;
        book->count_at_death = ref_count();
    }
    ledger* book;
};

struct derived_tracked : tracked {
    derived_tracked(ledger* book, int* derived_destroyed) : tracked(book), derived_destroyed(derived_destroyed) {}
    ~derived_tracked() override { ++*derived_destroyed; }
    int* derived_destroyed;
};

using tracked_ptr = gtl::intrusive_ptr<tracked>;
using tracked_weak = gtl::weak_ptr<tracked>;
using safe = gtl::thread_safe_inc_dec<gtl::intrusive_base>;

static_assert(sizeof(tracked_ptr) == sizeof(void*));
static_assert(sizeof(tracked_weak) == sizeof(void*));
static_assert(relocatable_v<tracked_ptr> && relocatable_v<tracked_weak>);
static_assert(gtl::dying_mark == -1073741827);

TEST(intrusive_ptr, copies_count_and_the_last_release_deletes_once)
{
    ledger book;
    tracked_ptr a(new tracked(&book));
    EXPECT_EQ(a->ref_count(), 1);
    tracked_ptr b = a;
    EXPECT_EQ(a->ref_count(), 2);
    tracked_ptr c(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(c->ref_count(), 2);
    a.reset();
    EXPECT_EQ(book.destroyed.load(), 0);
    EXPECT_EQ(c->ref_count(), 1);
    c = nullptr;
    EXPECT_EQ(book.destroyed.load(), 1);
    EXPECT_EQ(book.count_at_death.load(), gtl::dying_mark);
}

TEST(intrusive_ptr, assignment_keeps_counts_balanced)
{
    ledger book;
    tracked_ptr p(new tracked(&book));
    auto& same = p; // an alias: the compiler warns of a plain self-assignment
    p = same;
    p = p.get();
    EXPECT_EQ(p->ref_count(), 1);
    tracked_ptr q(new tracked(&book));
    auto& moved = q;
    q = std::move(moved);
    EXPECT_EQ(q->ref_count(), 1);
    p = std::move(q);
    EXPECT_EQ(book.destroyed.load(), 1);
    EXPECT_EQ(p->ref_count(), 1);
}

// reset_unless_last lets go of a shared reference but keeps the last one
// (whose release would destroy the object where the caller cannot).
TEST(intrusive_ptr, reset_unless_last_keeps_the_last_reference)
{
    ledger book;
    tracked_ptr owner(new tracked(&book));
    tracked_ptr queued = owner;
    EXPECT_TRUE(queued.reset_unless_last());
    EXPECT_FALSE(queued);
    EXPECT_EQ(owner->ref_count(), 1);
    EXPECT_FALSE(owner.reset_unless_last()) << "the last reference stays";
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->ref_count(), 1);
    EXPECT_EQ(book.destroyed.load(), 0);
    tracked_ptr empty;
    EXPECT_FALSE(empty.reset_unless_last());
    owner.reset();
    EXPECT_EQ(book.destroyed.load(), 1);
}

// The new object must be counted before the old one goes: here the old one
// is what keeps the new one alive.
TEST(intrusive_ptr, assigning_an_object_owned_by_the_previous_one_is_safe)
{
    struct node : gtl::intrusive_base {
        gtl::intrusive_ptr<node> next;
    };
    gtl::intrusive_ptr<node> head(new node);
    head->next = new node;
    head->next->next = new node;
    head = head->next;
    EXPECT_EQ(head->ref_count(), 1);
    head = head->next;
    EXPECT_EQ(head->ref_count(), 1);
    EXPECT_FALSE(head->next);
}

TEST(intrusive_ptr, deletes_through_the_dynamic_class_and_converts_to_bases)
{
    ledger book;
    int derived_destroyed = 0;
    gtl::intrusive_ptr<derived_tracked> d(new derived_tracked(&book, &derived_destroyed));
    tracked_ptr base = d;
    EXPECT_EQ(base->ref_count(), 2);
    EXPECT_TRUE(base == d.get());
    d.reset();
    base.reset();
    EXPECT_EQ(derived_destroyed, 1);
    EXPECT_EQ(book.destroyed.load(), 1);
}

TEST(intrusive_ptr, two_phase_objects_are_taken_down_before_deletion)
{
    static std::vector<int> steps;
    struct constructable : gtl::intrusive_base {
        void _destruct() { steps.push_back(1); }
        ~constructable() { steps.push_back(2); }
    };
    steps.clear();
    gtl::intrusive_ptr<constructable> p(new constructable);
    p.reset();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

// The interleaving: thread A's decrement takes the count from 1 to 0 (a fresh
// object stands for that state), thread B takes a new reference from a handle
// it can still see, then A reaches dec_cold.
TEST(intrusive_ptr, dec_cold_spares_an_object_that_was_referenced_again)
{
    ledger book;
    auto* object = new tracked(&book);
    safe::inc(object);
    EXPECT_EQ(safe::dec_cold(object), 0);
    EXPECT_EQ(book.destroyed.load(), 0);
    EXPECT_EQ(object->ref_count(), 1);
    safe::dec(object);
    EXPECT_EQ(book.destroyed.load(), 1);

    auto* unreferenced = new tracked(&book);
    EXPECT_EQ(safe::dec_cold(unreferenced), 1);
    EXPECT_EQ(book.destroyed.load(), 2);
}

// A base with its own death step, as a render model handed to the renderer.
struct handed_over_base : gtl::intrusive_base {
    template <class T>
    static void _release(T* object)
    {
        received.push_back(object);
    }
    static inline std::vector<void*> received;
};

TEST(intrusive_ptr, a_base_chooses_its_own_death_step)
{
    struct model : handed_over_base {};
    handed_over_base::received.clear();
    model* raw = new model;
    {
        gtl::intrusive_ptr<model, handed_over_base> a(raw);
        gtl::intrusive_ptr<model, handed_over_base> b = a;
    }
    ASSERT_EQ(handed_over_base::received.size(), 1u);
    EXPECT_EQ(handed_over_base::received[0], raw);
    EXPECT_EQ(raw->ref_count(), gtl::dying_mark);
    delete raw;
}

// Pooled objects with the plain count go back to their pool on the last release.
struct pooled final : gtl::intrusive_base_pool {
    void destroy_me() override;
    static inline int returned = 0;
    static inline s32 count_when_returned = 0;
};

segregated_storage<pooled, 4> pooled_storage;

void pooled::destroy_me()
{
    ++returned;
    count_when_returned = ref_count();
    pooled_storage.destroy(this);
}
using pooled_ptr = gtl::intrusive_ptr<pooled, gtl::intrusive_base_pool, gtl::getter,
                                      gtl::thread_unsafe_inc_dec<gtl::intrusive_base_pool>>;

TEST(intrusive_ptr, plain_counted_objects_return_to_their_pool)
{
    pooled::returned = 0;
    pooled* first = pooled_storage.create();
    {
        pooled_ptr a(first);
        pooled_ptr b = a;
        EXPECT_EQ(a->ref_count(), 2);
        a.reset();
        EXPECT_EQ(pooled::returned, 0);
    }
    EXPECT_EQ(pooled::returned, 1);
    EXPECT_EQ(pooled::count_when_returned, gtl::dying_mark);
    pooled_ptr again(pooled_storage.create());
    EXPECT_EQ(again.get(), first);
}

// A layer that holds another's object only by a weak pointer asks whether
// it still lives without seeing the object's class.
struct never_defined;
static_assert(requires(const gtl::weak_ptr<never_defined>& weak) { weak.expired(); });

TEST(weak_ptr, survives_the_object_and_reads_null_after_its_death)
{
    ledger book;
    tracked_ptr strong(new tracked(&book));
    tracked_weak weak(strong);
    tracked_weak copy = weak;
    EXPECT_EQ(weak.get(), strong.get());
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(tracked_weak().expired());
    EXPECT_TRUE(weak == copy);
    // The object holds one count on its part, each weak pointer another.
    EXPECT_EQ(weak.shared_part()->count.load(), 3);

    strong.reset();
    EXPECT_EQ(book.destroyed.load(), 1);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weak.has_part());
    EXPECT_EQ(weak.shared_part()->count.load(), 2);

    // Once the last holder lets go the part is back in the pool, first in line.
    gtl::intrusive_base::shared_part_mt* part = weak.shared_part();
    weak.reset();
    copy = nullptr;
    tracked_ptr next(new tracked(&book));
    tracked_weak fresh(next);
    EXPECT_EQ(fresh.shared_part(), part);
    EXPECT_EQ(fresh.get(), next.get());
}

// Assigning a weak pointer the part it already holds (itself, a copy, the
// object, before and after its death) leaves the part's count as it was.
TEST(weak_ptr, assigning_its_own_part_keeps_the_count)
{
    ledger book;
    tracked_ptr strong(new tracked(&book));
    tracked_weak weak(strong);
    const tracked_weak copy = weak;
    gtl::intrusive_base::shared_part_mt* part = weak.shared_part();
    ASSERT_EQ(part->count.load(), 3);
    tracked_weak& same = weak;
    weak = same;
    weak = copy;
    weak = strong.get();
    EXPECT_EQ(weak.shared_part(), part);
    EXPECT_EQ(part->count.load(), 3);

    strong.reset();
    weak = copy;
    EXPECT_EQ(part->count.load(), 2) << "the dead object's part, still held twice";
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(weak_ptr, dying_part_carries_the_mark_until_reused)
{
    ledger book;
    gtl::intrusive_base::shared_part_mt* part;
    {
        tracked_ptr strong(new tracked(&book));
        tracked_weak weak(strong);
        part = weak.shared_part();
        strong.reset();
    }
    // The freed part's first word is now a free-list link; its count stays
    // marked so that a stray release can never reach zero again.
    EXPECT_EQ(part->count.load(), gtl::dying_mark);
}

// Reads its own weak pointer while it is destroyed, as a job holding only a
// weak pointer might at that moment.
struct locked_while_dying : tracked {
    locked_while_dying(ledger* book, tracked_weak* self, bool* seen, bool* locked)
        : tracked(book), self(self), seen(seen), locked(locked)
    {
    }
    ~locked_while_dying() override
    {
        *seen = self->get() != nullptr;
        *locked = bool(self->lock());
    }
    tracked_weak* self;
    bool* seen;
    bool* locked;
};

TEST(weak_ptr, lock_counts_a_live_object_and_refuses_one_at_zero_or_dying)
{
    ledger book;
    tracked_ptr strong(new tracked(&book));
    tracked_weak weak(strong);
    {
        const tracked_ptr locked = weak.lock();
        EXPECT_EQ(locked.get(), strong.get());
        EXPECT_EQ(strong->ref_count(), 2);
    }
    EXPECT_EQ(strong->ref_count(), 1);

    tracked* unreferenced = new tracked(&book);
    tracked_weak at_zero(unreferenced);
    EXPECT_FALSE(at_zero.lock()) << "its last holder may be letting go";
    EXPECT_EQ(unreferenced->ref_count(), 0);
    at_zero.reset();
    delete unreferenced;

    bool seen = false, locked = true;
    tracked_weak self;
    tracked_ptr dying(new locked_while_dying(&book, &self, &seen, &locked));
    self = dying.get();
    dying.reset();
    EXPECT_TRUE(seen) << "the part still names the object while it is destroyed";
    EXPECT_FALSE(locked) << "a dying count is not raised again";
    EXPECT_EQ(book.destroyed.load(), 2);
    EXPECT_FALSE(self.lock());
}

TEST(weak_ptr, reassignment_moves_between_parts)
{
    ledger book;
    tracked_ptr a(new tracked(&book));
    tracked_ptr b(new tracked(&book));
    tracked_weak w(a.get());
    tracked_weak wb(b);
    EXPECT_EQ(w.shared_part()->count.load(), 2);
    w = b.get();
    EXPECT_EQ(w.get(), b.get());
    EXPECT_TRUE(w == wb);
    EXPECT_EQ(wb.shared_part()->count.load(), 3);
    auto& same = w; // an alias: the compiler warns of a plain self-assignment
    w = same;
    w = std::move(same);
    EXPECT_EQ(wb.shared_part()->count.load(), 3);
    tracked_weak moved(std::move(w));
    EXPECT_FALSE(w.has_part());
    EXPECT_EQ(wb.shared_part()->count.load(), 3);
    moved = nullptr;
    EXPECT_EQ(wb.shared_part()->count.load(), 2);

    tracked_weak empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_TRUE(empty == tracked_weak(static_cast<tracked*>(nullptr)));
}

TEST(weak_ptr, derived_and_base_pointers_share_one_part)
{
    ledger book;
    int derived_destroyed = 0;
    gtl::intrusive_ptr<derived_tracked> d(new derived_tracked(&book, &derived_destroyed));
    gtl::weak_ptr<derived_tracked> wd(d);
    tracked_weak wb = wd;
    EXPECT_EQ(wb.shared_part(), wd.shared_part());
    EXPECT_EQ(wb.get(), d.get());
    d.reset();
    EXPECT_EQ(wd.get(), nullptr);
    EXPECT_EQ(wb.get(), nullptr);
}

// A thread that holds an object's lock word, as the object's own release
// does, can still make the object's shared part.
TEST(weak_ptr, the_lock_word_is_reentrant_for_its_owner)
{
    ledger book;
    tracked_ptr strong(new tracked(&book));
    {
        gtl::intrusive_base::owner_lock outer(*strong);
        gtl::intrusive_base::owner_lock inner(*strong);
        tracked_weak weak(strong);
        EXPECT_EQ(weak.get(), strong.get());
    }
    // Both guards are gone, so another thread can take the word.
    tracked_weak from_other_thread;
    std::thread([&] { from_other_thread = strong.get(); }).join();
    EXPECT_EQ(from_other_thread.get(), strong.get());
}

TEST(weak_ptr, threads_racing_for_the_first_part_all_get_the_same_one)
{
    constexpr int threads = 4;
    for (int round = 0; round < 50; ++round) {
        ledger book;
        tracked_ptr strong(new tracked(&book));
        std::vector<tracked_weak> seen(threads);
        std::barrier start(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                seen[t] = strong.get();
            });
        for (auto& w : workers)
            w.join();
        for (const auto& w : seen)
            ASSERT_EQ(w.shared_part(), seen[0].shared_part());
        EXPECT_EQ(seen[0].shared_part()->count.load(), threads + 1);
    }
}

// Threads copy and release strong and weak pointers to one object; at the
// end exactly the original reference remains and the object dies once.
TEST(intrusive_ptr_stress, concurrent_copies_and_releases_balance)
{
    ledger book;
    tracked_ptr shared(new tracked(&book));
    tracked_weak shared_weak(shared);
    constexpr int threads = 4;
    constexpr int iterations = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < iterations; ++i) {
                tracked_ptr copy = shared;
                tracked_weak weak = shared_weak;
                tracked_weak other(copy);
                EXPECT_EQ(other.get(), copy.get());
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(shared->ref_count(), 1);
    EXPECT_EQ(shared_weak.shared_part()->count.load(), 2);
    shared.reset();
    EXPECT_EQ(book.destroyed.load(), 1);
    EXPECT_EQ(shared_weak.get(), nullptr);
}

// Each round two threads drop the last two references at once while a third
// drops a weak pointer: the object dies exactly once and its part is freed
// exactly once (a double free would trip the pool's reuse or the sanitizer).
TEST(intrusive_ptr_stress, racing_last_releases_destroy_exactly_once)
{
    constexpr int rounds = 2000;
    ledger book;
    std::vector<tracked_ptr> first(rounds), second(rounds);
    std::vector<tracked_weak> weak(rounds);
    for (int r = 0; r < rounds; ++r) {
        first[r] = new tracked(&book);
        second[r] = first[r];
        weak[r] = first[r].get();
    }
    std::thread a([&] {
        for (auto& p : first)
            p.reset();
    });
    std::thread b([&] {
        for (auto& p : second)
            p.reset();
    });
    std::thread c([&] {
        for (auto& w : weak)
            w.reset();
    });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(book.destroyed.load(), rounds);
    EXPECT_EQ(book.count_at_death.load(), gtl::dying_mark);
}

} // namespace
