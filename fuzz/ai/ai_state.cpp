// Arbitrary bytes as the AI's saved records: a ground position loads to
// its three fields or to no position, and what loaded saves and loads
// again to the same position; after it a memory record, a vision's and a
// visual memory's active data load (a damaged item or value list as none)
// and save again. Then, over
// the demo level's covers, the cover manager's active data and a cover
// locker's: counts past the level's covers are read past, owners that no
// entity has read as none. Then a human's locomotion driver loads its
// active data over those covers' links (a route past the data or the
// 16-bit limit loads none, a jump script naming links past the level's or
// with counts that disagree loads none; its step-planned motor's mode past
// the five loads idle, a target count past the route plans afresh, speeds
// that are no numbers load unset) and saves it again. Last the
// threat and enemy memories' active data: a state that is none loads as
// free; a squad pool's six lists (a count past a list keeps its count,
// a count past the data reads what is there); last the squad registry's
// records over one squad (unknown names read past and dropped, bit arrays
// of any count, corpses and explosives of unknown entities or counts past
// the data); then a brain memory's (sight records past the sight or the
// data, entities gone); last an initiator's (an entity gone loads as
// none).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "ai/ai_state_writer.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/visual_memory.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "ai/squads/agent_memory.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/vision/feel_vision.h"
#include "animation/skeleton/ground_pos.h"
#include "archive_input.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

// A visual memory without a squad's lists: what its active data needs.
class listless_visual_memory : public visual_memory_manager {
public:
    list* create_visibles() override { return nullptr; }
    void destroy_visibles() override {}
    list* create_threats() override { return nullptr; }
    void destroy_threats() override {}
    void set_range(float range) override { parameters.range = range; }
};

// An AI brain with a human's motors: the scripted motor and the
// step-planned one, whose record follows the driver's locks.
class stepping_brain final : public ai_brain_unit {
public:
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override
    {
        base_brain_unit::create_motors(body, brain, driver, pri, sec);
        sec = (new ai_step_planned_motor(brain, driver))->construct(body);
    }
};

} // namespace

FUZZ_TARGET(ai_state)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    ground::pos loaded{7, 8, 9};
    load_ground_pos(*input.archive, loaded);
    check_saves([&](u_archive& out) { save_ground_pos(out, loaded); });
    const std::vector<u8> saved = ai_state::ground_pos_record(loaded);
    archive_input again(saved.data(), saved.size());
    check(again.archive != nullptr);
    ground::pos reloaded;
    load_ground_pos(*again.archive, reloaded);
    check(reloaded == loaded);

    constexpr u32 now = 5000;
    memory_space::memory_object record;
    record.load_active(*input.archive, now);
    feel::vision vision;
    vision.load_active(*input.archive, now);
    check(vision.published() <= feel::vision::item_limit);
    listless_visual_memory visual;
    visual.load_active(*input.archive, now);
    check(visual.nyv.records.size() <= visual_memory_manager::nyv_limit);
    for (const memory_space::not_yet_visible_object& value : visual.nyv.records)
        check(value.value >= 0 && value.alt <= 1);
    check_saves([&](u_archive& out) {
        record.save_active(out, now);
        vision.save_active(out, now);
        visual.save_active(out, now);
    });

    ucover::manager& covers = *ucover_manager;
    covers.unload_dynamic();
    const std::vector<u8> level = cover_files::level_file(cover_files::demo_level());
    check(covers.load_level_file(level.data(), u32(level.size())));
    covers.load_active(*input.archive, 0);
    ucover::cover_locker locker;
    locker.load_active(*input.archive, 0);
    for (const ucover::cover& each : covers.covers)
        check(each.owner.get() != nullptr || each.lock_count == 0);
    check_saves([&](u_archive& out) {
        covers.save_active(out);
        locker.save_active(out);
    });

    gtl::intrusive_ptr<uobject_t<base_npc, 0, 25>> body(new uobject_t<base_npc, 0, 25>);
    {
        stepping_brain brain;
        brain.construct(body.get(), nullptr);
        ai_animation& driver = brain.animation;
        driver.load_active(*input.archive, 0);
        check(driver.path_manager.waypoints.size() <= ai_path_manager::max_waypoints);
        const auto& step = *static_cast<const ai_step_planned_motor*>(driver.sec_motor);
        check(step.mode <= ai_step_planned_motor::mode_scared);
        check(step.target_wp == ai_step_planned_motor::no_waypoint ||
              step.target_wp <= driver.path_manager.waypoints.size());
        check(std::isfinite(step.cur_speed) && std::isfinite(step.tgt_speed) && std::isfinite(step.pos_target.x));
        for (const ucover::link* link : driver.jump_script)
            check(link >= covers.links.data() && link < covers.links.data() + covers.links.size());
        check_saves([&](u_archive& out) { driver.save_active(out); });
        brain.destroy();
    }
    covers.unload_dynamic();

    base_threat_memory_manager threats;
    threats.load_active(*input.archive, now);
    check(threats.state == 0 || threats.state == 10 || threats.state == 20 || threats.state == 30 ||
          threats.state == 40);
    base_enemy_memory_manager enemies;
    enemies.load_active(*input.archive, now);
    plain_squad_memory pool;
    pool.load_active(*input.archive, now);
    check(pool.visible_objects.count <= 32 && pool.sound_objects.count <= 32 && pool.hit_objects.count <= 32 &&
          pool.visible_threats.count <= 32 && pool.sound_threats.count <= 32 && pool.hit_threats.count <= 32);
    check_saves([&](u_archive& out) {
        threats.save_active(out, now);
        enemies.save_active(out, now);
        pool.save_active(out, now);
    });

    brain_group_storage registry;
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("fuzz_squad"));
    check(squad->members().add(body.get()) && registry.add(squad));
    registry.load_active(*input.archive, 0);
    check(registry.size() == 1 && squad->memory().sound_objects.count <= 32);
    check_saves([&](u_archive& out) { registry.save_active(out); });

    base_memory_manager memory;
    memory.construct(body.get());
    memory.load_active(*input.archive, now);
    check(memory.visual()->count <= base_visual_memory_manager::capacity);
    for (u32 i = 0; i < memory.visual()->count; ++i)
        check(memory.visual()->records[i].identity != nullptr);
    check_saves([&](u_archive& out) { memory.save_active(out, now); });

    initiator_info who;
    who.load(*input.archive, 0);
    check_saves([&](u_archive& out) { who.save(out); });
    return 0;
}
