// A level's whole round trip through the engine's map loader: the level
// double (made behind the create hook for "G_LEVEL ") loads a list of
// plain, attached and parented objects written field by field, the
// campaign's first level moves the player's tree into the player range, the
// real scheduler runs frames, the registry saves the list, the level is torn
// down and set up again from the saved list, and both saves and the objects
// are the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/fs/package_fixture.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "loader_fixture.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_server.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/level_doubles.h"

namespace {

using loader_test::loader_fixture_t;
using loader_test::secondary_driver;

constexpr char campaign_start[] = "Tuvo\\l00_intro_1";

vfx::entity_fields listed(u32 class_id, u16 id, const char* name, u16 parent = 0xFFFF, const char* point = "")
{
    constexpr float origin[3] = {0, 0, 0};
    // The player's record has its own fields around the entity's.
    vfx::entity_fields fields =
        class_id == support::hero_class ? vfx::player_entity(class_id, id, name, origin) : vfx::entity_fields{};
    fields.spawn = {.class_id = class_id, .point = point, .id = id, .parent_id = parent};
    fields.object = {.name = name, .visual = "crate"};
    return fields;
}

// One object as the text of its fields, so that a difference reads plainly.
std::string fields_of(const uobject& object)
{
    std::string text;
    char part[160];
    const uobject* parent = object.parent.get();
    std::snprintf(part, sizeof part, "%u %s parent %u bone %u flags %08x base %u model %s scale %g %g %g |", object.id,
                  object.name().c_str(), parent ? parent->id : 0xFFFFu, object.att_bone_id, object.object_flags.load(),
                  object.base_id, object.model ? object.model->name().c_str() : "-", object.scale.x, object.scale.y,
                  object.scale.z);
    text += part;
    const float* pose = &object.xform.i.x;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(part, sizeof part, " %.9g", pose[i]);
        text += part;
    }
    text += " | offset";
    for (const auto& row : object.att_offset.m)
        for (float value : row) {
            std::snprintf(part, sizeof part, " %.9g", value);
            text += part;
        }
    text += " | children";
    for (const auto& child : object.children) {
        std::snprintf(part, sizeof part, " %u", child.get() ? child.get()->id : 0xFFFFu);
        text += part;
    }
    return text;
}

class level_round_trip : public loader_fixture_t<package_test::content_root> {
protected:
    void SetUp() override
    {
        loader_fixture_t<package_test::content_root>::SetUp();
        const vfx::content_file menu{"content\\maps\\Tuvo\\000\\level", {1}, false};
        const vfx::content_file level{std::string("content\\maps\\") + campaign_start + "\\level", {1, 2, 3}, false};
        ASSERT_TRUE(writer.write_base({{"content0", {campaign_start}, {menu, level}}})) << writer.error();
        reload();
        core.choose_edition();
        g_render = &models;
        g_spatial_space = &database;
        // The loader's fixture cleared both.
        g_game = &level_game;
        g_entities = registry;
    }
    void TearDown() override
    {
        registry->disconnect();
        g_spatial_space = nullptr;
        g_entity_scheduler.destroy();
        loader_fixture_t<package_test::content_root>::TearDown();
    }

    // The map load as "map" runs it, up to the running level.
    void load_level()
    {
        EXPECT_TRUE(engine.loader_execute(campaign_start, 0));
        let_time_pass(1001);
        if (iwaiter* waiting = engine.current_waiter())
            waiting->on_frame();
        EXPECT_EQ(engine.state(), cengine::state_running);
    }
    // Whole frames: the game half's scheduler pass and its jobs, then the
    // serial half.
    void run_frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            let_time_pass(33);
            engine.timing().update();
            g_entity_scheduler.update();
            while (!engine.pool().idle() || registry->ser_jobs.load() != 0)
                engine.pool().help();
            level_game.on_serial();
            g_entity_scheduler.commit();
            g_entity_scheduler.commit_sync();
        }
    }
    archive_test::bytes saved_list()
    {
        return archive_test::write_archive(vfx::entity_list_options, [&](u_archive& out) { registry->e_save(out); });
    }
    std::vector<std::string> objects()
    {
        std::vector<std::pair<u16, std::string>> listed_objects;
        for (const auto& ref : support::current_level()->loaded)
            if (const uobject* object = ref.get())
                listed_objects.emplace_back(object->id, fields_of(*object));
        std::sort(listed_objects.begin(), listed_objects.end());
        std::vector<std::string> out;
        for (auto& pair : listed_objects)
            out.push_back(std::move(pair.second));
        return out;
    }
    uobject* named(const char* name) { return registry->e_find(str_shared(name)).get(); }

    object_test::model_server models;
    object_test::counting_database database;
    support::level_session session;
    support::game_double& level_game = session.game;
    entities_server* const registry = session.registry;
    secondary_driver secondary;
};

TEST_F(level_round_trip, a_saved_level_sets_up_again_to_the_same_objects_and_bytes)
{
    const std::string main_bin = std::string("content\\maps\\") + campaign_start + "\\level.bin";
    std::vector<vfx::entity_fields> list = {
        listed(support::hero_class, 300, "hero"),
        listed(support::crate_class, 301, "gun", 300, "root"),
        listed(support::crate_class, 302, "scope", 301),
        listed(support::crate_class, 400, "crate"),
        listed(support::crate_class, 401, "lamp", 400),
    };
    list[0].object.pose[3][0] = 5;
    list[3].object.pose[3][2] = -2;
    list[1].spawn.offset[1][3] = 1.5f;
    level_game.files[main_bin] = vfx::entity_list(list);
    load_level();

    // The campaign's first level: the player's tree took the lowest player
    // ids and every moved object saw the moves.
    auto* player = static_cast<support::hero*>(g_level->player());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->id, 0);
    EXPECT_EQ(named("gun")->id, 1);
    EXPECT_EQ(named("scope")->id, 2);
    EXPECT_EQ(named("crate")->id, 400);
    const std::vector<std::pair<u16, u16>> moves = {{300, 0}, {301, 1}, {302, 2}};
    EXPECT_EQ(player->seen, moves);
    EXPECT_EQ(static_cast<support::crate*>(named("scope"))->seen, moves);
    EXPECT_TRUE(static_cast<support::crate*>(named("lamp"))->seen.empty());

    run_frames(5);
    EXPECT_EQ(named("gun")->parent.get(), player);
    EXPECT_EQ(named("scope")->parent.get(), named("gun"));
    EXPECT_EQ(named("lamp")->parent.get(), named("crate"));
    const archive_test::bytes first_save = saved_list();
    const std::vector<std::string> first_objects = objects();
    ASSERT_EQ(first_objects.size(), 5u);

    // The tear-down destroys everything twice: what the level's unload
    // made is gone too.
    std::vector<entities_core::object_ref> every;
    for (const auto& ref : support::current_level()->loaded)
        every.push_back(ref);
    entities_core::object_ref made_by_unload;
    support::current_level()->on_unload = [&] {
        u_vector<entities_core::object_ref> out;
        made_by_unload = registry->e_init_dynamic(out, entities_core::list_version, support::crate_class, 0,
                                                  str_shared("debris"), nullptr);
    };
    registry->disconnect();
    EXPECT_EQ(g_level, nullptr);
    EXPECT_EQ(registry->size(), 0u);
    EXPECT_EQ(made_by_unload.get(), nullptr);
    for (const auto& ref : every)
        EXPECT_EQ(ref.get(), nullptr);

    level_game.files[main_bin] = first_save;
    load_level();
    run_frames(5);
    EXPECT_EQ(saved_list(), first_save);
    EXPECT_EQ(objects(), first_objects);
    EXPECT_TRUE(static_cast<support::hero*>(g_level->player())->seen.empty()) << "nothing moved the second time";
}

} // namespace
