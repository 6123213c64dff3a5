// The builders of the built-in scripts, one for each id: each builds its
// static script object (its id, its name from ai::script_tokens, its parts
// and precondition sets) and returns its address. Ids whose library
// builder is not written yet get a script with their id and name and no
// parts: the table holds all 250, and a task never keeps a script without
// parts as a valid current one.
#include <array>
#include <initializer_list>
#include <utility>

#include "ai/scripts/ai_script_manager.h"
#include "objects/base/npc_name_tables.h"

namespace {

using builder = const ai_script* (*)();

void set_all(ai::preconds& set, std::initializer_list<ai::precond> bits)
{
    for (ai::precond bit : bits)
        set.set(bit);
}

// Each builder's script object is built, with its id and interned name,
// under the static's one-time initialisation and destroyed at process exit.
const ai_script* gen_scr_idle_stand()
{
    static ai_script script(ai::scr_idle_stand);
    script.parts.add(ai::part_stop_moving, 0);
    script.parts.add(ai::part_target_action, actions()->idle);
    script.parts.add(ai::part_wait, 5000);
    script.parts.add(ai::part_wait_pvs, 0);
    set_all(script._interrupts,
            {ai::precond_smell, ai::precond_hear_threat, ai::precond_hear_combat, ai::precond_hear_bullet_impact,
             ai::precond_threat_appear, ai::precond_hear_player, ai::precond_enemy_appear, ai::precond_light_damage,
             ai::precond_heavy_damage, ai::precond_give_way, ai::precond_provoked, ai::precond_idle_interrupt,
             ai::precond_look_target_changed});
    return &script;
}

// The builder of a script whose library builder is still to come.
template <u32 Id>
const ai_script* gen_unbuilt()
{
    static const ai_script script(Id);
    return &script;
}

template <u32... Ids>
constexpr std::array<builder, sizeof...(Ids)> unbuilt_builders(std::integer_sequence<u32, Ids...>)
{
    return {&gen_unbuilt<Ids>...};
}

// The builder of each id; the written ones replace their placeholders.
constexpr std::array<builder, ai::script_count> builders = [] {
    std::array<builder, ai::script_count> table = unbuilt_builders(std::make_integer_sequence<u32, ai::script_count>());
    table[ai::scr_idle_stand] = &gen_scr_idle_stand;
    return table;
}();

} // namespace

namespace ai {

const ai_script* build_builtin_script(u32 id)
{
    return id > 0 && id < script_count ? builders[id]() : nullptr;
}

} // namespace ai
