/*
 * Checks that a delegate binds free and member functions alike, calls them on the right object,
 * and compares by what it is bound to. A small class family supplies targets whose results differ,
 * so a wrong dispatch shows in the number.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "core/threading/fastdelegate.h"

namespace {

using fastdelegate::FastDelegate;
using fastdelegate::MakeDelegate;

struct speaker {
    virtual ~speaker() = default;
    virtual int speak(int x) { return x + 1; }
    int twice(int x) const { return 2 * x; }
    int offset = 0;
};

struct loud_speaker : speaker {
    int speak(int x) override { return x + 100 + offset; }
};

// A second base puts the speaker part away from the object's start.
struct padding {
    virtual ~padding() = default;
    long filler[3] = {};
};
struct mixed : padding, loud_speaker {};

int add_three(int x) { return x + 3; }
int add_four(int x) { return x + 4; }

using int_delegate = FastDelegate<int(int)>;

static_assert(sizeof(int_delegate) == 2 * sizeof(void*));
static_assert(std::is_trivially_copyable_v<int_delegate>);
// Binding a const member gives the same type as a free function of that signature: neither the
// class nor the constness appears in it.
static_assert(std::is_same_v<decltype(MakeDelegate<&speaker::twice>(static_cast<speaker*>(nullptr))), int_delegate>);
static_assert(std::is_same_v<fastdelegate::FastDelegate2<int, float>, FastDelegate<void(int, float)>>);
static_assert(std::is_same_v<fastdelegate::FastDelegate1<int, int>, int_delegate>);

TEST(fastdelegate, empty_delegates_are_equal_and_false)
{
    int_delegate a, b;
    // A null function pointer must count as no binding, so this equals a default-made delegate.
    int_delegate from_null(static_cast<int (*)(int)>(nullptr));
    EXPECT_TRUE(a.empty());
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(from_null.empty());
    EXPECT_TRUE(a == from_null);

    int_delegate bound(&add_three);
    EXPECT_FALSE(bound.empty());
    bound.clear();
    EXPECT_TRUE(bound == a);
}

TEST(fastdelegate, free_functions_ride_in_the_object_word)
{
    int_delegate three(&add_three), four(&add_four);
    EXPECT_EQ(three(1), 4);
    EXPECT_EQ(four(1), 5);
    EXPECT_TRUE(three == int_delegate(&add_three));
    EXPECT_FALSE(three == four);
}

TEST(fastdelegate, virtual_members_dispatch_on_the_dynamic_class)
{
    loud_speaker loud;
    loud.offset = 5;
    speaker plain;
    speaker* as_base = &loud;
    // 106 is 1 + 100 + the offset 5: the override ran on the real object although the pointer's
    // type is the base.
    EXPECT_EQ(MakeDelegate<&speaker::speak>(as_base)(1), 106);
    EXPECT_EQ(MakeDelegate<&speaker::speak>(&plain)(1), 2);

    // The speaker part of a class with another base first: the object word
    // must hold the adjusted address.
    mixed m;
    m.offset = 7;
    auto through_base = MakeDelegate<&speaker::speak>(static_cast<speaker*>(&m));
    // Here bind receives the derived address and has to convert it to the speaker part itself.
    // Both ways give 1 + 100 + 7 = 108.
    auto through_derived = int_delegate::bind<&speaker::speak>(&m);
    EXPECT_EQ(through_base(1), 108);
    EXPECT_EQ(through_derived(1), 108);
}

TEST(fastdelegate, equality_compares_object_and_function)
{
    speaker a, b;
    const speaker& ca = a;
    auto speak_a = MakeDelegate<&speaker::speak>(&a);
    auto copy = speak_a;
    EXPECT_TRUE(copy == speak_a);
    EXPECT_EQ(copy(2), 3);
    // The same function on another object differs, and so does another function on the same
    // object.
    EXPECT_FALSE(speak_a == MakeDelegate<&speaker::speak>(&b));
    EXPECT_FALSE(speak_a == MakeDelegate<&speaker::twice>(&a));
    EXPECT_EQ(MakeDelegate<&speaker::twice>(&ca)(4), 8);
}

TEST(fastdelegate, arguments_pass_by_reference_and_results_return)
{
    struct accumulator {
        void add(int& total, const int& amount) { total += amount + bonus; }
        int bonus = 1;
    } acc;
    // The delegate is two trivially copyable words and does not keep acc alive, so acc must
    // outlive it. Each call adds amount + 1 to the caller's total: 11, then 17.
    auto d = MakeDelegate<&accumulator::add>(&acc);
    static_assert(std::is_same_v<decltype(d), fastdelegate::FastDelegate2<int&, const int&>>);
    int total = 0;
    d(total, 10);
    d(total, 5);
    EXPECT_EQ(total, 17);
}

} // namespace
