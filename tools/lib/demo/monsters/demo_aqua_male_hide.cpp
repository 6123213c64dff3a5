/*
 * Drives one small aqua male through repeated water crits and hides and then to its death, all by
 * forced bullet hits in the player's name. The yard is loaded first if it is not running. The body
 * is looked up once and kept as a plain reference beside a weak pointer; a frame may remove the
 * body, so the weak pointer has to be tested after frames have run and before the reference is
 * used again.
 */
#include "demo/monsters/demo_aqua_male_hide.h"

#include <cstdio>

#include "demo/demo_frames.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "demo/monsters/demo_aqua_males.h"
#include "level/level_writer.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// A level that has only just started does not count: it must be running and past its 30th frame.
bool in_yard_now()
{
    return g_level && g_level->name() == demo_yard_level_name && engine.state() == cengine::state_running &&
           g_level->frames > 30;
}

aqua_male_small* yard_small_male()
{
    uobject* found = g_entities ? g_entities->e_find(demo_aqua_male_small_id).get() : nullptr;
    return found ? found->dcast_aqua_male_small() : nullptr;
}

void shoot(aqua_male_small& body, float power)
{
    hit_info h;
    h.initiator = gtl::weak_ptr<uobject>(g_level->player());
    h.power = power;
    h.type = hit_info::type_bullet;
    h.flags = hit_info::forced;
    (void)body.hit(h);
}

// Read from the engine's timer queue: the body hides as long as its hide callback still has a due
// time there.
bool hiding(aqua_male_small& body)
{
    u_vector<u32> due;
    engine.timing().queue().gettime(body.hide_timer_cb(), due);
    return !due.empty();
}

// One water crit and its end; true when the body hid after it and its
// hide ran out within `frame_limit` frames.
bool crit_and_hide(void (*frame)(), aqua_male_small& body, const gtl::weak_ptr<uobject>& alive, int frame_limit)
{
    aqua_male_small_brain_unit* brain = body.aqua_male_brain();
    if (!brain || !brain->water())
        return false;
    // A shot a few frames apart until one brings the crit on: the damage
    // preset lets a new crit come only so long after the last.
    brain->preconds.reset(ai::precond_heavy_damage);
    // Each shot has a hundredth of the health as its power, 0.1 for 10, so many can land before
    // the body dies. The limit is tested between shots only, so a limit of 25 ends after 30
    // frames.
    int frames = 0;
    while (alive.get() && body.is_alive() && !brain->preconds.test(ai::precond_heavy_damage) && frames < frame_limit) {
        shoot(body, demo_aqua_male_health / 100);
        for (int i = 0; i < 10; ++i, ++frames)
            frame();
    }
    if (!alive.get() || !brain->preconds.test(ai::precond_heavy_damage))
        return false;
    body.on_signal(str_shared("water_crit_finished"));
    if (!hiding(body))
        return false;
    // The wait also ends when the body is removed, as hiding() must not touch it then; the last
    // test keeps such an end from counting as a hide.
    return demo_frames_until([&] { return !alive.get() || !hiding(body); }, frame_limit) && alive.get();
}

// Twenty shots of 10 / 4 = 2.5 add up to a power of 50 against a health of 10. A body that is gone
// before it was seen dead does not count as killed.
bool kill(void (*frame)(), aqua_male_small& body, const gtl::weak_ptr<uobject>& alive)
{
    for (int shot = 0; shot < 20 && alive.get() && body.is_alive(); ++shot) {
        shoot(body, demo_aqua_male_health / 4);
        for (int i = 0; i < 5; ++i)
            frame();
    }
    return alive.get() && !body.is_alive();
}

} // namespace

demo_aqua_male_hides hide_demo_aqua_male(void (*frame)(), u32 hides_wanted, int frame_limit)
{
    demo_aqua_male_hides result;
    if (!in_yard_now()) {
        console()->execute("change_map %s", demo_yard_level_name);
        if (!demo_frames_until(in_yard_now, 20000)) {
            result.missing = std::string("level '") + demo_yard_level_name + "'";
            return result;
        }
    }
    aqua_male_small* body = yard_small_male();
    if (!body || !body->aqua_male_brain()) {
        result.missing = std::string("small aqua male '") + demo_aqua_male_small_name + "'";
        return result;
    }
    const gtl::weak_ptr<uobject> alive(body);
    // The first round that fails ends the hides; the kill below is still tried as long as the body
    // is there.
    while (result.hides < hides_wanted && crit_and_hide(frame, *body, alive, frame_limit))
        ++result.hides;
    if (alive.get())
        result.killed = kill(frame, *body, alive);
    return result;
}

// The number of hides is printed but not judged; the return value tells only of the kill.
bool print_demo_aqua_male_hides(const demo_aqua_male_hides& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", result.missing.c_str());
        return false;
    }
    std::printf("demo_combat: the small aqua male hid %u times and %s\n", result.hides,
                result.killed ? "was killed" : "lived");
    return result.killed;
}

} // namespace vfx
