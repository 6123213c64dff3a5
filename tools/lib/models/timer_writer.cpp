/*
 * Builds two wrist timers, one digital and one analog, as model files on disk and as config data.
 * write_demo_timers runs timer_files once for each model, and a single flag decides whether the
 * skeleton gets parameters for the hands. The config side is separate: the two record functions
 * fill the fields that write_timer_record serialises, and add_demo_timer_data adds the sequences
 * of the analog hands. The halves meet only through names, so locators, bones, hands and model
 * names must agree between them.
 */
#include "models/timer_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/math/matrix.h"
#include "game_data/hud_container_writer.h"
#include "models/arms_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

// The case: 4.4 x 2.8 cm, 1 cm deep, its face toward the eye (-z) 6 mm in
// front of the locator it hangs at, on the wrist.
constexpr float case_centre[3] = {0, 0.004f, -0.001f};
constexpr float case_half[3] = {0.022f, 0.014f, 0.005f};
// Half a millimetre before the case's front, which lies at -0.001 - 0.005 = -0.006, so that what
// hangs at the locators isn't sunk in the box.
constexpr float face_z = -0.0065f;
// Each name serves as a skeleton parameter, a sequence and a motion file; a rename has to reach
// all three, which is why they share this array.
const char* const hand_names[4] = {"sec", "min", "hour", "timer"};

skeleton_point locator(const char* name, float x, float y)
{
    skeleton_point point{.name = name, .parent = "root"};
    point.t[0] = x, point.t[1] = y, point.t[2] = face_z;
    return point;
}

skeleton_file timer_skeleton(bool analog)
{
    skeleton_file file;
    file.crc = demo_timer_skeleton_crc;
    // For the analog timer this is also the folder that write_demo_timers puts the hands' motions
    // in.
    file.motions = analog ? demo_timer_Oska_model : demo_timer_model;
    // The order counts: the skin box in timer_files is bound to bone 0, the root.
    file.bones = {{.name = "root", .parent = ""}, {.name = "light_bone", .parent = "root"}};
    const float y = case_centre[1];
    // The four digit places mirror about the centre in two pairs: 9 mm apart within a pair, 13 mm
    // across the middle.
    file.locators = {locator("locator0", -0.0155f, y), locator("locator1", -0.0065f, y),
                     locator("locator2", 0.0065f, y), locator("locator3", 0.0155f, y),
                     locator("locator_text", 0, y)};
    if (analog)
        for (const char* name : hand_names)
            file.params.push_back({.name = name, .b = 0, .e = 12, .loop = 0});
    return file;
}

std::vector<std::pair<std::string, bytes>> timer_files(const char* name, bool analog)
{
    const std::string base = name;
    model_file model;
    model.skeleton_name = base + ".skeleton";
    model.lod_meshes = std::vector<std::string>{base + "_lod0"};
    model.hit_preset.clear();
    render_model_file skin = stretched_skin_box(0, case_centre, case_half);
    skin.texture = demo_arms_texture;
    // Skeleton and mesh carry the same crc. The paths use backslashes, which write_demo_timers
    // turns round before writing.
    return {{"content\\meshes\\" + base + ".skeleton.bin", skeleton_bytes(timer_skeleton(analog))},
            {"content\\meshes\\" + base + ".model", model_bytes(model)},
            {"content\\meshes\\" + base + "_lod0.mesh",
             render_model_bytes(skin_mesh_file({skin}, demo_timer_skeleton_crc))}};
}

} // namespace

void write_timer_record(u_archive& out, const timer_record_fields& f)
{
    out.w_str(0, "hud_model", "ref_model", str_shared(f.hud_model.c_str()));
    write_hud_time_motions(out, {});
    out.w_bool(0, "disable_hud_anim", "bool", true);
    out.w_str(0, "attach_hud_loc", "locator_str", str_shared(f.attach_hud_loc.c_str()));
    _matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    out.w_pose(0, "hud", "pose", identity);
    out.w_bool(0, "allow_inertion", "bool", false);
    out.w_fp32(0, "tend_to_speed", "fp32", 0);
    out.w_fp32(0, "fov_coef_tend", "fp32", 0);
    out.w_fp32(0, "hud_anim_speed", "fp32", 1);
    const auto colour = [&out](const char* key, u32 argb) {
        // Unpacks ARGB into red, green, blue, alpha: 0xFF204060 gives {32, 64, 96, 255}. The shift
        // is on an unsigned value, so a full alpha stays 255 and doesn't turn negative.
        out.w_vec4i(0, key, "vec4i",
                    _vec4<s32>{s32((argb >> 16) & 0xFF), s32((argb >> 8) & 0xFF), s32(argb & 0xFF), s32(argb >> 24)});
    };
    if (f.digital) {
        out.w_fp32(0, "font_size", "fp32", f.font_size);
        out.w_str(0, "font_name", "stringz", str_shared(f.font_name.c_str()));
        out.w_str(0, "locator_text", "stringz", str_shared("locator_text"));
        colour("color", f.color);
        colour("color_active", f.color_active);
        colour("color_time", f.color_time);
        colour("color_vs", f.color_vs);
        // Key and value are the same word, and must name the locators that timer_skeleton places.
        for (const char* key : {"locator0", "locator1", "locator2", "locator3"})
            out.w_str(0, key, "stringz", str_shared(key));
    }
    out.w_str(0, "light_bone", "stringz", str_shared(f.light_bone.c_str()));
    out.w_str(0, "snd_adj", "sound", str_shared(f.snd_adj.c_str()));
    // Raised 14 mm and brought 20 mm toward the eye, which looks from -z.
    out.w_vec3f(0, "light_offset", "vec3f", _vec3<float>{0, 0.014f, -0.02f});
    out.w_u8(0, "light_scurve", "u8", 0);
    out.w_color_vec4f(0, "light_color", "color, vec4f", _vec4<float>{0.2f, 0.6f, 0.3f, 1});
    out.w_fp32(0, "light_radius", "fp32", f.light_radius);
    out.w_color_vec4f(0, "light_color_active", "color, vec4f", _vec4<float>{0.3f, 1, 0.4f, 1});
    out.w_fp32(0, "light_radius_active", "fp32", f.light_radius_active);
}

timer_record_fields demo_timer_record()
{
    timer_record_fields f;
    f.hud_model = demo_timer_model;
    return f;
}

timer_record_fields demo_timer_Oska_record()
{
    timer_record_fields f;
    f.hud_model = demo_timer_Oska_model;
    // Leaves the font, colours and digit locators out of the record.
    f.digital = false;
    return f;
}

void add_demo_timer_data(chunk_file& config)
{
    sequence_set sequences;
    for (const char* name : hand_names) {
        sequence_record hand = sequence(name, {name});
        hand.looped = true;
        sequences.sequences.push_back(hand);
    }
    // Filed under the analog model's name alone, as the digital timer has no hands to move.
    config.chunk(sequence_chunk_id(demo_timer_Oska_model), sequence_archive(sequences));
}

bool write_demo_timers(const std::filesystem::path& tree)
{
    // The pairs are taken by value below because the path is edited in place.
    for (const auto& [name, analog] : {std::pair{demo_timer_model, false}, std::pair{demo_timer_Oska_model, true}})
        for (auto [path, data] : timer_files(name, analog)) {
            // Outside Windows a backslash is an ordinary character in a file name, so without this
            // the whole path would become one oddly named file.
            std::replace(path.begin(), path.end(), '\\', '/');
            // The first failure ends the run; files already written stay on disk.
            if (!write_file(tree / path, data))
                return false;
        }
    for (const char* name : hand_names)
        if (!write_file(tree / "content" / "motions" / demo_timer_Oska_model / (std::string(name) + ".m2"),
                        motion_file_bytes(still_root_motion(demo_timer_skeleton_crc, 2, 12))))
            return false;
    return true;
}

} // namespace vfx
