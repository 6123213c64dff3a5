#pragma once
// A network core that plays the host (local player index 0) or a client and
// keeps a copy of every clone item list it queues.

#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/startup/game_net_world.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"

namespace level_test {

// The game's net_world for the clone tests, which also names the script
// blocks that ask for copies by a reference of its own: the owner's id,
// graph 0 and the block's place in `blocks`. A block whose target is
// cleared is gone: its reference finds nothing.
class clone_world final : public net_world {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    clone_world() { net_world::install(this); }
    ~clone_world() { net_world::install(nullptr); }
    clone_world(const clone_world&) = delete;
    clone_world& operator=(const clone_world&) = delete;

    u16 entity_id(const object_ref& object) const override { return game.entity_id(object); }
    object_ref find_entity(u16 id) const override { return game.find_entity(id); }
    str_shared object_name(const object_ref& object) const override { return game.object_name(object); }
    bool alive(const object_ref& object) const override { return game.alive(object); }
    object_ref level_player() const override { return game.level_player(); }
    bool is_level_player(const object_ref& object) const override { return game.is_level_player(object); }
    u32 prop_count() const override { return game.prop_count(); }
    bool prop_persistent(u32 id, s32& value) const override { return game.prop_persistent(id, value); }
    void prop_value_check(u32 id, s32& value) const override { game.prop_value_check(id, value); }
    str_shared level_map() const override { return game.level_map(); }
    bool level_running() const override { return game.level_running(); }
    void host_lost() override {}
    void load_map(const char*) override {}
    void perform_deferred() override { game.perform_deferred(); }
    u16 cover_index(const gtl::weak_ptr<ucover::cover>& cover) const override { return game.cover_index(cover); }
    gtl::weak_ptr<ucover::cover> find_cover(u16 index) const override { return game.find_cover(index); }
    bool serial_clone(const object_ref& source, const object_ref& place, const gtl::weak_ptr<ucover::cover>& cover,
                      u_vector<net_clone_item>& items, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                      bool clone_flag) override
    {
        return game.serial_clone(source, place, cover, items, sources, clones, clone_flag);
    }
    bool block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const override
    {
        for (u32 i = 0; i < blocks.size(); ++i)
            if (blocks[i].named == block) {
                entity = owner, graph = 0, index = u16(i);
                return true;
            }
        return false;
    }
    net_block_targets find_block(u16 entity, u16 graph, u16 index) const override
    {
        net_block_targets found;
        if (entity == owner && graph == 0 && index < blocks.size())
            found.clone = blocks[index].target;
        return found;
    }
    struct named_block {
        const vs::block* named;
        vs::iaction_clone* target;
    };
    std::vector<named_block> blocks;
    u16 owner = 400;
    game_net_world game;
};

// The host (index 0) or a client; keeps a copy of every item list it queues.
class clone_network final : public net_core {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    using clone_item = entities_core::clone_item;

    s32 local_player_index() const override { return player_index; }
    bool is_client() const override { return player_index > 0; }
    void send_clone(const object_ref& source, u_vector<clone_item>& items, const object_ref& place,
                    const gtl::weak_ptr<ucover::cover>& cover, const object_ref& holder, int clone_flag,
                    const clone_origin& origin) override
    {
        sent.emplace_back(items.begin(), items.end());
        net_core::send_clone(source, items, place, cover, holder, clone_flag, origin);
    }
    std::vector<std::vector<clone_item>> sent;
    s32 player_index = 0;
};

// A network core whose player table names the peers' objects, and which
// carries one object's network record to another as a state packet would:
// the sender's export, read back by the copy's import.
class record_network final : public net_core {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    const net_player* find_player(const object_ref& object) const override
    {
        const u32 slot = find_player_idx(object);
        return slot < players.size() ? &players[slot] : nullptr;
    }
    u32 find_player_idx(const object_ref& object) const override
    {
        for (u32 i = 0; i < players.size(); ++i)
            if (object.get() && players[i].object.get() == object.get())
                return i;
        return 0xFFFFFFFF;
    }
    // Adds a player's record for `object`; false when the table is full.
    bool join(uobject& object)
    {
        net_player record;
        record.object = object_ref(&object);
        return players.push_back(record);
    }
    // The sender's record into the copy; the record's length.
    u32 relay(uobject& sender, uobject& copy, u32 age = 0)
    {
        gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
        sender.net_export(out, {0, 0, 0});
        last_record.assign(out->begin(), out->begin() + out->size());
        copy.net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size())), {0, 0, 0},
                        age);
        return u32(out->size());
    }
    // The uses sent: the used object and the mode.
    void send_use(const object_ref& user, const object_ref& used, euse_mode mode, u8 extra) override
    {
        (void)user, (void)extra;
        uses.push_back({used.get(), u32(mode)});
    }
    struct use {
        const uobject* used;
        u32 mode;
    };
    std::vector<u8> last_record;
    std::vector<use> uses;
};

} // namespace level_test
