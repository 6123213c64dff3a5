#include "demo/monsters/demo_ziruver_female_jump.h"

#include <cstdio>
#include <string>

#include "ai/cover/ucover.h"
#include "demo/demo_player_walk.h"
#include "demo/monsters/demo_ziruver_female_shot.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "level/demo/demo_harpy.h"
#include "objects/base/cplayer.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Where the player stands (m from her): before her face, toward the next
// cover along it.
constexpr float out_front = 6.0f, along = 2.0f;
constexpr float hit_power = 1.0f;
// How near her cover's point she stands once landed (m).
constexpr float landing_reach = 0.5f;

u16 cover_id(const gtl::weak_ptr<ucover::cover>& c)
{
    const ucover::cover* held = c.get();
    return held ? held->cover_id : 0xFFFF;
}

void hit_lightly(ziruver_female& female)
{
    hit_info h;
    h.initiator = gtl::weak_ptr<uobject>(g_level->player());
    h.power = hit_power;
    h.type = hit_info::type_bullet;
    h.flags = hit_info::forced;
    (void)female.hit(h);
}

// Her cover is the jump's target from the jump's first step on, before she
// leaves the old one: a jump counts once she stands on it. The action told
// is the one she set out with, before her landing (or a failed move) turns
// it back.
void note_jump_start(const ziruver_female_brain_unit& brain, demo_female_jump& jump)
{
    const u16 now = cover_id(brain.cur_cover);
    if (now == 0xFFFF || now == jump.from || now == jump.to)
        return;
    jump.to = now;
    jump.action = brain.current_action.name.c_str();
}

bool within_reach(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= landing_reach * landing_reach;
}

// On cover `id`, away from where the step found her: her cover id alone
// is no proof, as a failed move leaves her holding a cover she never
// reached.
bool landed_on(const ziruver_female& female, const ziruver_female_brain_unit& brain, u16 id, const _vector& start)
{
    const ucover::cover* held = brain.cur_cover.get();
    return held && held->cover_id == id && within_reach(female.xform.c, held->position) &&
           !within_reach(held->position, start);
}

} // namespace

demo_female_jump demo_ziruver_female_jump(void (*frame)(), int frame_limit)
{
    demo_female_jump jump;
    ziruver_female* female = demo_yard_female();
    ziruver_female_brain_unit* brain = female ? female->brain() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        jump.missing = brain ? "player" : std::string("ziruver female '") + demo_ziruver_female_name + "'";
        return jump;
    }
    const gtl::weak_ptr<uobject> alive(female);
    jump.from = cover_id(brain->cur_cover);
    const _vector at = female->xform.c;
    place_player(*player, {at.x + out_front, at.y, at.z + along}, {at.x, at.y, at.z});
    hit_lightly(*female);
    for (int frames = 0; frames < frame_limit && alive.get(); ++frames) {
        frame();
        if (!alive.get())
            break;
        note_jump_start(*brain, jump);
        if (jump.to != 0xFFFF && landed_on(*female, *brain, jump.to, at))
            return jump;
    }
    if (!alive.get())
        jump.missing = "living ziruver female";
    else if (jump.to == 0xFFFF)
        jump.missing = "jump of the ziruver female to another cover";
    else
        jump.missing = "landing of the ziruver female on cover " + std::to_string(jump.to);
    return jump;
}

bool print_demo_female_jump(const demo_female_jump& jump)
{
    if (!jump.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", jump.missing.c_str());
        return false;
    }
    std::printf("demo_combat: the ziruver female jumped to cover %u (%s)\n", u32(jump.to), jump.action.c_str());
    return true;
}

} // namespace vfx
