#include "demo/devices/demo_medkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "demo/demo_frames.h"
#include "demo/devices/demo_devices.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game/items/medkit.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Frames of an injection (30 a second): a second and a half, the case
// up in the hands all along.
constexpr u32 inject_frames = 45;
constexpr u32 medkit_key = 44;
// The view model's ampoule positions: locators "ampule_0" to "ampule_4",
// each hanging from its bone "b_ampule_0" to "b_ampule_4" (bones 3 to 7 of
// weapon_model_files' skeleton, after the root, "b_fire" and "b_shell").
constexpr const char* ampoule_locator = "ampule_";
constexpr const char* ampoule_bone_prefix = "b_ampule_";
constexpr u8 first_ampoule_bone = 3;
constexpr u16 medkit_view_bones = first_ampoule_bone + medkit::ampoules;

medkit* the_medkit()
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(demo_carried_medkit_name)).get() : nullptr;
    return object ? object->dcast_medkit() : nullptr;
}

// The case's ampoule bones the skeleton of its view model has, and those
// it draws; none without a view model in the hands.
std::pair<u32, u32> ampoules_drawn(const medkit& kit)
{
    // Only the medkit kind's manager makes its view models.
    const auto* view = static_cast<const medkit_hud_item*>(kit.hud_item());
    const uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    if (!skeleton || !view->params)
        return {0, 0};
    u32 bones = 0, drawn = 0;
    for (u16 bone : view->params->ampule_bones)
        if (bone != medkit_hud_item::no_bone) {
            ++bones;
            drawn += skeleton->bone_drawn(bone) ? 1 : 0;
        }
    return {bones, drawn};
}

// The save's name (its file is in the user data folder).
constexpr const char* save_name = "demo_medkit";

} // namespace

medkit_record demo_medkit_record()
{
    medkit_record r;
    r.device.caption = "demo_medkit";
    r.device.hud_model = demo_medkit_hud_model;
    r.device.ui = {.id = 74, .description = "medkit_desc", .long_description = "medkit_long_desc"};
    r.device.device.device_dress_anim = {};
    r.device.device.device_idle_anim = {};
    r.device.device.device_remove_anim = {};
    // At half health the restore runs at 0.05 a second (0.1 above 0.6):
    // a factor of 2 lifts health by 0.3 in about 2 s, well inside 6 s.
    r.regeneration_boost_time = 6;
    r.regeneration_boost_factor = 2;
    r.event_heal = "medkit_heal";
    r.anim = "medkit_inject";
    r.bone_ampule_prefix = ampoule_bone_prefix;
    return r;
}

void add_demo_medkit_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_MEDKIT, CLSID_MEDKIT, demo_medkit_static_id),
                 medkit_static_data(demo_medkit_record(), false));
}

bool write_demo_medkit_model(const std::filesystem::path& tree)
{
    // In hud space (the eye at the origin looking along +z): the case low
    // in the middle of the view, the ampoules upright on its top, a row
    // across it.
    const float case_centre[3] = {0.02f, -0.17f, 0.42f}, case_half[3] = {0.07f, 0.02f, 0.04f};
    std::vector<render_model_file> skins = {stretched_skin_box(0, case_centre, case_half)};
    std::vector<std::string> locators;
    for (u32 i = 0; i < medkit::ampoules; ++i) {
        const float centre[3] = {case_centre[0] + 0.025f * (float(i) - 2), -0.133f, case_centre[2]};
        const float half[3] = {0.007f, 0.017f, 0.007f};
        skins.push_back(stretched_skin_box(u8(first_ampoule_bone + i), centre, half));
        locators.push_back(ampoule_locator + std::to_string(i));
    }
    for (render_model_file& skin : skins)
        skin.texture = "demo\\ragdoll";
    for (auto [path, data] : weapon_model_files(demo_medkit_hud_model, locators, demo_medkit_hud_model, {}, skins)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    const std::filesystem::path folder = tree / "content" / "motions" / demo_medkit_hud_model;
    for (u32 i = 0; i < medkit::ampoules; ++i) {
        motion_file inject = still_root_motion(weapon_skeleton_crc, medkit_view_bones, inject_frames);
        inject.tags = std::vector<motion_tag>{{.time = float(inject_frames) / 60.0f, .name = "medkit_heal", .value = 0}};
        const std::string name = "medkit_inject" + std::to_string(i) + ".m2";
        if (!write_file(folder / name, motion_file_bytes(inject)))
            return false;
    }
    return true;
}

entity_fields demo_medkit_entity(u16 parent_id, const float (&position)[3])
{
    return demo_medkit_entity(demo_carried_medkit_id, demo_carried_medkit_name, parent_id, position, 0x46);
}

entity_fields demo_medkit_entity(u16 id, const std::string& name, u16 parent_id, const float (&position)[3],
                                 u8 flags0)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "MEDKIT");
    fields.spawn.static_id = demo_medkit_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = flags0});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
        write_medkit_level_part(out, demo_medkit_ampoules);
    };
    return fields;
}

demo_heal_result demo_heal(void (*frame)(), int frame_limit)
{
    demo_heal_result result;
    medkit* kit = the_medkit();
    cplayer* hero = demo_level_player();
    if (!kit || !hero) {
        result.missing = kit ? "player" : demo_carried_medkit_name;
        return result;
    }
    hero->health = demo_medkit_start_health;
    result.health_before = hero->health;
    const u32 before = kit->units();
    // A device put away before (the charger) takes the keys until it is.
    for (int i = 0; i < frame_limit && hero->charger_is_hidding(); ++i)
        frame();
    (void)hero->rcv_key_press(medkit_key, 0, 0, 0);
    (void)hero->rcv_key_release(medkit_key, 0, 0, 0);
    const float goal = demo_medkit_start_health + demo_medkit_heal - 1e-4f;
    for (int i = 0; i < frame_limit && !result.healed; ++i) {
        frame();
        const auto [bones, drawn] = ampoules_drawn(*kit);
        result.ampoule_bones = std::max(result.ampoule_bones, bones);
        result.ampoules_shown = std::max(result.ampoules_shown, drawn);
        result.injected = result.injected || kit->units() + 1 == before;
        // Only the boost counts: the plain regeneration is slower and the
        // boost ends with regen_state 0.
        result.healed = result.injected && hero->regen_state == 1 && hero->health >= goal;
    }
    result.ampoules_left = kit->units();
    result.health_after = hero->health;
    return result;
}

bool print_demo_heal(const demo_heal_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: no %s for the medkit\n", result.missing.c_str());
        return false;
    }
    if (!result.injected || !result.healed || result.ampoules_left != demo_medkit_ampoules - 1) {
        std::printf("demo_devices: the medkit did not heal (injected %d, %u ampoules left, health %.3f to %.3f)\n",
                    int(result.injected), result.ampoules_left, double(result.health_before),
                    double(result.health_after));
        return false;
    }
    std::printf("demo_devices: the medkit's case showed %u of its %u ampoules\n", result.ampoules_shown,
                result.ampoule_bones);
    if (result.ampoule_bones != medkit::ampoules || result.ampoules_shown != demo_medkit_ampoules)
        return false;
    std::printf("demo_devices: the medkit healed %d\n", int(std::lround(demo_medkit_heal * 100)));
    return true;
}

demo_medkit_save_result demo_save_medkit(int frame_limit)
{
    demo_medkit_save_result result;
    if (const char* failed = demo_save_and_load(save_name, frame_limit, [] {}, [] {})) {
        result.failed = failed;
        return result;
    }
    const medkit* kit = the_medkit();
    if (!kit) {
        result.failed = "the loaded level has no medkit";
        return result;
    }
    result.ampoules = kit->units();
    return result;
}

bool print_demo_medkit_save(const demo_medkit_save_result& result)
{
    if (!result.failed.empty()) {
        std::printf("demo_devices: the medkit's save and load failed: %s\n", result.failed.c_str());
        return false;
    }
    std::printf("demo_devices: the medkit kept %u ampoules through a save and load\n", result.ampoules);
    return result.ampoules == demo_medkit_ampoules - 1;
}

} // namespace vfx
