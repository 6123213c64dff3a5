#pragma once
// A test's own NPC body in the running demo level: no NPC class the game
// registers is a body (`base_npc`) yet, so the engine cases that throw
// missiles at a body register this one before the engine starts and spawn
// it through the entity registry, with the demo ragdoll's skeleton, shell
// and collision form.
//
//   bool write_content(const std::string& root)
//   {
//       support::register_test_body();
//       return support::write_packed_demo_content(root);
//   }
//   uobject* body = support::spawn_test_body(735, {x, 0, z});

#include <cmath>

#include "core/archive/u_archive.h"
#include "demo/demo_scene.h"
#include "formats/content_writers.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/missile_weapon.h"
#include "level/entity_list_writer.h"
#include "models/physics_model_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"

namespace support {

// `final` cannot be used: the object model derives from the class.
class test_body : public base_npc {};

inline const char* const test_body_class = "TEST_BODY";
// Where a missile aimed at the body meets its spine (the demo ragdoll's
// chain of capsules): the height above its feet and how far before its
// feet, toward the way it faces.
inline constexpr float test_body_spine_height = 0.95f, test_body_spine_front = 0.08f;

// Before the engine starts (the content writer of the case is the place).
inline void register_test_body() { register_manager<object_manager_dynamic<test_body>>(class_id_of(test_body_class)); }

// The body of level id `id` standing with its feet at `at`; null when the
// registry makes none.
// The object the entity registry spawns from `fields`; null for none.
using vfx::spawn_entity;

// The body's placement holds the NPC body's level data around the entity's.
inline vfx::entity_fields body_fields(u16 id, const char* name, const float (&at)[3], const char* class_name)
{
    vfx::entity_fields fields =
        vfx::gameplay_entity(id, name, vfx::demo_ragdoll_model, at, {.physics_flags = 0x40}, class_name);
    fields.kind_head = [](u_archive& placement) { vfx::write_npc_level_head(placement, {}); };
    fields.kind_data = [](u_archive& placement) { vfx::write_npc_level_data(placement, {.has_brain = false}); };
    return fields;
}

inline uobject* spawn_test_body(u16 id, const float (&at)[3])
{
    return spawn_entity(body_fields(id, "test_body", at, test_body_class));
}

// A standing human of the test's own (class "TEST_HUMAN", registered as
// the body is): the player's sight takes humans for the NPCs in front, so
// the cases that need one stand it there. Its placement adds the human's
// "active_item" to the body's.
class test_human : public net_human {};

inline const char* const test_human_class = "TEST_HUMAN";

inline void register_test_human()
{
    register_manager<object_manager_dynamic<test_human>>(class_id_of(test_human_class));
}

inline uobject* spawn_test_human(u16 id, const float (&at)[3])
{
    vfx::entity_fields fields = body_fields(id, "test_human", at, test_human_class);
    fields.kind_data = [](u_archive& placement) {
        vfx::write_npc_level_data(placement, {});
        placement.w_u16(0, "active_item", "u16", 0xFFFF);
    };
    return spawn_entity(fields);
}

// Kills `body` as a blow of `killer` would.
inline bool kill_test_body(uobject& body, uobject& killer)
{
    hit_info blow;
    blow.power = 1;
    blow.initiator = gtl::weak_ptr<uobject>(&killer);
    return body.die(blow);
}

// One step of `missile`'s flight from its place now along the line
// through `through` to `beyond` metres past it, as a fast missile's frame
// would take it: where a real frame ends (which the machine's load
// decides) then does not decide what the step meets, and the level's own
// turning of the player's view does not decide where the line runs.
inline void step_flight_through(missile_weapon& missile, uobject& owner, const _vector& through, float beyond)
{
    const _vector from = owner.xform.c;
    const float dx = through.x - from.x, dy = through.y - from.y, dz = through.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float reach = (length + beyond) / length;
    missile.process_flying({from.x + dx * reach, from.y + dy * reach, from.z + dz * reach, 1});
}

} // namespace support
