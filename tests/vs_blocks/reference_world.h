#pragma once
// A world for the reference blocks and their users: a registry of objects
// that carry labels and enemies, a level whose player a test names, a
// network core whose player records a test fills, a cover table, and
// script graphs owned by the world's objects.
//
//   auto owner = spawn(300, "owner");
//   vs::core& graph = graph_of(owner.get());
//   auto& self = add(graph, new vs::entity_self);
//   auto& user = add(graph, new ref_test::target_user);
//   link(user.target, self);
//   run(graph);                        // user.journal: "attach owner"
//
// target_user attaches to its targets when it links and detaches from them,
// as they were cached, when it unlinks (once each, as blocks must); router passes target questions on to
// the blocks linked to its output while `routes` is set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/cover/ucover.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "level/script_writer.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/parent_context.h"
#include "objects/entities/registry_fixture.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_entity.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace ref_test {

using strings = std::vector<std::string>;

inline std::string name_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found ? found->name().c_str() : "";
}

inline u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// A block's own fields as a graph record holds them, in a plain archive.
inline vfx::bytes block_record(const vfx::script_block& block)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, block); });
}

// ---- the world ----

class world_object : public registry_test::recorder {
public:
    const str_shared& label() const override { return tag; }
    object_ref player_enemy() const override { return enemies[0]; }
    object_ref player_enemy_mp() const override { return enemies[1]; }
    object_ref npc_enemy() const override { return enemies[2]; }
    object_ref monster_enemy() const override { return enemies[3]; }

    str_shared tag;
    object_ref enemies[4];
};
using object = uobject_t<world_object, 0, 25>;
using object_ptr = gtl::intrusive_ptr<object>;


class network : public net_core {
public:
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        for (const auto& [who, record] : records)
            if (who == object.get())
                return &record;
        return nullptr;
    }
    // The slot is the record's place in the list.
    u32 find_player_idx(const gtl::weak_ptr<uobject>& object) const override
    {
        for (u32 slot = 0; slot < records.size(); ++slot)
            if (records[slot].first == object.get())
                return slot;
        return 0xFFFFFFFF;
    }

    std::vector<std::pair<const uobject*, net_player>> records;
};

// The cover table a test fills: `count` covers whose ids are their
// positions, and the name table as given.
class cover_table {
public:
    cover_table(u32 count, std::vector<std::pair<const char*, u16>> names)
    {
        EXPECT_TRUE(m_manager.covers.resize(count));
        for (u32 i = 0; i < count; ++i)
            m_manager.covers[i].cover_id = u16(i);
        for (const auto& [name, id] : names)
            EXPECT_TRUE(m_manager.names.push_back({str_shared(name), id}));
        m_previous = std::exchange(ucover_manager, &m_manager);
    }
    ~cover_table() { ucover_manager = m_previous; }
    cover_table(const cover_table&) = delete;
    cover_table& operator=(const cover_table&) = delete;

    ucover::cover& operator[](u32 id) { return m_manager.covers[id]; }

private:
    ucover::manager m_manager;
    ucover::manager* m_previous = nullptr;
};

// ---- blocks that use references ----

class target_user : public vs::block {
public:
    void enumerate_output_pins(output_enumerator each) override { each(target, "target"); }
    void link() override
    {
        ++links;
        if (std::exchange(attached, true))
            return;
        target.handle_target(fastdelegate::MakeDelegate<&target_user::attach>(this), 0);
    }
    void unlink() override
    {
        ++unlinks;
        if (std::exchange(attached, false))
            target.handle_target(fastdelegate::MakeDelegate<&target_user::detach>(this), 1);
    }

    void attach(const gtl::weak_ptr<uobject>& object) { journal.push_back("attach " + name_of(object)); }
    void detach(const gtl::weak_ptr<uobject>& object) { journal.push_back("detach " + name_of(object)); }

    // The targets as a fresh query (or a cached one) finds them.
    strings targets(int cached = 0) const
    {
        strings found;
        const int count = vs::target_ref::get_targets_count(target, cached);
        for (int i = 0; i < count; ++i)
            found.push_back(name_of(vs::target_ref::get_target(target, u32(i), cached, 0)));
        return found;
    }

    vs::target_ref target;
    strings journal;
    bool attached = false;
    int links = 0;
    int unlinks = 0;
};

class router : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void enumerate_output_pins(output_enumerator each) override { each(out, "out"); }
    bool get_output(vs::pin_output*& pin, int mode) override
    {
        modes.push_back(mode);
        if (!routes)
            return false;
        pin = &out;
        return true;
    }
    void pass() {}

    vs::pin_input in{this, vs::on<&router::pass>{}};
    vs::pin_output out;
    bool routes = true;
    std::vector<int> modes;
};

// The first input of the block: the one a link to it reaches.
inline vs::pin_input& input_of(vs::block& item)
{
    vs::input_pins pins;
    vs::collect_inputs(item, pins);
    EXPECT_FALSE(pins.empty());
    return *pins[0];
}

// ---- the fixture ----

class world : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        m_level = std::exchange(g_level, &the_level);
        m_net = std::exchange(unet, &the_network);
    }
    void TearDown() override
    {
        for (auto& graph : m_graphs)
            graph->unload();
        m_graphs.clear();
        engine.network_mode = 0;
        unet = m_net;
        g_level = m_level;
        registry_fixture::TearDown();
    }

    object_ptr spawn(u16 id, const char* name, const char* tag = nullptr)
    {
        object_ptr made(new object);
        made->name(str_shared(name));
        if (tag)
            made->tag = str_shared(tag);
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    static void adopt(uobject& parent, uobject& child)
    {
        child.set_parent(uobject::object_ref(&parent), parent_context{});
    }
    // A new object made a child of `parent`.
    object_ptr spawn_child(uobject& parent, u16 id, const char* name, const char* tag = nullptr)
    {
        object_ptr made = spawn(id, name, tag);
        adopt(parent, *made);
        return made;
    }
    void destroy(object_ptr& item)
    {
        registry->e_unregister(uobject::object_ref(item.get()), 0);
        item.reset();
    }

    // A graph owned by `owner` (none for null), unloaded at the end.
    vs::core& graph_of(uobject* owner)
    {
        m_graphs.push_back(std::make_unique<vs::core>(owner));
        return *m_graphs.back();
    }
    // Links a graph made by hand (a new graph reads as linked).
    static void run(vs::core& graph)
    {
        graph.unlink_flag();
        graph.link(0u);
    }
    // The block in the graph, as a graph that loads it leaves it.
    template <class T>
    static T& add(vs::core& graph, T* item)
    {
        EXPECT_TRUE(graph.add_block(item));
        item->parent(&graph);
        return *item;
    }
    static void link(vs::pin_output& out, vs::block& to) { EXPECT_TRUE(out.link(&input_of(to))); }

    support::player_level the_level;
    network the_network;

private:
    igame_level* m_level = nullptr;
    net_core* m_net = nullptr;
    std::vector<std::unique_ptr<vs::core>> m_graphs;
};

} // namespace ref_test
