// A monster kind's class record (its options byte first, then the version)
// as the kind's manager hands it to monster::static_params, the lurker's,
// the watchman's, the ameba's, the harpy's, the arahind's, the ziruver female's and the
// aqua female's: a record read whole saves flat and loads back the same,
// the name lists keeping their counts (a count past the data reads no
// names), the ziruver female's action sections their bounds (a missing
// section reads as defaults, reversed bounds as they stand, a record cut
// short as far as it goes) and her slow-down, the aqua female's crit
// bones and spit positions their counts, the big aqua male's special
// attacks and the small one's crit bones theirs.
#include <cstdint>

#include "archive_input.h"
#include "core/archive/archive_types.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/monsters/ameba.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/plain_monsters.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/ziruver_female/ziruver_female.h"

namespace {

// `flat_version`: the version the flat copy names (a saved ameba names its
// cartridge's class by id, which the versions after 26 read).
template <class Record>
void check_kind_fields(const Record&, const Record&)
{
}

void check_kind_fields(const harpy::static_params& a, const harpy::static_params& b)
{
    check(a.cover_crit_time == b.cover_crit_time && a.cover_crit_cooldown == b.cover_crit_cooldown);
    check(a.ragdoll_in_water == b.ragdoll_in_water);
}

void check_kind_fields(const arahind::static_params& a, const arahind::static_params& b)
{
    check(a.weak_signal == b.weak_signal && a.lay_event == b.lay_event);
    for (u32 i = 0; i < arahind::light_states; ++i)
        check(a.intensity_timeouts[i] == b.intensity_timeouts[i]);
}

void check_kind_fields(const ziruver_female::static_params& a, const ziruver_female::static_params& b)
{
    for (u32 i = 0; i < ziruver_female::action_count; ++i) {
        check(a.actions[i].count_min == b.actions[i].count_min && a.actions[i].count_max == b.actions[i].count_max);
        check(a.actions[i].cooldown_min == b.actions[i].cooldown_min &&
              a.actions[i].cooldown_max == b.actions[i].cooldown_max);
    }
    check(a.attack_hit_type == b.attack_hit_type && a.slow_speed_time == b.slow_speed_time &&
          a.slow_speed_falloff == b.slow_speed_falloff && a.escape_cooldown == b.escape_cooldown);
}

void check_kind_fields(const aqua_female::static_params& a, const aqua_female::static_params& b)
{
    check(a.aqua.normal_crit_bones.size() == b.aqua.normal_crit_bones.size());
    check(a.surface_sputum_pos.size() == b.surface_sputum_pos.size());
    check(a.aqua.slow_speed_mov_type == b.aqua.slow_speed_mov_type && a.wait_in_hide_max == b.wait_in_hide_max);
}

void check_kind_fields(const aqua_male_big::static_params& a, const aqua_male_big::static_params& b)
{
    check(a.spec_attacks.size() == b.spec_attacks.size());
    check(a.spec_attack_interval_min == b.spec_attack_interval_min &&
          a.spec_attack_interval_max == b.spec_attack_interval_max);
}

void check_kind_fields(const aqua_male_small::static_params& a, const aqua_male_small::static_params& b)
{
    check(a.aqua.normal_crit_bones.size() == b.aqua.normal_crit_bones.size());
    check(a.hide_delta_cooldown == b.hide_delta_cooldown && a.spec_sprint_closed == b.spec_sprint_closed);
    check(a.normal_mouth_crit_bone == b.normal_mouth_crit_bone);
}

template <class Record>
void check_round_trip(const uint8_t* data, size_t size, u16 flat_version = 1)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    Record first;
    first.load(*input.archive, input.archive->r_u16(0, "version"));
    check(input.archive->unread() >= 0);
    // A record that ran out is not checked further: an empty input leaves
    // the body's part in a state that does not load back (the body's own
    // target, npc_params, stops on it too).
    if (input.archive->failed())
        return;

    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", flat_version);
        first.save(out);
    });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    Record second;
    second.load(*again.archive, again.archive->r_u16(0, "version"));
    check(!again.archive->failed());
    check(second.vulnerable_motions.size() == first.vulnerable_motions.size());
    check(second.vulnerable_bones.size() == first.vulnerable_bones.size());
    check(second.throw_weapon_locator == first.throw_weapon_locator);
    check(second.group_model_type == first.group_model_type);
    check(second.crit_cooldown == first.crit_cooldown);
    check_kind_fields(first, second);
}

} // namespace

FUZZ_TARGET(monster_params)(const uint8_t* data, size_t size)
{
    check_round_trip<monster::static_params>(data, size);
    check_round_trip<lurker::static_params>(data, size);
    check_round_trip<watchman::static_params>(data, size);
    check_round_trip<ameba::static_params>(data, size, ameba::static_params::last_named_keys + 1);
    check_round_trip<harpy::static_params>(data, size);
    check_round_trip<arahind::static_params>(data, size);
    check_round_trip<ziruver_female::static_params>(data, size);
    check_round_trip<aqua_female::static_params>(data, size);
    check_round_trip<aqua_male_big::static_params>(data, size);
    check_round_trip<aqua_male_small::static_params>(data, size);
    return 0;
}
