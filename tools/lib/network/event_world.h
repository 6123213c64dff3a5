#pragma once
// A net_world over a handful of plain objects named by their ids, for the
// game event tests: which are players, living, where they stand, who are
// friends; and what the core did to them (hits, uses, throws, destroys,
// clones, chat lines), recorded in order.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "network/net_capture.h"
#include "network/net_input.h"
#include "network/net_loot.h"
#include "network/net_world.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"

namespace vfx::net {

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;

// A script block of every interface the events call, journalling what it
// was told ("ctf 100 left", "hq", "input 7 9 3", "menu 7").
class script_block final : public vs::inet_ctf, public vs::inet_hq, public vs::inet_input, public vs::inet_menu_event {
public:
    void eval_state(const gtl::weak_ptr<uobject>& object, bool leave) override
    {
        told.push_back("ctf " + std::to_string(object.get() ? object.get()->id : 0xFFFF) +
                       (leave ? " left" : " entered"));
    }
    void ev_captured() override { told.push_back("hq"); }
    void net_handle(int code, int value, u32 second) override
    {
        told.push_back("input " + std::to_string(code) + " " + std::to_string(value) + " " + std::to_string(second));
    }
    void net_handle(int code) override { told.push_back("menu " + std::to_string(code)); }
    // Offers the input interface; a menu event block offers only that one.
    bool input = true;
    std::vector<std::string> told;
};

// What a net_world without a level, a property table or menus answers:
// no player, 16 plain properties, a level that runs; the tests' worlds of
// objects derive from it.
class level_less_world : public net_world {
public:
    str_shared object_name(const gtl::weak_ptr<uobject>&) const override { return {}; }
    gtl::weak_ptr<uobject> level_player() const override { return {}; }
    bool is_level_player(const gtl::weak_ptr<uobject>&) const override { return false; }
    u32 prop_count() const override { return 16; }
    bool prop_persistent(u32, s32&) const override { return false; }
    void prop_value_check(u32, s32&) const override {}
    str_shared level_map() const override { return {}; }
    bool level_running() const override { return true; }
    void host_lost() override {}
    void load_map(const char*) override {}
};

class event_world final : public level_less_world {
public:
    event_world() { net_world::install(this); }
    ~event_world() { net_world::install(nullptr); }

    // A new object under the id, standing at `at`.
    void add(u16 id, _vec3<float> at = {0, 0, 0}, bool player = false)
    {
        plain_ptr object(new plain);
        object->id = id;
        objects[id] = object;
        where[id] = at;
        if (player)
            players.insert(id);
    }
    void remove(u16 id) { objects.erase(id); }
    gtl::weak_ptr<uobject> ref(u16 id) const
    {
        auto found = objects.find(id);
        return found == objects.end() ? gtl::weak_ptr<uobject>() : gtl::weak_ptr<uobject>(found->second.get());
    }

    u16 entity_id(const gtl::weak_ptr<uobject>& object) const override
    {
        return object.get() ? object.get()->id : no_entity;
    }
    gtl::weak_ptr<uobject> find_entity(u16 id) const override { return ref(id); }
    bool alive(const gtl::weak_ptr<uobject>& object) const override
    {
        return object.get() && objects.count(object.get()->id) != 0;
    }
    gtl::weak_ptr<uobject> level_player() const override { return ref(local_player); }
    bool is_level_player(const gtl::weak_ptr<uobject>& object) const override
    {
        return entity_id(object) == local_player;
    }
    bool is_player(const gtl::weak_ptr<uobject>& object) const override
    {
        return alive(object) && players.count(entity_id(object)) != 0;
    }
    bool is_living(const gtl::weak_ptr<uobject>& object) const override
    {
        return alive(object) && dead.count(entity_id(object)) == 0;
    }
    bool position(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const override
    {
        if (!alive(object))
            return false;
        out = where.at(entity_id(object));
        return true;
    }
    bool hits_travel(const gtl::weak_ptr<uobject>&, u32, u32) const override { return true; }
    bool friends(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b) const override
    {
        return friendly.count({entity_id(a), entity_id(b)}) || friendly.count({entity_id(b), entity_id(a)});
    }
    void hit(const gtl::weak_ptr<uobject>& target, hit_info& h) override
    {
        hits.push_back({entity_id(target), h});
    }
    bool can_be_taken(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&) const override { return true; }
    void apply_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode, u8) override
    {
        uses.push_back({entity_id(user), entity_id(used), mode});
    }
    bool can_be_thrown(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&, u8) const override
    {
        return true;
    }
    void net_throw(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>&, const _vec3<float>&,
                   const _vec3<float>&, u32, u8, float) override
    {
        throws.push_back(entity_id(thrown));
    }
    loot_source* loot_source_of(const gtl::weak_ptr<uobject>& object) const override
    {
        return alive(object) && entity_id(object) == loot_bundle ? bundle : nullptr;
    }
    u32 family_ids(const gtl::weak_ptr<uobject>& object, u16* out, u32 capacity) const override
    {
        u32 count = 0;
        if (capacity && alive(object))
            out[count++] = entity_id(object);
        for (u16 child : children[entity_id(object)])
            if (count < capacity)
                out[count++] = child;
        return count;
    }
    void destroy_net(const gtl::weak_ptr<uobject>& object) override { destroyed.push_back(entity_id(object)); }
    // The signals that reached the level: "ID from ENTITY graph INDEX
    // scope S".
    void signal(u32 id, u16 entity, u16 graph_index, int scope) override
    {
        signals.push_back(std::to_string(id) + " from " + std::to_string(entity) + " graph " +
                          std::to_string(graph_index) + " scope " + std::to_string(scope));
    }
    std::vector<std::string> signals;
    bool show_chat(const str_shared& sender, const char* text) override
    {
        chat.push_back(std::string(sender.c_str() ? sender.c_str() : "") + ": " + text);
        return true;
    }

    // The relevance set's questions: every object a candidate, of priority
    // `priority` (1 when not listed), looking along `looks` (none when not
    // listed), the level loaded while `loaded`.
    bool relevance_candidate(const gtl::weak_ptr<uobject>& object) const override { return alive(object); }
    float net_priority(const gtl::weak_ptr<uobject>& object) const override
    {
        auto found = priority.find(entity_id(object));
        return found == priority.end() ? 1.0f : found->second;
    }
    bool eye_direction(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const override
    {
        auto found = looks.find(entity_id(object));
        if (found == looks.end())
            return false;
        out = found->second;
        return true;
    }
    bool level_loaded() const override { return loaded; }
    std::map<u16, float> priority;
    std::map<u16, _vec3<float>> looks;
    bool loaded = true;

    // Blocks by reference: the owner's id, the graph's index, the block's.
    using block_key = std::tuple<u16, u16, u16>;
    bool block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const override
    {
        for (const auto& [key, named] : block_keys)
            if (named == block) {
                std::tie(entity, graph, index) = key;
                return true;
            }
        return false;
    }
    net_block_targets find_block(u16 entity, u16 graph, u16 index) const override
    {
        auto found = blocks.find({entity, graph, index});
        if (found == blocks.end() || !alive(ref(entity)))
            return {};
        script_block* b = found->second;
        return {b, b, b->input ? b : nullptr, b};
    }
    // Clone events: every item but the group markers becomes a new object
    // under its new id, standing where its source stands; the new ids
    // each event made, in order, are journalled with the engine's clone
    // marker as the copies were made.
    bool serial_clone(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&,
                      const gtl::weak_ptr<ucover::cover>&, u_vector<net_clone_item>& items,
                      u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& made,
                      bool) override
    {
        std::vector<u16> ids;
        for (const net_clone_item& item : items) {
            if (item.is_marker() || !alive(ref(item.source_id)))
                continue;
            add(item.clone_id, where[item.source_id]);
            ids.push_back(item.clone_id);
            (void)sources.push_back(ref(item.source_id));
            (void)made.push_back(ref(item.clone_id));
        }
        clones.push_back(ids);
        clone_markers.push_back(engine.cloning);
        return true;
    }
    std::vector<std::vector<u16>> clones;
    std::vector<u8> clone_markers;

    // Snapshots: every object exports its position relative to the origin
    // (three floats) and `export_size` bytes in all (12 when not listed);
    // an import moves it there and is journalled with the bytes it was
    // given.
    bool has_entities() const override { return entities; }
    u32 net_type(const gtl::weak_ptr<uobject>& object) const override
    {
        auto found = net_types.find(entity_id(object));
        return found == net_types.end() ? 0 : found->second;
    }
    void net_export(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::istorage>& out,
                    const _vec3<float>& origin) const override
    {
        const u16 id = entity_id(object);
        const _vec3<float> at = where.at(id);
        out->w_float(at.x - origin.x);
        out->w_float(at.y - origin.y);
        out->w_float(at.z - origin.z);
        auto size = export_size.find(id);
        for (u32 i = 12; size != export_size.end() && i < size->second; ++i)
            out->w_u8(u8(i));
    }
    void net_import(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::ireader>& in,
                    const _vec3<float>& origin, u32 age) override
    {
        const u16 id = entity_id(object);
        imports.push_back({id, u32(in->elapsed()), age});
        _vec3<float> at;
        at.x = in->r_float() + origin.x;
        at.y = in->r_float() + origin.y;
        at.z = in->r_float() + origin.z;
        where[id] = at;
        // Reads past its record, as a faulty kind might: the core's
        // bounded reader keeps it there.
        (void)in->r_u32();
    }
    gtl::weak_ptr<uobject> control_entity() const override { return ref(controlled); }
    // The registry's garbage collections, counted.
    void collect_garbage() override { ++garbage_collections; }
    u32 garbage_collections = 0;
    // The local player's body takes the control (and the view).
    void play_local_body(const gtl::weak_ptr<uobject>& body) override { controlled = entity_id(body); }
    bool view_position(_vec3<float>& out) const override
    {
        out = view;
        return has_view;
    }
    // Ui clones: the objects each weapon data (sub-class, data id) makes
    // (none when not listed), ids drawn from 500 up, and what was made
    // (the data id, the ids, the parent, the engine's clone marker) or
    // given back. Data listed in
    // `ui_gone` is missing when the clone applies.
    u32 ui_clone_count(u32 sub_class, u32 data_id) const override
    {
        auto found = ui_counts.find({sub_class, data_id});
        return found == ui_counts.end() ? 0 : found->second;
    }
    u16 reserve_entity_id() override { return next_id++; }
    void release_entity_id(u16 id) override { released.push_back(id); }
    bool ui_clone(u32 sub_class, u32 data_id, const u16* ids, u32 count, u16 parent) override
    {
        if (ui_gone.count(data_id) || !ui_counts.count({sub_class, data_id}))
            return false;
        ui_made.push_back({data_id, std::vector<u16>(ids, ids + count), parent, engine.cloning});
        return true;
    }
    struct ui_record {
        u32 data_id;
        std::vector<u16> ids;
        u16 parent;
        u8 clone_marker;
    };
    std::map<std::pair<u32, u32>, u32> ui_counts;
    std::set<u32> ui_gone;
    u16 next_id = 500;
    std::vector<u16> released;
    std::vector<ui_record> ui_made;

    // The running level: `map`, running while `running`.
    str_shared level_map() const override { return map; }
    bool level_running() const override { return running; }
    void load_map(const char* name) override { told_map = str_shared(name); }
    str_shared map;
    bool running = true;
    // The map a client was told to load.
    str_shared told_map;

    // The joiner's quick save: `save` as the game's bytes while
    // `can_save`, followed with `places_in_save` by every object's id and
    // place; what quick_load was given, taken while `takes_save` (with
    // `places_in_save`, the places it names move there).
    bool quick_save(vfs::istorage& out) override
    {
        ++saves;
        if (!can_save)
            return false;
        out.w(save.data(), u32(save.size()));
        if (places_in_save)
            write_places(out);
        return true;
    }
    bool quick_load(const u8* data, u32 size) override
    {
        loaded_saves.emplace_back(data, data + size);
        if (!takes_save)
            return false;
        constexpr u32 place_size = 14;
        for (u32 at = u32(save.size()); places_in_save && at + place_size <= size; at += place_size) {
            vfs::reader_base in(data + at, s32(place_size));
            const u16 id = in.r_u16();
            _vec3<float>& place = where[id];
            place.x = in.r_float();
            place.y = in.r_float();
            place.z = in.r_float();
        }
        return true;
    }
    bool places_in_save = false;
    void write_places(vfs::istorage& out) const
    {
        for (const auto& [id, at] : where) {
            out.w_u16(id);
            out.w_float(at.x);
            out.w_float(at.y);
            out.w_float(at.z);
        }
    }
    std::vector<u8> save = {1, 2, 3, 4, 5};
    bool can_save = true;
    bool takes_save = true;
    u32 saves = 0;
    std::vector<std::vector<u8>> loaded_saves;

    struct import_record {
        u16 id;
        u32 bytes;
        u32 age;
    };
    bool entities = true;
    std::map<u16, u32> net_types;
    std::map<u16, u32> export_size;
    std::vector<import_record> imports;
    u16 controlled = no_entity;
    _vec3<float> view = {0, 0, 0};
    bool has_view = false;

    std::map<block_key, script_block*> blocks;
    // What block_reference names: a stand-in pointer per reference.
    std::vector<std::pair<block_key, const vs::block*>> block_keys;

    std::map<u16, plain_ptr> objects;
    std::map<u16, _vec3<float>> where;
    std::set<u16> players;
    std::set<u16> dead;
    std::set<std::pair<u16, u16>> friendly;
    mutable std::map<u16, std::vector<u16>> children;
    u16 local_player = no_entity;
    u16 loot_bundle = no_entity;
    loot_source* bundle = nullptr;

    struct hit_record {
        u16 target;
        hit_info hit;
    };
    struct use_record {
        u16 user, used;
        u32 mode;
    };
    std::vector<hit_record> hits;
    std::vector<use_record> uses;
    std::vector<u16> throws;
    std::vector<u16> destroyed;
    std::vector<std::string> chat;
};

} // namespace vfx::net
