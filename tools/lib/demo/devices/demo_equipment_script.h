#pragma once
// The demo logic graph's equipment triggers heard through the real engine
// (tools/lib/level/demo/demo_equipment_triggers.h):
//
// demo_hear_equipment_lines starts collecting their echoes in the order the
// log shows them, before the first device step (whose mask wear echoes the
// gas-mask lines and whose night vision, put on by the battery step,
// echoes its line). demo_count_equipment_lines_from_now counts the lines
// anew from before the save and load (the load puts the worn night vision
// on again, which may tell its line); after them, demo_charge_and_count_down
// finds the triggers switched on before the save
// (the gas mask's and the two night vision's, the level's own echo of N
// among them) listed once each with the loaded player, has the worn
// night vision apply its switched-on state as the inventory does with a
// stored one (the night-vision line; its trigger switches the charger
// trigger on), sets the charger's voltage to 0.4 and then 0.6 (its "> min"
// echo switches the filters trigger on), waits for the filters trigger to
// be listed, wears
// the mask with 32.5 s of filter spent at the normal speed until its whole
// seconds count onto 30 and the filters line comes, and takes the mask
// off. Its line (tools/demo_devices prints it, scripts/run.sh checks it):
// "demo_devices: the scripts heard demo: gasmask begin, demo: gasmask on,
// demo: nightvision 1, demo: charger above 0.5, demo: filters at 30; the
// loaded triggers listed once and told once".
//
// Tools code on the game thread of a running engine whose level has
// loaded; the log callback may run on the logging thread (its lines are
// kept under a lock).

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

void demo_hear_equipment_lines();
void demo_count_equipment_lines_from_now();

struct demo_equipment_result {
    std::string failed;
    // The five lines in the order of their first echo; each one's count.
    std::vector<std::string> order;
    std::vector<int> counts;
    // The gas-mask and night-vision lists' sizes after the load (1 and 2),
    // the charger's at the end.
    u32 listed[3] = {};
};
demo_equipment_result demo_charge_and_count_down(void (*frame)(), int frame_limit);
bool print_demo_equipment(const demo_equipment_result& result);

} // namespace vfx
