#pragma once
// game_net_world: the game's side of the network core's net_world, over
// the entity registry, the level, the game's "net_props" table and the
// menus. The start-up installs one for the run.
//
// Threads: the main thread, as the core calls it.

#include "network/net_world.h"

class game_net_world final : public net_world {
public:
    u16 entity_id(const gtl::weak_ptr<uobject>& object) const override;
    gtl::weak_ptr<uobject> find_entity(u16 id) const override;
    str_shared object_name(const gtl::weak_ptr<uobject>& object) const override;
    bool alive(const gtl::weak_ptr<uobject>& object) const override;
    gtl::weak_ptr<uobject> level_player() const override;
    bool is_level_player(const gtl::weak_ptr<uobject>& object) const override;
    u32 prop_count() const override;
    bool prop_persistent(u32 id, s32& default_value) const override;
    void prop_value_check(u32 id, s32& value) const override;
    // The level's name; it runs past its start frames.
    str_shared level_map() const override;
    bool level_running() const override;
    // Hides the current page and shows "mp_game_disconnect".
    void host_lost() override;
    // "change_map_cl" while a level is loaded, else "map", then the
    // loader's wait ends.
    void load_map(const char* map) override;
    void apply_difficulty() override;

    // The object side of game events, over uobject and the level.
    bool is_player(const gtl::weak_ptr<uobject>& object) const override;
    bool is_living(const gtl::weak_ptr<uobject>& object) const override;
    bool position(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const override;
    bool hits_travel(const gtl::weak_ptr<uobject>& target, u32 bone, u32 second_bone) const override;
    bool friends(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<uobject>& initiator) const override;
    u32 weapon_index(u32 weapon_class) const override;
    u32 weapon_class(u32 index) const override;
    void hit(const gtl::weak_ptr<uobject>& target, hit_info& hit) override;
    bool can_be_taken(const gtl::weak_ptr<uobject>& used, const gtl::weak_ptr<uobject>& player) const override;
    void apply_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode,
                   u8 value) override;
    bool can_be_thrown(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                       u8 flags) const override;
    void net_throw(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                   const _vec3<float>& position, const _vec3<float>& velocity, u32 time, u8 flags,
                   float speed) override;
    loot_source* loot_source_of(const gtl::weak_ptr<uobject>& object) const override;
    u32 family_ids(const gtl::weak_ptr<uobject>& object, u16* out, u32 capacity) const override;
    void destroy_net(const gtl::weak_ptr<uobject>& object) override;
    // A "[chat] name: text" line, while a level exists.
    bool show_chat(const str_shared& sender, const char* text) override;
    // The level's signal bus (signal_received), while a level exists.
    void signal(u32 id, u16 entity, u16 graph_index, int scope) override;
    void perform_deferred() override;
    void collect_garbage() override;
    // The relevance set's questions, over the object's own virtuals and
    // the level's load state.
    bool relevance_candidate(const gtl::weak_ptr<uobject>& object) const override;
    float net_priority(const gtl::weak_ptr<uobject>& object) const override;
    bool eye_direction(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const override;
    bool level_loaded() const override;
    // Through the script core's references (vs::block::serialize, the
    // quiet deserialize).
    // Snapshots: the object's own network virtuals; the level's control
    // entity; the engine camera's position.
    bool has_entities() const override;
    u32 net_type(const gtl::weak_ptr<uobject>& object) const override;
    void net_export(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::istorage>& out,
                    const _vec3<float>& origin) const override;
    void net_import(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::ireader>& in,
                    const _vec3<float>& origin, u32 age) override;
    gtl::weak_ptr<uobject> control_entity() const override;
    void play_local_body(const gtl::weak_ptr<uobject>& body) override;
    bool view_position(_vec3<float>& out) const override;
    // The joiner's quick save: the game's quick save packed as a save
    // file, and its quick load through the engine's loader.
    bool quick_save(vfs::istorage& out) override;
    bool quick_load(const u8* data, u32 size) override;
    bool block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const override;
    net_block_targets find_block(u16 entity, u16 graph, u16 index) const override;
    // Ui clones over the level's weapon tables and the entity registry.
    u32 ui_clone_count(u32 sub_class, u32 data_id) const override;
    u16 reserve_entity_id() override;
    void release_entity_id(u16 id) override;
    bool ui_clone(u32 sub_class, u32 data_id, const u16* ids, u32 count, u16 parent) override;
    // Covers by their id, the index of the level's cover manager.
    u16 cover_index(const gtl::weak_ptr<ucover::cover>& cover) const override;
    gtl::weak_ptr<ucover::cover> find_cover(u16 index) const override;
    // Through the level's do_serial_clone; false without a level.
    bool serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& place,
                      const gtl::weak_ptr<ucover::cover>& cover, u_vector<net_clone_item>& items,
                      u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones,
                      bool clone_flag) override;
};

// A use event's effect on the objects, in single play and from the
// network alike: modes 0 to 4 by a living player through the used object's
// use operations; explode (5) without a user; arm, disarm, the medkit (8)
// and the navigation interests (9, 10) with one; a player's call-out (11)
// through its net_apply_use_info.
void apply_object_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode, u8 value);
