/*
 * Builds the level and static-data content for a biomass and two crates, then makes the biomass
 * strike and judges the blow. The strike looks all three up by id, moves the near crate into the
 * attack window and gives the order with a local listener. From there the engine's frames drive
 * the attack, and the listener's counters both end the wait and feed the printed verdict. The
 * listener lives on the stack, so it is taken off the biomass before the step returns.
 */
#include "demo/monsters/demo_biomass.h"

#include <cstdio>
#include <mutex>

#include "demo/demo_frames.h"
#include "game/monsters/biomass/biomass_large.h"
#include "game_data/monster_writer.h"
#include "level/demo/demo_monster.h"
#include "level/level_writer.h"
#include "models/monster_model_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

entity_fields crate_at(u16 id, const char* name, const float (&at)[3])
{
    const float size[3] = {0.5f, 0.5f, 0.5f};
    return crate_prop(id, name, at, size);
}

// Counts what the biomass reports of the attack, as the attack block's
// outputs would.
class strike_listener final : public vs::iaction_biomass_attack {
public:
    // Holds a reference, so the result must outlive the listener; the const callbacks can still
    // count because they write through it.
    explicit strike_listener(demo_biomass_strike& result) : m_result(result) {}
    void on_finish() const override { ++m_result.finished; }
    void on_left_hit() const override { ++m_result.left; }
    void on_right_hit() const override { ++m_result.right; }

private:
    demo_biomass_strike& m_result;
};

uobject* yard_object(u16 id)
{
    return g_entities ? g_entities->e_find(id).get() : nullptr;
}

} // namespace

std::vector<entity_fields> demo_biomass_entities()
{
    entity_fields biomass = gameplay_entity(demo_biomass_id, "demo_biomass", demo_biomass_model_name,
                                            demo_biomass_position, {.health = 100}, "BIOMASS_LARGE");
    biomass.object.oflags |= oflag::fixed_sector;
    return {biomass, crate_at(demo_biomass_crate_id, "demo_biomass_crate", demo_biomass_crate_position),
            crate_at(demo_biomass_far_crate_id, "demo_biomass_far_crate", demo_biomass_far_crate_position)};
}

void add_demo_biomass_static_data(chunk_file& config)
{
    const u32 kind = CLSID_BIOMASS_LARGE;
    config.chunk(static_data_chunk_id(kind, kind, 0),
                 biomass_large_static_record({.caption = "BIOMASS_LARGE"},
                                             {.attack = {},
                                              .min_distance = -3, .max_distance = 3, .min_yaw = -1, .max_yaw = 1,
                                              .hit_tag_left = demo_biomass_hit_left,
                                              .hit_tag_right = demo_biomass_hit_right}));
}

demo_biomass_strike strike_with_demo_biomass(void (*frame)(), int frame_limit)
{
    demo_biomass_strike result;
    uobject* found = yard_object(demo_biomass_id);
    biomass_large* biomass = found ? found->dcast_biomass_large() : nullptr;
    uobject* crate = yard_object(demo_biomass_crate_id);
    uobject* far_crate = yard_object(demo_biomass_far_crate_id);
    // A biomass without its sequence player counts as missing too, and nothing has been moved or
    // ordered by then.
    if (!biomass || !biomass->player() || !crate || !far_crate) {
        result.missing = "biomass 'demo_biomass' with its sequences and its two crates";
        return result;
    }
    const gtl::weak_ptr<uobject> alive(biomass);
    const strike_listener listener(result);
    {
        // The push and the order happen under one hold of the game lock, so code that takes this
        // lock sees either both or neither.
        std::lock_guard lock(biomass->game_lock());
        // The crate goes from 6 m west of the biomass (x 4 against 10) to 1 m west and 0.5 m
        // across, within the record's limits of 3 and 1.
        crate->xform.c = {demo_biomass_window_position[0], demo_biomass_window_position[1],
                          demo_biomass_window_position[2], 1};
        biomass->vs_attack(gtl::weak_ptr<uobject>(crate), gtl::weak_ptr<uobject>(far_crate), &listener);
    }
    // Ends at the first finish, when the biomass is gone, or at the frame limit.
    for (int i = 0; i < frame_limit && alive.get() && result.finished == 0; ++i)
        frame();
    // Reached through the weak pointer, as the biomass may have been destroyed during the frames.
    if (biomass_large* still = static_cast<biomass_large*>(alive.get()))
        still->forget_listener(&listener);
    return result;
}

bool print_demo_biomass_strike(const demo_biomass_strike& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", result.missing.c_str());
        return false;
    }
    // Blows on the right do not spoil the result, but a second finish does.
    if (result.left > 0 && result.finished == 1) {
        std::printf("demo_combat: the biomass struck left\n");
        return true;
    }
    std::printf("demo_combat: the biomass struck %d times left, %d right, finished %d times\n", result.left,
                result.right, result.finished);
    return false;
}

} // namespace vfx
