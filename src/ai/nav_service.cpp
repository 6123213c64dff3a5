/*
 * Ties the game to the pathfinding kit and to the navigation graph of the loaded level.
 * create_ground_holder opens the map files, starts the kit if needed and builds the graph that the
 * register and lookup calls then work on; without a current graph those calls do nothing or return
 * null. A graph is dropped in two steps, mark_clear and then commit_clear. The kit has its own
 * lifetime, from the first path_engine call to clear_path_engine, and shares the shape pool with
 * the graphs.
 */
#include "ai/nav_service.h"

#include "ai/ground/ground_graph.h"
#include "ai/memory/memory_records.h"
#include "ai/nav/nav_kit.h"
#include "core/fs/os_file.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "animation/skeleton/ground_pos.h"

#include <cstdio>
#include <cstring>

namespace uai {

namespace {

struct service_allocator final : nav::pe_allocator {
    void* redistr(void* pointer, size_t size, size_t alignment) override
    {
        return memory().main_realloc(pointer, size, u32(alignment), "pemem");
    }
};

struct service_errors final : nav::pe_error_handler {
    int handle(const char* type, const char* description, const char* const* attributes) override
    {
        navigation_service::log_kit_error(type, description, attributes);
        return 0;
    }
};

// The level tools' writers behind the graph's byte sinks.
struct writer_sink final : ground::byte_sink {
    explicit writer_sink(vfs::iwriter* w) : writer(w) {}
    // A null writer is allowed and drops the bytes, so a caller may leave out an output it does
    // not want.
    void write(const void* data, size_t size) override
    {
        if (writer)
            writer->w(data, u32(size));
    }
    vfs::iwriter* writer;
};

// Defined before g_installer on purpose: objects in one source file are constructed in order of
// definition, so the service is complete when its address is published.
navigation_service g_service;

// g_uai_server is constant-initialised to null before this runs.
struct installer {
    installer() { g_uai_server = &g_service; }
} g_installer;

} // namespace

// The kit's record: its callbacks, a debug word nothing reads yet, the kit.
struct navigation_service::kit_record {
    // The kit is given the addresses of these two callback objects, so they live in the same heap
    // record as its pointer and are freed only after it has shut down.
    service_errors errors;
    service_allocator allocator;
    u32 debug = 0;
    nav::iPathEngine* kit = nullptr;
};

navigation_service::navigation_service() = default;

navigation_service::~navigation_service()
{
    // Clears the global pointer only if it still points here, so another installed engine is left
    // alone.
    if (g_uai_server == this)
        g_uai_server = nullptr;
}

navigation_service& navigation_service::instance()
{
    return g_service;
}

void navigation_service::option(const option_ids& id, const float& value)
{
    if (!::options().set(id, value))
        rlog("! AI options: no room for option %u", unsigned(id));
}

// attributes is a list of name and value pointers in turn, ended by a null name. The names "face"
// and "edge" with the values "12" and null come out as "face=12;edge=;".
void navigation_service::log_kit_error(const char* type, const char* description, const char* const* attributes)
{
    char text[4097];
    size_t used = 0;
    text[0] = 0;
    // Copies what still fits and keeps the text terminated. One byte is held back for the
    // terminator, so once 4096 characters are used room is 0 and later parts add nothing.
    auto append = [&](const char* part) {
        const size_t n = std::strlen(part);
        const size_t room = sizeof text - 1 - used;
        const size_t take = n < room ? n : room;
        std::memcpy(text + used, part, take);
        used += take;
        text[used] = 0;
    };
    for (; attributes && attributes[0]; attributes += 2) {
        append(attributes[0]);
        append("=");
        append(attributes[1] ? attributes[1] : "");
        append(";");
    }
    rlog("![PE] [%s] [%s] [%s]", type ? type : "", description ? description : "", text);
}

void navigation_service::file_name_graph(const char* extension, char* buffer, u32 length) const
{
    // With no room there is nothing to terminate, and the length left for the second snprintf
    // below is only meaningful for a buffer of at least one byte.
    if (length == 0)
        return;
    const char* base = "nav_map";
    const char* folder = m_source.folder ? m_source.folder() : "";
    if (std::strchr(base, ':'))
        folder = "";
    else if (std::strncmp(base, ".\\", 2) == 0) {
        folder = "";
        base += 2;
    } else if (std::strpbrk(base, "\\/"))
        folder = "";
    // The file's own name is lower-cased; the folder keeps its case, since
    // the package registry's names are matched exactly.
    std::snprintf(buffer, length, "%s", folder);
    // snprintf has cut the folder to at most length - 1 characters, so at least one byte is left
    // here. A folder "Maps\One\" and the extension ".bin" give "Maps\One\nav_map.bin".
    const size_t start = std::strlen(buffer);
    std::snprintf(buffer + start, length - start, "%s%s", base, extension);
    for (char* c = buffer + start; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c - 'A' + 'a');
}

// Despite its name this opens nothing: it returns the mesh file's name, and create_ground_holder
// opens it.
str_shared navigation_service::open_ground_holder() const
{
    char name[512];
    file_name_graph(".bin", name, sizeof name);
    return str_shared(name);
}

gtl::intrusive_ptr<vfs::ireader> navigation_service::open_obstacles() const
{
    char name[512];
    file_name_graph(".obstacles.pc", name, sizeof name);
    return vfs::ropen(name);
}

gtl::intrusive_ptr<vfs::ireader> navigation_service::open_connections() const
{
    char name[512];
    file_name_graph(".connections.pc", name, sizeof name);
    return vfs::ropen(name);
}

namespace {

// The result only borrows the reader's bytes and the name, so both must outlive its use. A missing
// file becomes a null pointer of size 0 that still carries its name.
ground::map_file file_of(const gtl::intrusive_ptr<vfs::ireader>& reader, const char* name)
{
    if (!reader)
        return {nullptr, 0, name};
    return {reader->data(), size_t(reader->size()), name};
}

// Stands in when the game has installed no radius callback: every inner type gets the same radius.
float no_radius(u32)
{
    return 0.5f;
}

} // namespace

ground::holder* navigation_service::create_ground_holder()
{
    // A graph still current is deleted before the new one is built, so the two never exist side by
    // side.
    if (m_current) {
        mark_clear();
        commit_clear();
    }
    const str_shared mesh_name = open_ground_holder();
    const gtl::intrusive_ptr<vfs::ireader> mesh = vfs::ropen(mesh_name.c_str());
    const gtl::intrusive_ptr<vfs::ireader> obstacles = open_obstacles();
    const gtl::intrusive_ptr<vfs::ireader> connections = open_connections();
    char obstacles_name[512], connections_name[512];
    file_name_graph(".obstacles.pc", obstacles_name, sizeof obstacles_name);
    file_name_graph(".connections.pc", connections_name, sizeof connections_name);
    ground::graph_inputs in;
    in.mesh = file_of(mesh, mesh_name.c_str());
    in.obstacles = file_of(obstacles, obstacles_name);
    in.connections = file_of(connections, connections_name);
    // Starts the kit if it is not running yet, so a graph can be built straight after
    // clear_path_engine.
    in.kit = path_engine();
    in.pool = &m_pool;
    in.shape_radius = m_source.shape_radius ? m_source.shape_radius : no_radius;
    m_current = new ground::holder(in);
    return m_current;
}

iShape* navigation_service::get_shape(u32 index)
{
    // The index 0xFFFFFFFF and a missing graph give null quietly; an index past the end is logged
    // as well. For a graph of 4 shapes, index 4 is the first one reported.
    if (index == 0xFFFFFFFF || !m_current)
        return nullptr;
    if (index >= m_current->shapes().size()) {
        rlog("!P navigation: shape slot %u asked of a graph of %u", index, u32(m_current->shapes().size()));
        return nullptr;
    }
    return m_current->shapes()[index].shape;
}

void navigation_service::register_agent_create(iAgent* agent)
{
    // m_current is null from mark_clear until the next graph is built, so changes arriving in
    // between are dropped, not passed to the pending graph.
    if (m_current)
        m_current->register_agent_update(agent);
}

void navigation_service::register_agent_add(iAgent* agent, iObstacleSet* set)
{
    if (m_current)
        m_current->register_agent_add(agent, set);
}

void navigation_service::register_agent_remove(iAgent* agent, iObstacleSet* set)
{
    if (m_current)
        m_current->register_agent_remove(agent, set);
}

void navigation_service::register_os_add(iObstacleSet* set, iCollisionContext* context)
{
    if (m_current)
        m_current->register_os_add(set, context);
}

void navigation_service::register_agent_destroy(iAgent* agent)
{
    if (m_current)
        m_current->register_destroy(agent, nullptr, nullptr);
}

void navigation_service::register_os_destroy(iObstacleSet* set)
{
    if (m_current)
        m_current->register_destroy(nullptr, set, nullptr);
}

void navigation_service::on_object_unload(uobject* object)
{
    if (m_current)
        m_current->on_object_unload(object);
}

void navigation_service::mark_clear()
{
    if (!m_current)
        return;
    // The graph is only set aside here: get_ground_holder reports none from now on, while
    // get_ground_holder2 still reaches it until commit_clear deletes it.
    m_pending = m_current;
    m_current = nullptr;
}

void navigation_service::commit_clear()
{
    // Deleting null does nothing, so a commit without a preceding mark is harmless.
    delete m_pending;
    m_pending = nullptr;
}

nav::iPathEngine* navigation_service::path_engine()
{
    // The kit starts on first use. The record is made first because getIPathEngine needs the
    // addresses of its callbacks.
    if (!m_kit) {
        m_kit = new kit_record;
        m_kit->kit = nav::getIPathEngine(&m_kit->errors, &m_kit->allocator);
    }
    return m_kit->kit;
}

void navigation_service::clear_path_engine()
{
    if (!m_kit)
        return;
    // Shapes left in the pool die with the kit: the next level must not
    // find them.
    m_pool.clear();
    kit_record* record = m_kit;
    // m_kit is reset before the shutdown, so kit_running already reports false during it; the
    // record is deleted last because the kit may still call its allocator and error handler while
    // it shuts down.
    m_kit = nullptr;
    nav::shutDownPathEngine();
    delete record;
}

iObstacleSet* navigation_service::create_os()
{
    return m_current ? m_current->create_os() : nullptr;
}

void navigation_service::construct_obstacles(const named_shape* shapes, u32 n, const obstacle* names, u32 m,
                                             vfs::iwriter* first, vfs::iwriter* second, vfs::iwriter* third)
{
    // The sinks live on this stack frame and merely point at the writers, which stay the caller's.
    // Their order, first to third, is the order in which the builder receives them.
    writer_sink sinks[3] = {writer_sink(first), writer_sink(second), writer_sink(third)};
    ground::byte_sink* writers[3] = {&sinks[0], &sinks[1], &sinks[2]};
    ground::construct_obstacles(shapes, n, names, m, writers);
}

void navigation_service::construct_connections(const connection* records, u32 n, vfs::iwriter* first, vfs::iwriter* second,
                                               vfs::iwriter* third)
{
    writer_sink sinks[3] = {writer_sink(first), writer_sink(second), writer_sink(third)};
    ground::byte_sink* writers[3] = {&sinks[0], &sinks[1], &sinks[2]};
    ground::construct_connections(records, n, writers);
}

iShape* navigation_service::use_shape(float radius)
{
    // Asking for a shape starts the kit when none is running.
    return m_pool.use(path_engine(), radius);
}

void navigation_service::free_shape(iShape* shape)
{
    m_pool.release(shape);
}

iAgent* navigation_service::place_agent(iMesh* mesh, iShape* shape, const ground::pos& pos, uobject* owner)
{
    if (!mesh || !shape)
        return nullptr;
    iAgent* agent = mesh->placeAgent(shape, {pos.x, pos.y, pos.cell});
    // The owner is attached only when the mesh accepted the agent; a null result means a missing
    // argument or a failed placement.
    if (agent)
        agent->user_data = owner;
    return agent;
}

iShape* navigation_service::agent_shape(const iAgent* agent)
{
    return agent ? agent->getShape() : nullptr;
}

iAgent* navigation_service::set_agent(const iObstacleSet* set, u32 index)
{
    return set ? set->getAgent(index) : nullptr;
}

} // namespace uai
