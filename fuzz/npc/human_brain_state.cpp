// Arbitrary bytes as a human NPC's brain records (the archive's own options
// byte first, so both the plain and the tagged form are met): its level
// data (the settings with their sections), then its saved state, then the
// saved state's two checked tails once more (the cover-invalid pairs and
// the forced cover), then a human squad brain's saved state, read into the
// brain of a fixture human and a fixture squad. Whatever
// loads, the bounds the settings mend hold, the wounded state is one of
// its seven, the melee records stay one per attack of the class (two
// here), the step motor's nesting count stays within its bounds, a squad's
// threat position is finite when it holds one, and what loaded saves again
// and reads back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"

namespace human_brain_state_fuzz {

using body_type = uobject_t<net_human, 0, 25>;

// A class record with two melee attacks, so that the saved state's melee
// records are read into records of the class.
const ai_brain_unit_static_params& two_attacks()
{
    static const ai_brain_unit_static_params record = [] {
        ai_brain_unit_static_params r;
        for (const char* key : {"punch", "kick"}) {
            ai_brain_unit_static_params::melee_attack a;
            a.key = str_shared(key);
            (void)r.melee_attacks.push_back(a);
        }
        return r;
    }();
    return record;
}

struct fixture {
    fixture()
    {
        for (body_type* each : {body.get(), again.get()}) {
            each->health = 100;
            each->_construct();
            ai_brain_unit& brain = *each->base_brains()->is_ai_brains();
            brain.params = &two_attacks();
            brain.on_load_static_data();
        }
    }
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> again{new body_type};
    gtl::intrusive_ptr<human_group_brain_unit> squad = made_squad();
    gtl::intrusive_ptr<human_group_brain_unit> squad_again = made_squad();

    static gtl::intrusive_ptr<human_group_brain_unit> made_squad()
    {
        gtl::intrusive_ptr<human_group_brain_unit> made(new human_group_brain_unit(str_shared("fuzz_squad_record")));
        made->construct();
        return made;
    }
};

fixture& npc()
{
    static fixture* made = new fixture;
    return *made;
}

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The squad's record after the brain's: its threat position holds, or is
// none, and saves again the same.
void read_squad(u_archive& in)
{
    human_group_brain_unit& squad = *npc().squad;
    squad.load_active(in, 0);
    check(!squad.threat_valid || finite(squad.threat_pos));
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) { squad.save_active(out); });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr again = create_u_archive_stream(reader);
    check(again != nullptr);
    human_group_brain_unit& back = *npc().squad_again;
    back.load_active(*again, 0);
    check(back.threat_valid == squad.threat_valid);
    check(!back.threat_valid || (back.threat_pos.x == squad.threat_pos.x && back.threat_pos.y == squad.threat_pos.y &&
                                 back.threat_pos.z == squad.threat_pos.z));
}

} // namespace human_brain_state_fuzz

FUZZ_TARGET(human_brain_state)(const uint8_t* data, size_t size)
{
    using namespace human_brain_state_fuzz;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    human_brain_unit& brain = *npc().body->base_brains()->is_human_brains();
    brain.load_dynamic(*input.archive, 0);
    brain.load_active(*input.archive, 0);
    brain.load_cover_invalids(*input.archive);
    brain.load_force_cover(*input.archive);
    read_squad(*input.archive);
    check(brain.timeout_min >= 1 && brain.timeout_max >= brain.timeout_min + 1);
    check(brain.timeout_min_see >= 1 && brain.timeout_max_see >= brain.timeout_min_see + 1);
    check(brain.fire_enemy_min >= 0.001f && brain.fire_enemy_max >= brain.fire_enemy_min + 0.0009f);
    check(brain.wounded_value <= human_brain_unit::last_wounded_state);
    check(brain.melee_attacks.size() == two_attacks().melee_attacks.size());
    check(brain.find_set_lock_state == human_brain_unit::search_idle ||
          brain.find_set_lock_state == human_brain_unit::search_done);
    check(brain.step_based_motor >= 0 && brain.step_based_motor <= human_brain_unit::max_step_based_nesting);
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) {
        brain.save_dynamic(out);
        brain.save_active(out);
    });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr again = create_u_archive_stream(reader);
    check(again != nullptr);
    human_brain_unit& back = *npc().again->base_brains()->is_human_brains();
    back.load_dynamic(*again, 0);
    back.load_active(*again, 0);
    check(back.timeout_min == brain.timeout_min && back.timeout_max == brain.timeout_max &&
          back.combat_type == brain.combat_type && back.common_flags == brain.common_flags &&
          back.wounded_value == brain.wounded_value && back.min_queue_size == brain.min_queue_size &&
          back.step_based_motor == brain.step_based_motor &&
          back.cover_invalid_triggers.size() == brain.cover_invalid_triggers.size());
    for (u32 i = 0; i < brain.melee_attacks.size(); ++i)
        check(back.melee_attacks[i].flags.load() == brain.melee_attacks[i].flags.load() &&
              back.melee_attacks[i].result_set == brain.melee_attacks[i].result_set);
    return 0;
}
