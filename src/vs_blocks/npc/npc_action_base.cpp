/*
 * Helpers the blocks share to command NPC bodies: they narrow a weak object reference to the kind
 * needed, take callbacks back from targets and turn directions into yaws. action_npc_base::execute
 * narrows its object, calls exec and then on_end at once. npc_action::exec leaves finishing to the
 * body instead, handing it the owner's end callback with the turn towards the aimed object.
 */
#include "vs_blocks/npc/npc_action_base.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

void reselect(base_brain_unit& brain)
{
    // Only bit 0 is set; the other bits of the state stay as they were.
    brain.inner_state = u8(brain.inner_state | 1u);
}

void ordered_npcs::remember(const gtl::weak_ptr<uobject>& object)
{
    // The search keeps one entry per object, so release calls forget once for an NPC ordered
    // several times.
    for (const gtl::weak_ptr<uobject>& known : m_npcs)
        if (known.get() == object.get())
            return;
    (void)grown(m_npcs.push_back(object), "ordered NPCs");
}

base_npc* npc_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_base_npc() : nullptr;
}

human* human_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_human() : nullptr;
}

human_brain_unit* human_brain_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    return brain ? brain->is_human_brains() : nullptr;
}

void log_damaged(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

void withdraw_from_targets(const pin_output& target, std::initializer_list<serializable_callback> callbacks)
{
    const int count = target_ref::get_targets_count(target, 1);
    for (int i = 0; i < count; ++i) {
        const gtl::weak_ptr<uobject> object = target_ref::get_target(target, u32(i), 1, 0);
        if (uobject* found = object.get())
            for (const serializable_callback& callback : callbacks)
                found->vs_unlink(callback);
    }
}

void action_npc_base::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (base_npc* npc = found ? found->dcast_base_npc() : nullptr) {
        exec(npc);
        on_end();
    }
}

void action_npc_base::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (base_npc* npc = found ? found->dcast_base_npc() : nullptr)
        exec_detach(npc);
}

float stepped_yaw(float x, float z)
{
    if (x == 0 && z == 0)
        return 0;
    // Truncated to a 65536th of a turn, wrapped to the low 16 bits.
    const auto steps = u16(u32(s32(std::atan2(x, z) * 10430.378f)));
    // A negative angle goes through s32 before the unsigned types, because converting a negative
    // float straight to unsigned is undefined. For example -1 radian gives -10430 steps, which
    // wraps to 55106 and comes back as about 5.283, that is 2π - 1.
    return float(steps) * 9.58738e-5f;
}

namespace {

constexpr float pi = 3.14159265358979f;

float signed_yaw(float yaw)
{
    return yaw >= pi ? yaw - 2 * pi : yaw;
}

} // namespace

float yaw_difference(const uobject& npc, const uobject& object)
{
    const _vector d = {object.xform.c.x - npc.xform.c.x, 0, object.xform.c.z - npc.xform.c.z, 0};
    // Two yaws in [-π, π) differ by less than a full turn, so one correction of 2π is enough. An
    // object at 3.0 seen from a facing of -3.0 gives 6.0, which becomes about -0.283: the short
    // way round.
    float diff = signed_yaw(stepped_yaw(d.x, d.z)) - signed_yaw(stepped_yaw(npc.xform.k.x, npc.xform.k.z));
    if (diff >= pi)
        diff -= 2 * pi;
    if (diff < -pi)
        diff += 2 * pi;
    return diff;
}

void npc_action::load_dynamic(u_archive& in, const block& owner)
{
    const u8 type = in.r_u8(0, "_attack_type");
    const bool enemy = in.r_bool(0, "_set_enemy");
    // Both values wait in locals until the archive is known to be good, so a failed read cannot
    // change one field and leave the other.
    if (in.failed()) {
        rlog("!G script [%s]: damaged npc action, defaults kept", owner.dbg_script());
        return;
    }
    attack_type = type;
    set_enemy = enemy;
}

void npc_action::save_dynamic(u_archive& out) const
{
    out.w_u8(0, "_attack_type", "u8", attack_type);
    out.w_bool(0, "_set_enemy", "bool", set_enemy);
}

void npc_action::exec(const gtl::weak_ptr<uobject>& npc, const action& owner) const
{
    const gtl::weak_ptr<uobject> aim = target_ref::get_target(object, 0, 0, 0);
    uobject* body = npc.get();
    const uobject* at = aim.get();
    if (!body || !at)
        return;
    // The memory of the brain is not reached from here yet: "_set_enemy"
    // is kept and saved, the body learns of the object from its senses.
    body->vs_action(attack_type, yaw_difference(*body, *at), owner.end_callback());
}

} // namespace vs
