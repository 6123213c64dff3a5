// Arbitrary bytes as an NPC body's level data or save state: the first
// byte picks the layer (bit 0 clear the level data, set the save state,
// read after a plain level data) and the body (bit 1 clear the simple NPC,
// set the harpy, a monster with the monster's move-mode byte and the
// harpy's flags, ice stamp and fall rate; bit 2 set the aqua female, with
// her water part, spit state and her brain's roles, point and timers; bit 3
// set the small aqua male, with the water part, its timers and its brain's
// medium, sprint and timers; bit 4 set the big aqua male, with its brain's
// attack count), the rest is the archive. The readers must stay inside the bytes, keep the
// death kind within 0-2, the graph parameters within their bound, the move
// mode within 0-2, the fall rate finite, the aqua female's climb, spit and
// role within their values and her spit point finite or unset, and save
// what they loaded.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "game/monsters/harpy/harpy.h"
#include "game/npc/simple.h"
#include "objects/spawning/uobject_t.h"

namespace {

using simple_body = uobject_t<simple, 0, 25>;
using harpy_body = uobject_t<harpy, 0, 25>;
using aqua_body = uobject_t<aqua_female, 0, 25>;
using small_male_body = uobject_t<aqua_male_small, 0, 25>;
using big_male_body = uobject_t<aqua_male_big, 0, 25>;

void check_kind(const simple&) {}

void check_kind(const harpy& body)
{
    check(body.vs_mmode <= monster::mmode_passive);
    check(std::isfinite(body.adjust_ground_dist));
}

void check_kind(const aqua_female& body)
{
    check(body.vs_mmode <= monster::mmode_passive);
    check(body.climb_mode <= aqua_monster_params::climb_into_water || body.climb_mode == aqua_monster_params::climb_none);
    check(body.sputum_state <= aqua_female::sputum_coast || body.sputum_state == aqua_female::sputum_none);
    check(std::isfinite(body.sputum_hit_was) && std::isfinite(body.climb_hit_was));
    const aqua_female_brain_unit* brain = body.aqua_female_brain();
    check(brain != nullptr);
    const u8 role = brain->my_state_value;
    check(role == aqua_female_brain_unit::role_hunter || role == aqua_female_brain_unit::role_struggle ||
          role == aqua_female_brain_unit::role_unset);
    const _vector& p = brain->last_sputum_hold_aloof;
    check((std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) ||
          (std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z)));
}

void check_kind(const aqua_male_small& body)
{
    check(body.vs_mmode <= monster::mmode_passive);
    check(body.climb_mode <= aqua_monster_params::climb_into_water || body.climb_mode == aqua_monster_params::climb_none);
    check(std::isfinite(body.climb_hit_was) && std::isfinite(body.head_health_delta));
    const aqua_male_small_brain_unit* brain = body.aqua_male_brain();
    check(brain != nullptr);
    check(brain->spec_sprint_state <= aqua_male_small_brain_unit::sprint_link);
    check(std::isfinite(brain->spec_sprint_cur_speed) && std::isfinite(brain->spec_sprint_target.w));
    // A head link to an entity that is not there is no head.
    check(body.has_head_entity() == (const_cast<u_link&>(body.head_link).object().get() != nullptr));
}

void check_kind(const aqua_male_big& body)
{
    check(body.vs_mmode <= monster::mmode_passive);
    const aqua_male_big_brain_unit* brain = body.big_brain();
    check(brain != nullptr);
    check(brain->usual_attack_cur <= (brain->usual_attack_max == 0 ? 1 : brain->usual_attack_max));
}

template <class Body>
void read_body(u_archive& in, bool active)
{
    gtl::intrusive_ptr<Body> body(new Body);
    body->health = 100;
    body->_construct();
    if (active)
        body->load_active(in, 30);
    else
        body->load_dynamic(in, 30);
    check(body->dying_from <= 2);
    check(body->graph_values().size() <= 255);
    check_kind(*body);
    check_saves([&](u_archive& out) {
        body->save_dynamic(out);
        body->save_active(out);
    });
    check(in.unread() >= 0 && in.unread() <= in.lane().size());
    body->unload_dynamic();
}

} // namespace

FUZZ_TARGET(npc_state)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    const bool active = (data[0] & 1) != 0;
    if (data[0] & 16)
        read_body<big_male_body>(*input.archive, active);
    else if (data[0] & 8)
        read_body<small_male_body>(*input.archive, active);
    else if (data[0] & 4)
        read_body<aqua_body>(*input.archive, active);
    else if (data[0] & 2)
        read_body<harpy_body>(*input.archive, active);
    else
        read_body<simple_body>(*input.archive, active);
    return 0;
}
