// The level's signal bus driven by arbitrary bytes: signals that peers send
// (a signal id, then a graph reference: entity id and graph index, both
// straight from the packet) mixed with subscriptions, removals and raises,
// also from inside handlers, nested a few deep. Whatever the bytes, nothing
// may crash, and each time the outermost call has returned the table is
// sorted by name, holds no blank entry and nothing is pending.
//
// World: objects 300 to 303 with one graph each; 301 is attached to 300,
// 303 is a proxy listing 302. Eight listeners, each subscribed on behalf of
// one of those graphs (or none).

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "game/level/level_signal_bus.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_core.h"
#include "fuzz_target.h"

namespace {

using plain = uobject_t<uobject, 1, 25>;
using proxy_object = uobject_t<uobject_proxy, 1, 25>;

constexpr u32 object_count = 4;
constexpr u32 listener_count = 8;
constexpr int deepest = 4;

const char* const s_names[] = {"alpha", "beta", "gamma", ""};

// The rest of the input, read by the top level and by handlers alike.
struct input {
    const uint8_t* at;
    size_t left;

    bool take(void* out, size_t n)
    {
        if (left < n)
            return false;
        __builtin_memcpy(out, at, n);
        at += n;
        left -= n;
        return true;
    }
    u8 byte()
    {
        u8 value = 0;
        take(&value, 1);
        return value;
    }
};

struct signal_world {
    signal_world()
    {
        g_entities = &registry;
        for (u32 i = 0; i < object_count; ++i) {
            uobject* made = i == 3 ? static_cast<uobject*>(new proxy_object) : new plain;
            objects[i] = made;
            registry.e_register(made, u16(300 + i));
            graphs[i] = new vs::core(made);
            made->vs_graph = graphs[i];
        }
        objects[1]->set_parent(uobject::object_ref(objects[0].get()), parent_context{});
        objects[3]->dcast_uobject_proxy()->add_entity(uobject::object_ref(objects[2].get()));
    }
    ~signal_world()
    {
        for (u32 i = 0; i < object_count; ++i) {
            objects[i]->vs_graph = nullptr;
            delete graphs[i];
        }
        g_entities = nullptr;
    }

    entities_server registry;
    gtl::intrusive_ptr<uobject> objects[object_count];
    vs::core* graphs[object_count] = {};
};

signal_world* s_world = nullptr;
level_signal_bus* s_bus = nullptr;
input s_input;
int s_depth = 0;

void step();

struct listener {
    void on_signal()
    {
        // Every nested step takes input, so the work stays bounded by it.
        if (s_depth >= deepest || s_input.left == 0)
            return;
        ++s_depth;
        step();
        --s_depth;
    }
    level_signal_bus::handler handler() { return level_signal_bus::handler::bind<&listener::on_signal>(this); }
};
listener s_listeners[listener_count];

// A graph of the world, or none.
vs::core* graph(u8 pick)
{
    return pick % (object_count + 1) < object_count ? s_world->graphs[pick % (object_count + 1)] : nullptr;
}

str_shared name(u8 pick)
{
    return str_shared(s_names[pick % 4]);
}

void step()
{
    const u8 op = s_input.byte();
    const u8 a = s_input.byte();
    const u8 b = s_input.byte();
    switch (op % 6) {
    case 0:
        s_bus->subscribe(name(a), s_listeners[b % listener_count].handler(), graph(b / listener_count));
        break;
    case 1:
        s_bus->unsubscribe(name(a), s_listeners[b % listener_count].handler());
        break;
    case 2:
        s_bus->signal(name(a), graph(b), b & 0x80 ? 1 : 0);
        break;
    case 3:
        s_bus->signal(a & 1 ? name(a / 2).crc() : u32(a), graph(b), b & 1);
        break;
    default: {
        u32 id = 0;
        u16 entity = 0;
        u16 graph_index = 0;
        s_input.take(&id, sizeof id);
        s_input.take(&entity, sizeof entity);
        s_input.take(&graph_index, sizeof graph_index);
        s_bus->signal_received(a & 1 ? name(a / 2).crc() : id, entity, str_shared("peer"), graph_index, b & 1);
        break;
    }
    }
}

void check_table()
{
    check(s_bus->pending() == 0);
    const auto& table = s_bus->table();
    for (u32 i = 0; i < table.size(); ++i) {
        check(!table[i].second.call.empty());
        check(i == 0 || !(table[i].first < table[i - 1].first));
    }
}

} // namespace

FUZZ_TARGET(level_signal_bus)(const uint8_t* data, size_t size)
{
    static signal_world made;
    s_world = &made;
    level_signal_bus bus;
    s_bus = &bus;
    s_input = {data, size};
    while (s_input.left > 0) {
        step();
        check_table();
    }
    s_bus = nullptr;
    return 0;
}
