// The action factory over every type number, and the packed lists that a
// definition's actions build: gaps skipped, disabled actions left out, at
// most 128 kept, every record found by walking the sizes.

#include <vector>

#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "particles/action_kinds.h"
#include "particles/appearance_actions.h"
#include "particles/effect_def.h"
#include "particles/source_actions.h"
#include "support/colour_animations.h"
#include "support/log_capture.h"

namespace {

using particle_test::library_fixture;
using upapi::PActionBase;

// The records of a packed list, walked by their sizes to the terminator
// (which must lie inside the list).
std::vector<PActionBase> walk(const upapi::effect_base_def& def)
{
    std::vector<PActionBase> records;
    const u8* at = reinterpret_cast<const u8*>(def.actions);
    const u8* end = at + def.actions_size;
    for (;;) {
        EXPECT_LE(at + sizeof(PActionBase), end);
        if (at + sizeof(PActionBase) > end)
            break;
        PActionBase header;
        std::memcpy(&header, at, sizeof(header));
        if (header.size == 0)
            break;
        records.push_back(header);
        at += header.size;
    }
    return records;
}

// The bytes of the writer's default domains behind a kind's record: a
// sphere (40 bytes) for avoid, a plane (32) for bounce and the sink, a
// point (16) for the velocity sink, a sphere and a point for the jet, eight
// points for the source.
u32 default_domains_size(int type)
{
    switch (type) {
    case upapi::at_avoid: return 40;
    case upapi::at_bounce:
    case upapi::at_sink: return 32;
    case upapi::at_sink_velocity: return 16;
    case upapi::at_jet: return 40 + 16;
    case upapi::at_source: return 8 * 16;
    default: return 0;
    }
}

// A kind's record in a list, its domains behind it.
u32 built_size(int type) { return upapi::action_record_size(type) + default_domains_size(type); }

// An editing object made without domains counts a point for each it owns.
u32 bare_size(int type)
{
    switch (type) {
    case upapi::at_sink:
    case upapi::at_sink_velocity: return upapi::action_record_size(type) + 16;
    case upapi::at_jet: return upapi::action_record_size(type) + 32;
    case upapi::at_source: return upapi::action_record_size(type) + 128;
    default: return upapi::action_record_size(type);
    }
}

const std::vector<int> kinds = {0,  1,  3,  4,  5,  6,  7,  8,  13, 14, 15, 16, 17, 18, 20, 21,
                                22, 23, 24, 25, 27, 28, 29, 50, 51, 52, 53, 54, 55, 56, 57};

TEST(particle_actions, the_factory_knows_the_31_kinds_and_nothing_else)
{
    for (int type = -2; type <= 70; ++type) {
        upapi::ep_action* made = upapi::ep_action::create_action(type);
        const bool kind = std::find(kinds.begin(), kinds.end(), type) != kinds.end();
        EXPECT_EQ(made != nullptr, kind) << type;
        if (!made)
            continue;
        EXPECT_EQ(int(made->type), type);
        EXPECT_TRUE(made->enabled);
        EXPECT_EQ(made->mem_usage(), bare_size(type)) << type;
        EXPECT_GE(made->mem_usage(), sizeof(PActionBase));
        delete made;
    }
    EXPECT_EQ(upapi::ep_action::create_action(0x7FFFFFFF), nullptr);
    upapi::ep_action* source = upapi::ep_action::create_action(upapi::at_source);
    ASSERT_NE(static_cast<upapi::epa_source*>(source), nullptr);
    EXPECT_TRUE(static_cast<upapi::epa_source*>(source)->need_restart());
    delete source;
    for (int type : {53, 54, 55, 57}) {
        upapi::ep_action* anim = upapi::ep_action::create_action(type);
        EXPECT_TRUE(static_cast<upapi::epa_anim*>(anim)->need_restart());
        delete anim;
    }
}

TEST_F(library_fixture, every_kind_builds_its_record_and_the_list_walks_to_its_end)
{
    vfx::particles_file_record file;
    vfx::particle_effect_record e = vfx::particle_source_effect("all", "noise");
    e.actions.clear();
    // The animation kinds build with an animation the library has.
    support::colour_animations animations({{"fade", 1000}});
    u32 total = 0;
    for (int type : kinds) {
        e.actions.push_back({u16(type), true, "kind " + std::to_string(type)});
        e.actions.back().animator = "fade";
        total += built_size(type);
    }
    file.effects.push_back(e);
    for (bool tagged : {false, true}) {
        load(file, tagged);
        const upapi::effect_def* def = library.find_effect(str_shared("all"));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->actions_size, (total + 4 + 15) / 16 * 16);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(def->actions) % 16, 0u);
        const std::vector<PActionBase> records = walk(*def);
        ASSERT_EQ(records.size(), kinds.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].type, kinds[i]);
            EXPECT_EQ(records[i].size, built_size(kinds[i]));
            // Gravity alone stays out of the physics simulation.
            EXPECT_EQ(records[i].flags, kinds[i] == upapi::at_gravity ? 0 : PActionBase::runs_with_physx);
        }
    }
}

TEST_F(library_fixture, gaps_and_disabled_actions_are_left_out_and_128_kept)
{
    const struct {
        const char* name;
        std::vector<vfx::particle_action_record> actions;
        std::vector<u8> built;
    } cases[] = {
        {"none", {}, {}},
        {"gaps", {{22}, {2}, {7}, {19}, {26}, {49}, {53}}, {22, 7, 53}},
        {"disabled", {{22, false}, {7}, {20, false}}, {7}},
        // An animation whose name finds nothing, or that names none.
        {"unanimated", {{53}, {7}, {54}, {55}, {57}, {53}}, {7, 53}},
    };
    vfx::particles_file_record file;
    for (const auto& c : cases) {
        vfx::particle_effect_record e = vfx::particle_source_effect(c.name, "noise");
        e.actions = c.actions;
        file.effects.push_back(e);
    }
    support::colour_animations animations({{"fade", 1000}});
    file.effects[1].actions.back().animator = "fade";
    std::vector<vfx::particle_action_record>& unanimated = file.effects[3].actions;
    unanimated[0].animator = unanimated[2].animator = unanimated[3].animator = "missing";
    unanimated[5].animator = "fade";
    vfx::particle_effect_record many = vfx::particle_source_effect("many", "noise");
    many.actions.assign(130, {upapi::at_gravity});
    file.effects.push_back(many);
    file.modifs.push_back({"modif", {{7}, {30}, {51}}, std::nullopt});
    support::log_capture log;
    load(file);
    EXPECT_EQ(log.count("animates by no known colour animation: it is left out"), 4);
    for (const auto& c : cases) {
        const upapi::effect_def* def = library.find_effect(str_shared(c.name));
        ASSERT_NE(def, nullptr) << c.name;
        const std::vector<PActionBase> records = walk(*def);
        ASSERT_EQ(records.size(), c.built.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].type, c.built[i]) << c.name;
    }
    EXPECT_EQ(library.find_effect(str_shared("none"))->actions_size, 16u);
    const upapi::effect_def* full = library.find_effect(str_shared("many"));
    EXPECT_EQ(walk(*full).size(), upapi::max_actions);
    EXPECT_EQ(full->actions_size, (128 * 16 + 4 + 15) / 16 * 16);
    const upapi::modif_def* modif = library.find_modif(str_shared("modif"));
    ASSERT_NE(modif, nullptr);
    EXPECT_EQ(walk(*modif).size(), 2u);
}

} // namespace
