#pragma once
// A kind of world object that the class registry makes from entity
// records, a server registry with a render and a spatial database of test
// doubles around it, and the steps of loading and saving lists into it.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "level/entity_list_writer.h"
#include "network/net_core.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_server.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace list_test {

using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;
using support::log_capture;

inline constexpr u32 listed_class = 0x7E570001u;
inline constexpr u32 singleton_class = 0x7E570002u;
inline constexpr u32 unknown_class = 0x7E57FFFFu;
inline constexpr u32 listed_static = 5;

// Tells what the registry asked of it: link corrections with their maps,
// and the two hooks of copying.
class listed_kind : public uobject {
public:
    bool is_dynamic() const override { return dynamic; }
    bool is_players_hands() const override { return hands; }
    void correct_links(const void* map) override
    {
        const auto& ids = *static_cast<const entities_core::id_map*>(map);
        links_corrected_with = ids.size();
        corrected_ids.clear();
        for (const auto& pair : ids)
            corrected_ids.emplace_back(pair.first, pair.second);
    }
    void on_was_cloned() override { ++copies_made; }
    void on_after_cloned(const object_ref& parent) override
    {
        ++copied;
        copied_under = parent.get();
    }

    u32 links_corrected_with = 0;
    std::vector<std::pair<u16, u16>> corrected_ids;
    int copies_made = 0;
    int copied = 0;
    uobject* copied_under = nullptr;

    bool dynamic = false;
    bool hands = false;
};

using listed = uobject_t<listed_kind, 0, 25>;

// Something the registry makes that is no world object.
class lone_singleton : public iconstructable {};

inline void install_list_kinds()
{
    static const bool installed = obj_factory().register_constructor(
                                      new support::shared_record_manager<listed>(listed_class, listed_static)) &&
                                  obj_factory().register_constructor(
                                      new object_manager_simple<lone_singleton>(singleton_class));
    ASSERT_TRUE(installed);
}

// A network core that records the destructions asked of it and plays the
// part it is given (-1 single play, 0 the host, else a client).
class recording_network final : public net_core {
public:
    void send_destroy(const gtl::weak_ptr<uobject>& object, const str_shared&, bool soft) override
    {
        sent.push_back(object.get());
        softly.push_back(soft);
    }
    s32 local_player_index() const override { return player_index; }

    std::vector<uobject*> sent;
    std::vector<bool> softly;
    s32 player_index = -1;
};

inline vfx::entity_fields entity(u16 id, const char* name, u16 parent = 0xFFFF, const char* point = "")
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = listed_class, .static_id = listed_static, .point = point, .id = id,
                    .parent_id = parent};
    fields.object = {.name = name, .visual = "crate"};
    return fields;
}

class list_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_list_kinds();
        previous_render = g_render;
        previous_database = g_spatial_space;
        g_render = &render;
        g_spatial_space = &database;
        registry = new entities_server;
        g_entities = registry;
    }
    void TearDown() override
    {
        // A test's network is gone by now: the objects go without it.
        unet = nullptr;
        engine.network_mode = 0;
        registry->e_destroy();
        g_entities = nullptr;
        delete registry;
        g_render = previous_render;
        g_spatial_space = previous_database;
        g_level = nullptr;
        engine.serialization = 0;
        g_entity_scheduler.destroy();
    }
    // Loads the list as the level code does: parameters, then the array.
    std::vector<uobject*> load(const bytes& list)
    {
        reading in(list);
        u16 version = 0;
        EXPECT_TRUE(entities_core::e_load_params(*in, version));
        u_vector<entities_core::object_ref> loaded;
        if (auto records = in->r_array(0, "entities", "rec_%04d"))
            registry->e_load_recursive(version, loaded, *records, 0);
        registry->e_perform_deff_actions();
        std::vector<uobject*> objects;
        for (const auto& ref : loaded)
            objects.push_back(ref.get());
        return objects;
    }
    bytes saved_list()
    {
        return write_archive(vfx::entity_list_options, [&](u_archive& out) { registry->e_save(out); });
    }
    uobject* find(u16 id) { return registry->e_find_simple(id).get(); }
    listed* find_listed(u16 id) { return static_cast<listed*>(find(id)); }

    object_test::model_server render;
    object_test::counting_database database;
    urender::server* previous_render = nullptr;
    uSpatialDB* previous_database = nullptr;
    entities_server* registry = nullptr;
};

} // namespace list_test
