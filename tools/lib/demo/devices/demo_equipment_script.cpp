/*
 * Checks that the player's equipment fires each of its script triggers as expected, by listening
 * to the log. A log callback notes which of five known lines appear and how often, while the
 * scenario drives the night vision, the charger and then the gas mask, running frames until the
 * expected line or trigger list turns up. Hearing must be switched on first, and the counts can be
 * restarted midway without losing the order heard so far. Each end of the scenario removes the
 * callback and copies the shared notes into the result, which the print function then judges.
 */
#include "demo/devices/demo_equipment_script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/device_actions.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "level/demo/demo_equipment_triggers.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// The position here is the index used in s_counts, in count_of and in the result's counts: 2 is
// night vision, 3 the charger, 4 the filters. Reordering means changing those numbers too.
const char* const heard_lines[5] = {demo_gasmask_begin_line, demo_gasmask_on_line, demo_nightvision_line,
                                    demo_charger_line, demo_filters_line};

// Guards both the order and the counts below.
std::mutex s_lock;
// Each line once, at its first hearing; a restart of the counts leaves it alone.
std::vector<std::string> s_order;
int s_counts[5] = {};

void hear_line(const char* line)
{
    // No line is a part of another.
    for (u32 i = 0; i < 5; ++i) {
        if (!std::strstr(line, heard_lines[i]))
            continue;
        std::lock_guard<std::mutex> guard(s_lock);
        // Compares text, so a repeated line raises only its count.
        if (std::find(s_order.begin(), s_order.end(), heard_lines[i]) == s_order.end())
            s_order.push_back(heard_lines[i]);
        ++s_counts[i];
    }
}

int count_of(u32 line)
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_counts[line];
}

// The mask on (or off) by the inventory's own action, as G's press sends
// it, asked again only while the inventory lets it go.
bool wear(gasmask& mask, inventory& items, bool on, void (*frame)(), int limit)
{
    int idle = 0;
    for (int i = 0; i < limit; ++i) {
        if (on ? mask.activated_state() : mask.deactivated())
            return true;
        // The counter moves only in frames where the inventory is free, so the action is sent in
        // the first free frame and again after 60 more free ones (0, 60, 120). The same action
        // puts the mask on and takes it off, hence the state check before each request.
        if (!items.busy(1, 0) && idle++ % 60 == 0)
            (void)items.action(device_actions::gasmask, 1);
        frame();
    }
    return false;
}

bool run_until(void (*frame)(), int limit, bool (*done)(cplayer&), cplayer& hero)
{
    for (int i = 0; i < limit; ++i) {
        if (done(hero))
            return true;
        frame();
    }
    // One more look, so that a state reached by the very last frame still counts.
    return done(hero);
}

// Stops hearing and hands the lines heard over.
demo_equipment_result& finish(demo_equipment_result& result)
{
    // The callback goes before the lock is taken, since hear_line takes that same lock when the
    // log calls it. Another run needs hearing switched on again.
    log_rem_callback(hear_line);
    std::lock_guard<std::mutex> guard(s_lock);
    result.order = s_order;
    result.counts.assign(s_counts, s_counts + 5);
    return result;
}

} // namespace

void demo_hear_equipment_lines() { log_add_callback(hear_line); }

void demo_count_equipment_lines_from_now()
{
    std::lock_guard<std::mutex> guard(s_lock);
    // Only the counts restart, so lines heard earlier still stand in the order while the counts
    // cover what follows.
    std::fill(std::begin(s_counts), std::end(s_counts), 0);
}

demo_equipment_result demo_charge_and_count_down(void (*frame)(), int frame_limit)
{
    demo_equipment_result result;
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* hero = body ? body->dcast_cplayer() : nullptr;
    // The player's inventory is made on first asking, as the game's own
    // steps ask for it.
    if (inventory_owner* owner = body ? body->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    inventory* items = hero ? hero->player_inventory() : nullptr;
    charger* crank = hero ? hero->charger_item() : nullptr;
    gasmask* mask = hero ? hero->gasmask_item() : nullptr;
    nightvision* vision = hero ? hero->nightvision_item() : nullptr;
    if (!hero || !items || !crank || !mask || !vision) {
        result.failed = "the loaded player has no inventory, charger, gas mask or night vision";
        return finish(result);
    }
    // Switched on before the save: the gas-mask and the two night-vision
    // triggers.
    const vs::player_trigger_lists& lists = hero->script_triggers;
    // Sizes are taken before any step below can change the lists; the charger's is read at the
    // end, because its trigger is switched on during the run.
    result.listed[0] = lists.gasmask.size();
    result.listed[1] = lists.nightvision.size();

    // The worn night vision applies its switched-on state as the inventory
    // does with a stored one; its report switches the charger trigger on.
    vision->realy_activate_silent();
    // Waits first for the report, then for the trigger it switches on; each wait has the full
    // frame limit.
    if (!run_until(frame, frame_limit, [](cplayer&) { return count_of(2) > 0; }, *hero) ||
        !run_until(frame, frame_limit, [](cplayer& h) { return h.script_triggers.charger.size() == 1; }, *hero)) {
        result.failed = "the night vision's report did not switch the charger trigger on";
        return finish(result);
    }
    // One value just under the border, then one just over it, with no frame between.
    crank->update_voltage(demo_charger_border - 0.1f);
    crank->update_voltage(demo_charger_border + 0.1f);
    if (!run_until(frame, frame_limit, [](cplayer& h) { return h.script_triggers.out_of_filters.size() == 1; },
                   *hero)) {
        // No return here, so the charger list is still recorded below.
        result.failed = "the filters trigger was not switched on";
    } else if (!wear(*mask, *items, true, frame, frame_limit)) {
        result.failed = "the mask was not worn";
    } else {
        // Starts 2.5 above the border, so that the running frames bring the time down to it.
        mask->current_time = float(demo_filters_border) + 2.5f;
        mask->vs_gasmask_ss(1, 0);
        if (!run_until(frame, frame_limit, [](cplayer&) { return count_of(4) > 0; }, *hero))
            result.failed = "the mask's time did not reach the border";
        (void)wear(*mask, *items, false, frame, frame_limit);
    }
    result.listed[2] = lists.charger.size();
    return finish(result);
}

bool print_demo_equipment(const demo_equipment_result& result)
{
    std::string heard;
    for (const std::string& line : result.order)
        heard += (heard.empty() ? "" : ", ") + line;
    if (!result.failed.empty()) {
        std::printf("demo_devices: the equipment triggers failed (%s); heard %s\n", result.failed.c_str(),
                    heard.empty() ? "nothing" : heard.c_str());
        return false;
    }
    // The two gas-mask lines have no count tested here; the order's size covers them below.
    const bool once = result.listed[0] == 1 && result.listed[1] == 2 && result.listed[2] == 1 &&
                      result.counts[2] == 1 && result.counts[3] == 1 && result.counts[4] == 1;
    std::printf("demo_devices: the scripts heard %s; the loaded triggers %s\n", heard.c_str(),
                once ? "listed once and told once" : "not listed once or told more than once");
    if (!once)
        std::printf("demo_devices: after the load %u gas-mask, %u night-vision, %u charger triggers listed; "
                    "%d night-vision, %d charger and %d filters lines\n",
                    result.listed[0], result.listed[1], result.listed[2], result.counts[2], result.counts[3],
                    result.counts[4]);
    // The order holds no duplicates, so a size of five means that all five lines were heard.
    return once && result.order.size() == 5;
}

} // namespace vfx
