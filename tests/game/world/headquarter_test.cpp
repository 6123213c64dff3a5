// The capture point's progress: class boosts, speeds kept within 0 to 10,
// the ends that tell the listeners, and listeners that leave while told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/headquarter.h"

namespace headquarter_cases {

class point_kind final : public headquarter {};

// Journals its calls; may remove another listener when told.
class listener final : public headquarter::listener {
public:
    listener(std::vector<std::string>& journal, const char* name) : m_journal(journal), m_name(name) {}
    void on_captured() override { told("captured"); }
    void on_lost() override { told("lost"); }

    headquarter* point = nullptr;
    // When this is set, the listener takes the other one off the list from within its own
    // callback, so point must be set as well.
    listener* removes = nullptr;

private:
    void told(const char* what)
    {
        m_journal.push_back(m_name + " " + what);
        if (removes)
            point->remove_listener(removes);
    }
    // Both listeners of a test write to one journal, so its order shows who was told first; it
    // must outlive them.
    std::vector<std::string>& m_journal;
    std::string m_name;
};

TEST(headquarter, speeds_follow_the_class_boosts_within_0_and_10)
{
    point_kind point;
    // The table has one entry, so class 0 has a boost of 4, while class 7 and no_class fall back
    // to default_boost.
    ASSERT_TRUE(point.class_boosts.push_back(4.0f));
    point.default_boost = 0.5f;
    struct step {
        const char* call;
        u32 class_id;
        float speed;
        bool forward;
    };
    // The steps share one point, each starting from the speed the last one left. Class 0 gives 4,
    // 8, then 12 held to 10; class 7 takes off the default 0.5, leaving 9.5. Slowing 0.5 by 4
    // stops at 0 without turning the point round, and speeding up again keeps the backward
    // direction.
    const step steps[] = {
        {"fwd", 0, 4.0f, true},         {"acc", 0, 8.0f, true},  {"acc", 0, 10.0f, true},
        {"decc", 7, 9.5f, true},        {"bwd", headquarter::no_class, 0.5f, false},
        {"decc", 0, 0.0f, false},       {"acc", 0, 4.0f, false}, {"pause", 0, 0.0f, false},
    };
    for (const step& each : steps) {
        SCOPED_TRACE(each.call);
        const std::string call = each.call;
        if (call == "fwd")
            point.vs_fwd(each.class_id);
        else if (call == "bwd")
            point.vs_bwd(each.class_id);
        else if (call == "acc")
            point.vs_acc(each.class_id);
        else if (call == "decc")
            point.vs_decc(each.class_id);
        else
            point.vs_pause();
        EXPECT_FLOAT_EQ(point.speed(), each.speed);
        EXPECT_EQ(point.forward(), each.forward);
    }
}

TEST(headquarter, the_ends_tell_each_listener_once_and_skip_one_that_left)
{
    std::vector<std::string> journal;
    point_kind point;
    listener first(journal, "first"), second(journal, "second");
    first.point = &point;
    first.removes = &second;
    ASSERT_TRUE(point.add_listener(&first));
    ASSERT_TRUE(point.add_listener(&first));
    ASSERT_TRUE(point.add_listener(&second));
    EXPECT_EQ(point.listener_count(), 2u) << "listed once";

    point.vs_fwd(headquarter::no_class);
    point.advance(5.0f);
    EXPECT_FLOAT_EQ(point.progress(), 0.5f);
    EXPECT_TRUE(journal.empty());
    // At the same rate 6 more would bring 0.5 to 1.1, so this step checks that progress is held at
    // exactly 1.
    point.advance(6.0f);
    EXPECT_EQ(point.progress(), 1.0f);
    EXPECT_EQ(point.speed(), 0.0f) << "stopped at the end";
    EXPECT_EQ(journal, std::vector<std::string>{"first captured"}) << "second left before its turn";
    // The speed is 0 by now, so more time neither moves the point nor tells the capture again.
    point.advance(1.0f);
    EXPECT_EQ(journal.size(), 1u);

    // The second listener has already left, so from here the first one only journals.
    first.removes = nullptr;
    point.vs_bwd(headquarter::no_class);
    point.advance(100.0f);
    EXPECT_EQ(point.progress(), 0.0f);
    EXPECT_EQ(journal.back(), "first lost");

    point.vs_captured();
    EXPECT_EQ(point.progress(), 1.0f);
    EXPECT_EQ(journal.size(), 2u) << "a scripted capture tells nobody";
}

} // namespace headquarter_cases
