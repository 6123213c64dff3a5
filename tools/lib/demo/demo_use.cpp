/*
 * Checks that a use trigger hears the use key go down and come up again. One half writes script
 * graph blocks that echo a text when the statue is used, hit, killed or low on health. The other
 * half runs in the engine: it stands the player before the statue, works the key and counts the
 * use echoes in the log. The halves meet only through the statue and the echo texts, so a text
 * changed in one must be changed in the other.
 */
#include "demo/demo_use.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/log/log.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "models/physics_writers.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"

namespace vfx {

namespace {

// The echoes of the statue's use trigger, as the log has them (any thread).
std::atomic<int> s_used{0}, s_ended{0};

// Neither text contains the other ("used" against "use ended"), so a line raises one counter at
// most and the order of the tests is free.
void count_use_lines(const char* line)
{
    if (std::strstr(line, "demo: use ended"))
        ++s_ended;
    else if (std::strstr(line, "demo: used"))
        ++s_used;
}

// Adds a new block on each call and returns its index for linking, so every event gets an echo of
// its own.
s16 echo(script_graph& graph, const char* text)
{
    return graph.add(console_action_block("actions/console echo", text));
}

// The use trigger's pins: "Begin", "End", "target".
void add_use_trigger(script_graph& graph)
{
    use_trigger_settings use;
    use.use_action = demo_use_action;
    const s16 trigger = graph.add(use_trigger_block(use));
    graph.link(trigger, 0, echo(graph, "demo: used"), 0);
    graph.link(trigger, 1, echo(graph, "demo: use ended"), 0);
    // The target is linked like an event, from the trigger's pin to the block that refers to the
    // statue.
    graph.link(trigger, 2, graph.add(entity_ref_block(demo_statue_id)), 0);
}

// Hit and die triggers: "Event", "target"; the threshold: "Event",
// "target", "step out".
void add_statue_triggers(script_graph& graph)
{
    // One reference block serves as the target of all three triggers below.
    const s16 statue = graph.add(entity_ref_block(demo_statue_id));
    hit_trigger_settings bullets;
    bullets.hit_type = 5;
    const s16 hit = graph.add(hit_trigger_block(bullets));
    graph.link(hit, 0, echo(graph, "demo: statue hit"), 0);
    graph.link(hit, 1, statue, 0);
    const s16 died = graph.add(die_trigger_block(true, false, false));
    graph.link(died, 0, echo(graph, "demo: statue died"), 0);
    graph.link(died, 1, statue, 0);
    const s16 low = graph.add(health_threshold_block(false, true, demo_statue_health_threshold, 0, false));
    graph.link(low, 0, echo(graph, "demo: statue health low"), 0);
    graph.link(low, 1, statue, 0);
    graph.link(low, 2, echo(graph, "demo: statue health step"), 0);
}

// On the statue's +x side; the height is fixed just above the floor and not taken from the statue.
constexpr float use_from[3] = {demo_statue_position[0] + 1.4f, 0.05f, demo_statue_position[2]};
constexpr int choice_frame_limit = 120, use_frames = 5;

// Updates the player before the engine frame, so the player's update is not left to the
// scheduler's own choice.
void step(cplayer& player, void (*frame)())
{
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    frame();
}

} // namespace

void add_demo_entity_event_triggers(script_graph& graph)
{
    add_use_trigger(graph);
    add_statue_triggers(graph);
}

demo_use_report use_demo_statue(cplayer& player, void (*frame)(), void (*press)(bool down))
{
    // Facing -x, looking down at the statue's middle.
    _matrix facing = m4f_identity;
    facing.i = {0, 0, 1, 0};
    // Forward is -x, which the head's yaw of minus a quarter turn below has to match.
    facing.k = {-1, 0, 0, 0};
    facing.c = {use_from[0], use_from[1], use_from[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(0.3f, -std::numbers::pi_v<float> / 2, 0);
    demo_use_report report;
    // A frame runs before each reading, so the choice is made from the new position and not left
    // over from the old one. After 120 frames without the statue, the report keeps whatever was
    // chosen last.
    for (int i = 0; i < choice_frame_limit && report.chosen != "demo_statue"; ++i) {
        step(player, frame);
        const uobject* chosen = player.nearest_item.get();
        report.chosen = chosen ? chosen->name().c_str() : "";
    }
    // Asks whatever object is chosen, even a wrong one, so that the printed line shows what the
    // player was offered instead.
    if (uobject* chosen = player.nearest_item.get()) {
        str_shared action, caption;
        chosen->use_action(&player, action, caption);
        report.action = action.c_str();
    }
    s_used = 0, s_ended = 0;
    log_add_callback(count_use_lines);
    // Held only until the trigger hears the use: a loaded machine's long
    // frames would otherwise carry the hold on to the use's end.
    press(true);
    for (int i = 0; i < use_frames && s_used.load() == 0; ++i)
        step(player, frame);
    // Taken while the key is still down: an end counted here came without a release and fails the
    // check.
    report.used = s_used.load(), report.ended = s_ended.load();
    press(false);
    // Runs all five frames without stopping early, which gives a repeated echo time to appear.
    for (int i = 0; i < use_frames; ++i)
        step(player, frame);
    log_rem_callback(count_use_lines);
    // The counters are not zeroed at the release, so these are totals since the press: one use and
    // one end in a good run.
    report.used_after_release = s_used.load(), report.ended_after_release = s_ended.load();
    return report;
}

bool print_demo_use(const demo_use_report& report)
{
    std::printf("demo_walk: use: the player's use chose '%s' offering '%s'\n",
                report.chosen.empty() ? "nothing" : report.chosen.c_str(), report.action.c_str());
    std::printf("demo_walk: use: pressed: 'demo: used' %d time(s), 'demo: use ended' %d time(s); released: %d, %d\n",
                report.used, report.ended, report.used_after_release, report.ended_after_release);
    // The counts must be 1 and 0 before the release and 1 and 1 after it.
    const bool used = report.chosen == "demo_statue" && report.action == demo_use_action && report.used == 1 &&
                      report.ended == 0 && report.used_after_release == 1 && report.ended_after_release == 1;
    if (used)
        std::printf("demo_walk: use: the statue's use trigger heard the use key's press and release\n");
    return used;
}

} // namespace vfx
