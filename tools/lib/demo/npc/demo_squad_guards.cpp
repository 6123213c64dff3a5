/*
 * Checks on a loaded level that two squad guards share what they learn: a sound given to the first
 * guard has to reach the second one's memory, and so does a hit, after which the second has to
 * notice the first one's body. Both steps look the guards up afresh, give the stimulus straight to
 * the first guard, then run engine frames until the second guard's state changes or a limit is
 * met. Each prints one result line and returns whether it passed. The body step kills the first
 * guard, so whatever needs both alive has to run before it.
 */
#include "demo/npc/demo_squad_guards.h"

#include <cstdio>
#include <string>

#include "ai/brain/base_brain_unit.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/object_manager.h"
#include "ai/squads/brain_group_storage.h"
#include "demo/demo_frames.h"
#include "level/demo/demo_squad.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// How long a squad's news may take: its fast step runs every 200 ms; the
// job it queues ends by the next frame.
constexpr u32 squad_step_ms = 200, frame_slack_ms = 100;
// Bounds a wait in frames, beside its limit in engine time, so that a clock that stands still
// cannot hold a step for ever.
constexpr int frame_limit = 400;

// What a step works on. The pointers are borrowed from the level, and a step uses them only while
// `missing` is empty.
struct squad_guards {
    base_npc* first = nullptr;
    base_npc* second = nullptr;
    base_brain_unit* first_brain = nullptr;
    base_brain_unit* second_brain = nullptr;
    brain_unit_group* squad = nullptr;
    uobject* player = nullptr;
    std::string missing;
};

base_npc* guard_named(const char* name)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return found ? found->dcast_base_npc() : nullptr;
}

// The guards, their brains and the squad they joined as the level loaded,
// each in its place: members 0 and 1, memory masks 1 and 2.
squad_guards find_guards()
{
    // Each lookup passes a null on to the next, so an absent level, guard or brain ends as a text
    // in `missing`.
    squad_guards g;
    g.player = g_level ? g_level->player() : nullptr;
    g.first = guard_named(demo_guard_a_name);
    g.second = guard_named(demo_guard_b_name);
    g.first_brain = g.first ? g.first->base_brains() : nullptr;
    g.second_brain = g.second ? g.second->base_brains() : nullptr;
    g.squad = g.first_brain ? g.first_brain->group_ptr() : nullptr;
    // True only for a non-null squad, which lets the member tests below dereference it. The
    // chain's order matters: pointers first, then the squad, then places and memories.
    const bool registered = g.squad && group_storage().brain(str_shared(demo_squad_name)) == g.squad;
    if (!g.player || !g.first_brain || !g.second_brain)
        g.missing = !g.player ? "no player" : "a guard or its brain is missing";
    else if (!registered || g.second_brain->group_ptr() != g.squad)
        g.missing = "the guards did not join demo_squad from their level data";
    else if (g.squad->members().index_of(g.first) != 0 || g.squad->members().index_of(g.second) != 1 ||
             g.first_brain->memory.mask() != 1 || g.second_brain->memory.mask() != 2)
        g.missing = "the guards are not the squad's members 1 and 2";
    else if (!g.first_brain->memory.complete() || !g.second_brain->memory.complete())
        g.missing = "a guard has no memory";
    return g;
}

_vec3<float> place_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

// Whether the memory knows `who` at `where` from a sound, or from a hit.
memory_space::memory_info threat_memory(base_brain_unit& brain, uobject* who, const _vec3<float>& where)
{
    // The query record is built here from the caller's position, so the answer concerns that place
    // and not wherever `who` has moved since.
    memory_space::object_data record;
    record.object = who;
    record.real_pos = where;
    return brain.memory.memory_manager::memory_threat(record, 1, 1);
}

bool hit_record_of(base_brain_unit& brain, uobject* who)
{
    memory_space::memory_info info;
    brain.memory.hit()->update_object(info, gtl::weak_ptr<uobject>(who), 1);
    return info.hit;
}

// Frames until `done` or `most_ms` of engine time; the time it took.
template <class Done>
u32 ms_until(Done done, u32 most_ms)
{
    const u32 start = memory_now();
    (void)demo_frames_until([&] { return done() || memory_now() - start > most_ms; }, frame_limit);
    return memory_now() - start;
}

// A bullet of the player's as its hit reaches a body without a collision
// form.
void player_bullet(base_npc& target, uobject& player, float power)
{
    // The player is the initiator because the hit records are looked up by him afterwards.
    hit_info h;
    h.initiator = uobject::object_ref(&player);
    h.type = hit_info::type_bullet;
    h.power = power;
    target.ph_hit(h);
}

} // namespace

bool demo_squad_hears_the_shot()
{
    squad_guards g = find_guards();
    if (!g.missing.empty()) {
        std::printf("demo_ai: demo_squad: %s\n", g.missing.c_str());
        return false;
    }
    const _vec3<float> at = place_of(*g.player);
    // Read before the sound is given: a guard that already knew would make the later result prove
    // nothing, so true here fails the step.
    const bool second_before = threat_memory(*g.second_brain, g.player, at).sound;
    // The player's shot, at the alert grade of a calm guard's hearing.
    constexpr u32 shot_type = 3, heard_ms = 2000;
    constexpr float shot_power = 0.7f;
    // The time passed lies 2000 ms ahead, beyond the 1000 ms wait below.
    g.first_brain->on_sound(g.player, nullptr, at, 0, memory_now() + heard_ms, shot_type, shot_power);
    // Read with no frame in between, so the first guard must know at once, by its own hearing.
    const bool first_knows = threat_memory(*g.first_brain, g.player, at).sound;
    bool both = false;
    // The lambda assigns `both` as well as returning it. The wait outlasts the allowed 300 ms (200
    // + 100), so news that comes late is still printed with its time.
    const u32 took = ms_until([&] { return both = threat_memory(*g.second_brain, g.player, at).sound; }, 1000);
    if (!first_knows || second_before || !both || took > squad_step_ms + frame_slack_ms) {
        std::printf("demo_ai: demo_squad did not share the shot (first %d, second before %d, after %d in %u ms)\n",
                    first_knows, second_before, both, took);
        return false;
    }
    std::printf("demo_ai: demo_squad heard the shot and both guards know where the player is\n");
    return true;
}

bool demo_squad_finds_the_body()
{
    squad_guards g = find_guards();
    if (!g.missing.empty()) {
        std::printf("demo_ai: demo_squad: %s\n", g.missing.c_str());
        return false;
    }
    // Kept as a reference because the waits below read the corpse fields again after the squad has
    // run.
    const squad_member& mate = g.squad->members().members[1];
    const bool mate_sees = ms_until([&] { return g.squad->visible(mate, g.first); }, 3000) <= 3000;
    const _vec3<float> from = place_of(*g.player);
    const bool mate_before = hit_record_of(*g.second_brain, g.player);
    // The weak hit comes before the deadly one, so that news of the hit is awaited apart from news
    // of the body.
    player_bullet(*g.first, *g.player, 0.1f);
    bool recorded = false;
    (void)ms_until([&] { return recorded = hit_record_of(*g.first_brain, g.player); }, 1000);
    // Asked only after the wait above, since a hit passes through a queue and needs frames to
    // arrive.
    const memory_space::memory_info felt = threat_memory(*g.first_brain, g.player, from);
    const int type = g.first_brain->memory.threat()->threat_type(felt);
    bool shared = false;
    (void)ms_until([&] { return shared = hit_record_of(*g.second_brain, g.player); }, 1000);

    // One more than the health left, so a guard at 50 is dealt 51.
    player_bullet(*g.first, *g.player, g.first->health + 1);
    (void)ms_until([&] { return !g.first->is_alive(); }, 1000);
    const bool died = !g.first->is_alive();
    // Exactly one: a body the squad had registered earlier would fail the step.
    const bool registered = g.squad->corpses().size() == 1;
    // Timed from the end of the wait for the death, not from the shot, so the dying does not count
    // against the 300 ms.
    const u32 took = ms_until([&] { return mate.corpse.get() == g.first; }, 3000);
    // The body must be the first guard's and the count exactly 1; a second piece of news about it
    // fails too.
    const bool found = mate.corpse.get() == g.first && mate.corpse_news == 1;
    if (!mate_sees || !felt.hit || type != 4 || !recorded || mate_before || !shared || !died || !registered ||
        !found || took > squad_step_ms + frame_slack_ms) {
        std::printf("demo_ai: the guard's hit: mate sees it %d, felt %d, threat type %d, recorded %d, mate before %d, "
                    "after %d; died %d, corpse registered %d, found %d after %u ms\n",
                    mate_sees, felt.hit, type, recorded, mate_before, shared, died, registered, found, took);
        return false;
    }
    std::printf("demo_ai: the guard felt the hit; its squad mate found the body\n");
    return true;
}

} // namespace vfx
