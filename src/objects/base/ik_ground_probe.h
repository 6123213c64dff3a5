#pragma once
// The ground rays of the limb IK (uskeleton::iground_probe,
// animation/ik/ik_world.h) cast through the physics world's ray front, and
// their object filter: no NPC body, water zone or the owner itself (nor
// anything attached to them). Installed with the entity registry's server
// (entities_server_install); any thread, as the ray front.

#include "physics/world/ray_front.h"

namespace uskeleton {
class iskeleton_owner;
}

struct ray_pick_tester {
    bool call(const uspatial::ray_defs& ray, uphysics::iphysics_owner* object);
    const uskeleton::iskeleton_owner* owner;
};

void ik_ground_probe_install(bool installed);
