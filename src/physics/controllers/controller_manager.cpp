// The controllers of one scene: creation and release queued until the
// creation commit, and the state commit that applies every request.

#include <algorithm>
#include <new>
#include <utility>

#include "core/memory/u_memory.h"
#include "physics/controllers/controller.h"

namespace {

constexpr const char* cct_alloc = "cct_alloc";

void destroy_controller(Controller* controller)
{
    controller->~Controller();
    memory().main_realloc(controller, 0, alignof(Controller), cct_alloc);
}

} // namespace

CharacterControllerManager::CharacterControllerManager(px::scene& scene) : m_scene(scene) {}

CharacterControllerManager::~CharacterControllerManager() = default;

u32 CharacterControllerManager::getNbControllersUnsafe() const
{
    return m_controllers.size();
}

NxController* const* CharacterControllerManager::getControllersUnsafe() const
{
    return m_controllers.data();
}

Controller* CharacterControllerManager::createController(px::scene* scene, const NxControllerDesc& desc,
                                                         bool scratch)
{
    if (!desc.isValid() || !desc.callback)
        return nullptr;
    void* room = memory().main_realloc(nullptr, sizeof(Controller), alignof(Controller), cct_alloc);
    if (!room)
        return nullptr;
    Controller* controller = new (room) Controller(desc, scene ? scene : &m_scene, scratch);
    bool queued;
    {
        px::scene_write_lock hold(&m_scene);
        queued = grown(m_created.push_back(controller), "cct creations");
        if (queued)
            controller->set_manager(this);
    }
    if (!queued) {
        destroy_controller(controller);
        return nullptr;
    }
    return controller;
}

void CharacterControllerManager::releaseController(NxController& controller)
{
    px::scene_write_lock hold(&m_scene);
    // A release that finds no room is logged by grown; the controller
    // then stays alive rather than being destroyed under its owner.
    grown(m_released.push_back(static_cast<Controller*>(&controller)), "cct releases");
}

void CharacterControllerManager::commitControllersCreationUnsafe()
{
    // The queues are taken whole under the scene lock their writers hold;
    // the list is the physics thread's own, and the destructions take the
    // lock of their bodies' scene themselves.
    u_vector32<Controller*> creations;
    u_vector32<Controller*> releases;
    {
        px::scene_write_lock hold(&m_scene);
        creations = std::move(m_created);
        releases = std::move(m_released);
    }
    for (Controller* created : creations)
        if (!grown(m_controllers.push_back(created), "cct controllers"))
            destroy_controller(created);
    for (Controller* released : releases) {
        NxController** end = m_controllers.data() + m_controllers.size();
        NxController** at = std::find(m_controllers.data(), end, released);
        if (at == end)
            continue;
        m_controllers.erase(u32(at - m_controllers.data()));
        destroy_controller(released);
    }
}

void CharacterControllerManager::commitControllersStateUnsafe()
{
    // One writer hold for the batch (none without controllers): each
    // controller's own hold nests in it.
    px::scene_write_lock hold(m_controllers.empty() ? nullptr : &m_scene);
    for (NxController* controller : m_controllers)
        controller->commit_mt_unsafe();
    if (m_scene_changed.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    for (NxController* controller : m_controllers)
        controller->report_scene_changed();
}

void CharacterControllerManager::reset_cache_mt_safe()
{
    m_scene_changed.store(1, std::memory_order_release);
}

CharacterControllerManager* NxCreateControllerManager(px::scene& scene)
{
    void* room = memory().main_realloc(nullptr, sizeof(CharacterControllerManager),
                                       alignof(CharacterControllerManager), cct_alloc);
    return room ? new (room) CharacterControllerManager(scene) : nullptr;
}

void NxReleaseControllerManager(CharacterControllerManager*& manager)
{
    if (!manager)
        return;
    manager->release();
    manager->~CharacterControllerManager();
    memory().main_realloc(manager, 0, alignof(CharacterControllerManager), cct_alloc);
    manager = nullptr;
}
