#pragma once
// The AI navigation service: the one uai::engine_singleton of the process,
// made by static initialisation and installed in g_uai_server (null again
// at exit). It owns the pathfinding kit's lifetime, holds the level's
// navigation graph as the current holder and, while the level is torn
// down, as the pending one; keeps the process's pool of agent shapes;
// names and opens the three navigation map files of the level folder;
// forwards agent and obstacle-set changes to the current graph's queues;
// and keeps the option values it is given in the AI's option list
// (options(), ai/memory/memory_records.h).
//
// The level's folder and the radii of the inner shape types belong to the
// game, above this layer: the game installs them (set_level_source) before
// its first level loads.
//
// Threads: holder changes, the kit's start and stop and the shape pool are
// the game thread's, during level load and unload; the service has no lock
// of its own (the graph's queues have theirs).

#include "ai/ground/shape_pool.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"
#include "objects/base/ai_engine.h"

namespace uai {

class navigation_service final : public engine_singleton {
public:
    struct level_source {
        // The level's folder, ending in a path separator.
        const char* (*folder)() = nullptr;
        float (*shape_radius)(u32 inner_type) = nullptr;
    };

    navigation_service();
    ~navigation_service() override;
    static navigation_service& instance();

    void set_level_source(const level_source& source) { m_source = source; }

    void option(const option_ids& id, const float& value) override;
    ground::holder* create_ground_holder() override;
    ground::holder* get_ground_holder() override { return m_current; }
    iShape* get_shape(u32 index) override;
    void register_agent_create(iAgent* agent) override;
    void register_agent_add(iAgent* agent, iObstacleSet* set) override;
    void register_agent_remove(iAgent* agent, iObstacleSet* set) override;
    void register_os_add(iObstacleSet* set, iCollisionContext* context) override;
    void register_agent_destroy(iAgent* agent) override;
    void register_os_destroy(iObstacleSet* set) override;
    void on_object_unload(uobject* object) override;
    void mark_clear() override;
    void commit_clear() override;
    nav::iPathEngine* path_engine() override;
    void clear_path_engine() override;
    iObstacleSet* create_os() override;
    void construct_obstacles(const named_shape* shapes, u32 n, const obstacle* names, u32 m, vfs::iwriter* first,
                             vfs::iwriter* second, vfs::iwriter* third) override;
    void construct_connections(const connection* records, u32 n, vfs::iwriter* first, vfs::iwriter* second,
                               vfs::iwriter* third) override;
    iShape* use_shape(float radius) override;
    void free_shape(iShape* shape) override;

    iAgent* place_agent(iMesh* mesh, iShape* shape, const ground::pos& pos, uobject* owner) override;
    iShape* agent_shape(const iAgent* agent) override;
    iAgent* set_agent(const iObstacleSet* set, u32 index) override;

    // The mesh file's name; readers of the two others (null when missing).
    str_shared open_ground_holder() const;
    gtl::intrusive_ptr<vfs::ireader> open_obstacles() const;
    gtl::intrusive_ptr<vfs::ireader> open_connections() const;
    ground::holder* get_ground_holder2() { return m_pending; }

    // The level folder's file of the map with this extension; the file's
    // name lower-cased.
    void file_name_graph(const char* extension, char* buffer, u32 length) const;
    const shape_pool& shapes() const { return m_pool; }
    bool kit_running() const { return m_kit != nullptr; }

    // The kit's error line: at most 4,096 characters of attributes.
    static void log_kit_error(const char* type, const char* description, const char* const* attributes);

private:
    struct kit_record;

    level_source m_source;
    ground::holder* m_current = nullptr;
    ground::holder* m_pending = nullptr;
    kit_record* m_kit = nullptr;
    shape_pool m_pool;
};

} // namespace uai
