#pragma once
// A motor whose ground steps a test scripts, and a brain that gives its
// locomotion driver two of them. Each ground step takes the next scripted
// result (the last one repeats), spends `spend` seconds of the driver's
// frame time and may complete the path; the motor counts its steps and the
// slots the driver calls.
//
//   movement_test::motor_brain brain;             // test motors, or
//   movement_test::motor_brain brain(false);      // the brain's own
//   brain.construct(body.get(), nullptr);
//   brain.pri().results = {0, 0, 2};

#include <string>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"

namespace movement_test {

class test_motor final : public ai_motor {
public:
    using ai_motor::ai_motor;

    s32 move_ground_execute(ai_local_movement_goal& goal, int automove) override
    {
        (void)goal;
        last_automove = automove;
        const s32 r = results.empty() ? 0 : results[steps < results.size() ? steps : results.size() - 1];
        ++steps;
        driver().move_time_left -= spend;
        if (complete_after != 0 && steps >= complete_after)
            driver().path_manager.force_path_completed();
        return r;
    }
    void move_stop() override { ++stops; }
    void activate() override { ++activations; }
    void scared(int value) override { scared_value = value; }
    void force_path_completed() override { ++completions; }

    std::vector<s32> results;
    float spend = 0;
    u32 complete_after = 0;
    u32 steps = 0;
    int last_automove = -1;
    int stops = 0, activations = 0, completions = 0, scared_value = 0;
};

class motor_brain final : public base_brain_unit {
public:
    explicit motor_brain(bool test_motors = true, bool secondary = true)
        : m_test_motors(test_motors), m_secondary(secondary)
    {
    }
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override
    {
        if (!m_test_motors)
            return base_brain_unit::create_motors(body, brain, driver, pri, sec);
        pri = (new test_motor(brain, driver))->construct(body);
        sec = m_secondary ? (new test_motor(brain, driver))->construct(body) : nullptr;
    }
    void on_movement_failed(const char* reason) override { failures.emplace_back(reason); }
    void on_pathfind_failed() override { ++pathfind_failures; }
    void on_path_found() override { ++paths_found; }
    void on_path_completed() override { ++paths_completed; }
    alert_search* search_task() const override { return search; }
    void stop_turning() override
    {
        ++turning_stops;
        base_brain_unit::stop_turning();
    }
    test_motor& pri() { return *static_cast<test_motor*>(animation.pri_motor); }
    test_motor& sec() { return *static_cast<test_motor*>(animation.sec_motor); }

    std::vector<std::string> failures;
    int pathfind_failures = 0, paths_found = 0, paths_completed = 0;
    int turning_stops = 0;
    // The brain's search task, none unless a test gives one.
    alert_search* search = nullptr;

private:
    bool m_test_motors;
    bool m_secondary;
};

} // namespace movement_test
