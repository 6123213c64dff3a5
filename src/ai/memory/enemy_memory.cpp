// The engine side of the enemy and threat memories: their usefulness,
// evaluation, inertia and removal rules, and the enemy choice's console
// variables.

#include <cmath>

#include "ai/memory/memory_manager.h"
#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"
#include "vEdiroz/console/variables.h"

namespace {

constexpr u8 enemy_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;

// evaluate subtracts the three bonuses from the distance, so a larger bonus makes a candidate more
// attractive. change_enemy is the lead a new enemy needs over the current one.
uconsole::c_fp s_los_bonus("los_bonus", enemy_var_flags, 0.0f, 10000.0f, 1000.0f);
uconsole::c_fp s_visible_bonus("visible_bonus", enemy_var_flags, 0.0f, 1000.0f, 5.0f);
uconsole::c_fp s_visible_strict_bonus("visible_strict_bonus", enemy_var_flags, 0.0f, 1000.0f, 2.0f);
uconsole::c_fp s_change_enemy("change_enemy", enemy_var_flags, 1.0f, 10000.0f, 10.0f);

} // namespace

float distance_to(const uobject* from, const memory_space::memory_info& info, u32 now)
{
    if (!from)
        return 0;
    // Measures to the position the memory holds, not to where the object really is. A null body
    // gives 0, which leaves only the bonuses to rank by.
    const _vec3<float> p = info.position_at(now);
    const float dx = p.x - from->xform.c.x, dy = p.y - from->xform.c.y, dz = p.z - from->xform.c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- enemies -----------------------------------------------------------------------

bool enemy_memory_manager::useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const
{
    const char* reason = nullptr;
    // Runs the full check, not the quick one, and drops the reason.
    return useful_reason(key, info, 0, reason);
}

// Tests run from the cheapest facts to the memory searches, and the first failure decides. reason
// is written only when the result is false, so a caller must set it beforehand if it reads it
// after a true.
bool enemy_memory_manager::useful_reason(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info,
                                         int quick, const char*& reason) const
{
    const uobject* object = key.get();
    if (!object) {
        reason = "enemy is zero";
        return false;
    }
    const uobject* self = owner();
    // A memory never constructed for its body (a squad joined by hand, not
    // through the squad's name) has no owner to judge enemies for.
    if (!self) {
        reason = "memory has no owner";
        return false;
    }
    if (!object->is_alive() || object->in_safety() || !self->is_enemy(object)) {
        reason = "enemy is dead or not enemy or in safety";
        return false;
    }
    // The quick form stops here and does not ask whether this member knows the object.
    if (quick)
        return true;
    const visual_memory_manager* visual = memory() ? memory()->visual_memory() : nullptr;
    const bool seen_only = info.visual && !info.sound && !info.hit;
    // A visible object is a known one: its record has this member's bit;
    // only a candidate not visible needs the search of all three senses.
    if (seen_only && visual && visual->visible(key) != 0)
        return true;
    if (!memory() || !memory()->knows_object(key)) {
        reason = "cannot find memory object";
        return false;
    }
    // Sight alone does not keep an enemy that is out of view, while a known one that was also
    // heard or felt through a hit stays useful.
    if (seen_only) {
        reason = "vision but not visible";
        return false;
    }
    return true;
}

float enemy_memory_manager::evaluate(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const
{
    // The lower value wins. If the variables hold 1000, 5 and 2, an enemy at 30 m with all three
    // flags scores 30 - 1007 = -977 and beats an unseen one at 10 m, which scores 10.
    float v = 0;
    u32 los = 0, visible = 0, strict = 0;
    const visual_memory_manager* visual = memory() ? memory()->visual_memory() : nullptr;
    if (visual && visual->visible(key, los, visible, strict)) {
        if (los)
            v -= s_los_bonus.get_value();
        if (visible)
            v -= s_visible_bonus.get_value();
        if (strict)
            v -= s_visible_strict_bonus.get_value();
    }
    return v + distance_to(owner(), info, memory_now());
}

bool enemy_memory_manager::on_changing(const gtl::weak_ptr<uobject>& new_key, const gtl::weak_ptr<uobject>& old_key,
                                       const memory_space::memory_info& new_info,
                                       const memory_space::memory_info& old_info) const
{
    // The lead keeps the choice from flipping between near equals. With change_enemy at 10 and the
    // old enemy at 30, a new one must score below 20; exactly 20 does not switch.
    return evaluate(new_key, new_info) < evaluate(old_key, old_info) - s_change_enemy.get_value();
}

// ---- threats -----------------------------------------------------------------------

void threat_memory_manager::construct(memory_manager* memory)
{
    m_memory = memory;
    // The owner is copied once, so the memory must have its owner before this call; a later change
    // is not seen here.
    m_owner = memory ? memory->owner() : nullptr;
}

bool threat_memory_manager::useful(const memory_space::object_data& key, const memory_space::memory_info& info) const
{
    (void)info;
    // A key with no object part stays useful as it is; one that has a part is useful only while
    // its object still exists.
    return !key.object.has_part() || key.object.get() != nullptr;
}

float threat_memory_manager::evaluate(const memory_space::object_data& key,
                                      const memory_space::memory_info& info) const
{
    const visual_memory_manager* visual = m_memory ? m_memory->visual_memory() : nullptr;
    // The lower value wins here too, so a threat that valid_threat accepts ranks behind others: at
    // 20 m it scores 1020, against 300 for an unaccepted one at 300 m.
    const float confirmed = visual && visual->valid_threat(key) ? 1000.0f : 0.0f;
    return distance_to(m_owner, info, memory_now()) + confirmed;
}

bool threat_memory_manager::on_changing(const memory_space::object_data& new_key,
                                        const memory_space::object_data& old_key,
                                        const memory_space::memory_info& new_info,
                                        const memory_space::memory_info& old_info) const
{
    // A new threat must be better by more than 50: against an old value of 120 it needs less than
    // 70.
    return evaluate(old_key, old_info) - 50 > evaluate(new_key, new_info);
}

bool threat_memory_manager::should_remove(const memory_space::object_data& key, u32 time,
                                          const memory_space::memory_info& info) const
{
    (void)key, (void)info;
    const u32 now = memory_now();
    // The first test guards the unsigned subtraction: at now = 150, now - 200 would wrap to a huge
    // number and nearly any time would count as old. At now = 1000, a time of 799 is removed and
    // 800 stays.
    return now >= 200 && time < now - 200;
}
