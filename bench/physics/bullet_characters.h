#pragma once
// Bullet's side of the character benchmarks: a collision world of static
// shapes and one ghost object and kinematic character controller per
// capsule, the way Bullet's own character demo sets them up (ghost pairs
// cached, characters meeting static and default objects only).

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace physics_bench {

struct bullet_characters {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_pairs;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;

    bullet_characters() { broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs); }
    ~bullet_characters()
    {
        for (auto& ghost : ghosts)
            world.removeCollisionObject(ghost.get());
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
    bullet_characters(const bullet_characters&) = delete;
    bullet_characters& operator=(const bullet_characters&) = delete;

    // A static object of `shape` (kept by the caller) at `at`.
    void add_static(btCollisionShape& shape, const btVector3& at)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(object));
    }

    // A character of `capsule` (kept by the caller) centred at `at`,
    // climbing steps of `step`.
    btKinematicCharacterController& add_character(btCapsuleShape& capsule, const btVector3& at, float step)
    {
        auto ghost = std::make_unique<btPairCachingGhostObject>();
        ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        ghost->setCollisionShape(&capsule);
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        world.addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        controllers.push_back(std::make_unique<btKinematicCharacterController>(ghost.get(), &capsule, step,
                                                                               btVector3(0, 1, 0)));
        ghosts.push_back(std::move(ghost));
        return *controllers.back();
    }

    // The broadphase pairs of this frame, before the controllers move.
    void find_pairs()
    {
        world.updateAabbs();
        broadphase.calculateOverlappingPairs(&dispatcher);
    }
};

} // namespace physics_bench
