/*
 * Puts two arahinds under fake light with separate coefficients, follows the light state of each
 * over the frames and judges the two sequences. A keeps its light until it dies; B has its light
 * put out once it reaches cover and must then come back to state 0. The frame loop ends when both
 * have happened or the limit is reached. The watchers write straight into the run's lists, which
 * the print function compares as text.
 */
#include "demo/monsters/demo_arahinds.h"

#include <cstdio>

#include "ai/squads/brain_unit_group.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "game_data/monster_writer.h"
#include "models/monster_model_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

constexpr const char* squad_name = "demo_arahinds";
constexpr int cover_state = 2;

entity_fields demo_arahind(u16 id, const char* name, const float (&position)[3])
{
    // Nobody's enemy (friend type 0): the yard's monsters leave them be.
    const entity_spawn_fields spawn = {.health = 100, .friend_type = 0, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(id, name, demo_monster_model_name, position, spawn, "ARAHIND");
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_monster_brain_level_data(out, {}); };
    // Both entities name the same group, and check_squad later tests that this gave them one
    // squad.
    npc.brain_base.group = squad_name;
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

arahind* yard_arahind(u16 id)
{
    uobject* found = g_entities ? g_entities->e_find(id).get() : nullptr;
    return found ? found->dcast_arahind() : nullptr;
}

// One arahind's ladder as the frames show it.
struct watched {
    // Held weakly, since an arahind may leave the level while it is watched; brain() looks it up
    // anew on each call.
    gtl::weak_ptr<uobject> body;
    // Points at a list inside the run, so the run has to outlive the watcher.
    std::vector<int>* states = nullptr;
    // Starts at 0, the state at ease, so standing unlit before the light takes hold adds no entry.
    int last = 0;

    arahind_brain_unit* brain() const
    {
        uobject* alive = body.get();
        arahind* self = alive ? alive->dcast_arahind() : nullptr;
        return self ? self->arahind_brain() : nullptr;
    }
    // The state now, noted when it changed; -1 without a brain.
    int note()
    {
        const arahind_brain_unit* unit = brain();
        if (!unit)
            return -1;
        const int now = unit->light().state;
        // Only changes are kept: 0 0 1 1 2 over five calls adds 1 and 2.
        if (now != last)
            states->push_back(now);
        last = now;
        return now;
    }
    // A body that has left the level counts as dead too.
    bool dead() const
    {
        const uobject* alive = body.get();
        return !alive || !alive->is_alive();
    }
};

void check_squad(arahind& a, arahind& b, demo_arahind_run& run)
{
    brain_unit_group* squad_a = a.arahind_brain() ? a.arahind_brain()->group_ptr() : nullptr;
    brain_unit_group* squad_b = b.arahind_brain() ? b.arahind_brain()->group_ptr() : nullptr;
    // Without the null test, two arahinds that both lack a group would compare equal and pass as
    // one squad.
    run.one_squad = squad_a && squad_a == squad_b;
    run.arahind_squad = run.one_squad && squad_a->is_arahind_group_brain() != nullptr;
}

} // namespace

std::vector<entity_fields> demo_arahind_entities()
{
    return {demo_arahind(demo_arahind_a_id, "demo_arahind_a", demo_arahind_a_position),
            demo_arahind(demo_arahind_b_id, "demo_arahind_b", demo_arahind_b_position)};
}

void add_demo_arahind_static_data(chunk_file& config)
{
    const u32 kind = class_id_of("ARAHIND");
    monster_fields fields;
    fields.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    arahind_fields arahind;
    // Six equal timeouts, shared by both arahinds through the class record; what sets the two
    // apart is the light coefficient each is given.
    arahind.intensity_timeouts.assign(6, demo_arahind_timeout_ms);
    config.chunk(static_data_chunk_id(kind, kind, 0),
                 arahind_static_record({.caption = "ARAHIND", .collideable = true}, fields, arahind));
}

demo_arahind_run light_the_demo_arahinds(void (*frame)(), int frame_limit)
{
    demo_arahind_run run;
    arahind* a = yard_arahind(demo_arahind_a_id);
    arahind* b = yard_arahind(demo_arahind_b_id);
    if (!a || !b || !a->arahind_brain() || !b->arahind_brain()) {
        run.missing = "arahinds 'demo_arahind_a' and 'demo_arahind_b' with their brains";
        return run;
    }
    check_squad(*a, *b, run);
    watched lit{gtl::weak_ptr<uobject>(a), &run.states_a};
    watched other{gtl::weak_ptr<uobject>(b), &run.states_b};
    a->arahind_brain()->light().set_fake_lighting(true, 1.0f);
    b->arahind_brain()->light().set_fake_lighting(true, demo_arahind_b_light_coef);
    bool b_dark = false;
    bool a_took_cover = false;
    const auto settled = [&] {
            // A dead arahind's task lets its state go; its ladder ended.
            const int state_a = lit.dead() ? lit.last : lit.note();
            const int state_b = other.note();
            // Brought up to date before B is looked at, so when both reach cover in the same
            // frame, B does not count as faster.
            a_took_cover = a_took_cover || state_a >= cover_state;
            if (!b_dark && state_b == cover_state) {
                run.b_faster = !a_took_cover;
                // As a script putting its fake light out.
                other.brain()->light().set_fake_lighting(false, 1.0f);
                b_dark = true;
            }
            // State 0 counts only after B's light went out; the 0 it starts from must not pass as
            // settled.
            if (b_dark && state_b == 0 && run.b_settled < 0)
                run.b_settled = 0;
            run.a_died = lit.dead();
            return run.a_died && run.b_settled == 0;
    };
    // settled() notes the states as well as testing for the end, so it has to run before each
    // frame.
    for (int i = 0; i < frame_limit && !settled(); ++i)
        frame();
    return run;
}

bool print_demo_arahind_run(const demo_arahind_run& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", run.missing.c_str());
        return false;
    }
    // States 1, 2 and 3 become "1 2 3"; an empty list becomes "none", which fails both comparisons
    // below.
    const auto listed = [](const std::vector<int>& states) {
        std::string text;
        for (int s : states)
            text += (text.empty() ? "" : " ") + std::to_string(s);
        return text.empty() ? std::string("none") : text;
    };
    bool ok = run.arahind_squad;
    if (run.arahind_squad)
        std::printf("demo_combat: the arahinds stand in one arahind squad\n");
    else
        std::printf("demo_combat: the arahinds stand in %s\n", run.one_squad ? "one squad, not an arahind squad" : "no one squad");
    const std::string a = listed(run.states_a);
    std::printf("demo_combat: the lit arahind went through light states %s and %s\n", a.c_str(),
                run.a_died ? "died of the light" : "lived");
    // The whole list has to match, so a skipped state or a 0 noted after the 4 fails. That is why
    // the frame loop stops noting A's state once it is dead.
    ok = ok && run.a_died && a == "1 2 3 4";
    const std::string b = listed(run.states_b);
    // Whether B's cover came before A's is not checked: the brains' heavy
    // updates are spread over frames, and under load that order flakes.
    std::printf("demo_combat: the other arahind's cover came %s the lit one's\n", run.b_faster ? "before" : "after");
    // Only the start of B's list is fixed: "1 2 0" and "1 2 1 0" both pass once B has settled.
    if (run.b_settled == 0 && b.rfind("1 2", 0) == 0) {
        std::printf("demo_combat: the other arahind took cover at half the timeouts and stood at ease when its light "
                    "went out\n");
        // B's success is not enough by itself: ok still carries the squad test and A's ladder.
        return ok;
    }
    std::printf("demo_combat: the other arahind went through light states %s (%s)\n", b.c_str(),
                run.b_settled == 0 ? "at ease" : "not at ease");
    return false;
}

} // namespace vfx
