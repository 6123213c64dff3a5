// The particles file's definitions: every version's fields, the held forms
// of times, boxes and flags, and a save that loads back the same.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "particles/effect_def.h"
#include "particles/system_def.h"
#include "support/colour_animations.h"
#include "support/log_capture.h"

namespace {

using particle_test::library_fixture;
using upapi::effect_def;

void set3(float (&to)[3], float x, float y, float z)
{
    to[0] = x, to[1] = y, to[2] = z;
}

// One effect as it is stored and the values expected after loading. Stored fields that a version
// does not use are given other values, such as the two 7s behind the single motion factor of
// version 1, so that reading them by mistake shows.
struct version_case {
    u16 version;
    u8 sort;
    u8 velocity_mode;
    u8 align_type;
    // The two switches of the old versions fold into one align type: motion alone gives 1, face
    // alone gives 0 and both together give 2. From version 3 on the type is stored directly and
    // these are left false.
    bool align_to_motion, face_align;
    float motion[3];
    // Held.
    u32 sort_held, velocity_held, align_held;
    // Where a version stores a single factor it is spread over all three axes: {3, 0, 0} is held
    // as {3, 3, 3}.
    float motion_held[3];
};

// Version 1 stores the sort as a bool, up to 4 the velocity mode as a bool,
// up to 2 the align type as two switches, up to 3 one motion factor.
const version_case version_cases[] = {
    {1, 5, 3, 0, true, false, {2, 7, 7}, 1, 1, 1, {2, 2, 2}},
    {2, 5, 2, 0, false, true, {3, 0, 0}, 5, 1, 0, {3, 3, 3}},
    {2, 1, 0, 0, true, true, {1, 0, 0}, 1, 0, 2, {1, 1, 1}},
    {3, 6, 0, 2, false, false, {0.5f, 9, 9}, 6, 0, 2, {0.5f, 0.5f, 0.5f}},
    {4, 7, 1, 1, false, false, {1, 2, 3}, 7, 1, 1, {1, 2, 3}},
    {5, 7, 3, 7, false, false, {4, 5, 6}, 7, 3, 7, {4, 5, 6}},
};

TEST_F(library_fixture, every_version_reads_its_own_forms)
{
    for (bool tagged : {false, true})
        for (const version_case& c : version_cases) {
            SCOPED_TRACE("version " + std::to_string(c.version) + (tagged ? " tagged" : " plain"));
            vfx::particles_file_record file;
            vfx::particle_effect_record e = vfx::particle_source_effect("v", "noise");
            e.version = c.version;
            e.sort = c.sort;
            e.velocity_scale_mode = c.velocity_mode;
            e.align_type = c.align_type;
            e.align_to_motion = c.align_to_motion;
            e.face_align = c.face_align;
            std::copy(std::begin(c.motion), std::end(c.motion), e.motion_factor);
            e.color_scale = 0.75f;  // a field after every conditional one
            file.effects.push_back(e);
            file.systems.push_back(vfx::particle_single_system("v"));
            load(file, tagged);
            effect_def* def = library.find_effect(str_shared("v"));
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def->sort_mode(), c.sort_held);
            EXPECT_EQ(def->velocity_scale_mode(), c.velocity_held);
            EXPECT_EQ(def->align_type(), c.align_held);
            EXPECT_EQ(def->motion_factor.x, c.motion_held[0]);
            EXPECT_EQ(def->motion_factor.y, c.motion_held[1]);
            EXPECT_EQ(def->motion_factor.z, c.motion_held[2]);
            // Checks that the reader is still in step. If one of the version's fields were read
            // with the wrong width, a plain file would shift everything behind it, and neither
            // this value nor the system after the effects would come out right.
            EXPECT_EQ(def->color_scale, 0.75f);
            EXPECT_NE(library.find_system(str_shared("v")), nullptr);
        }
}

TEST_F(library_fixture, fields_are_held_as_the_engine_uses_them)
{
    // Has to exist before the load, which looks up rate_anim by name: "demo_fire" is found, while
    // the unknown name in the second effect leaves a null animation and the effect is still
    // loaded.
    support::colour_animations animations({{"demo_fire", 300}});
    vfx::particles_file_record file;
    vfx::particle_effect_record e = vfx::particle_source_effect("boxed", "noise");
    e.force_aabb = true;
    // The corners are out of order on y, 5 against 2, and are sorted for each axis on loading,
    // giving 2 as the minimum and 5 as the maximum.
    set3(e.aabb_mn, 1, 5, -2);
    set3(e.aabb_mx, 3, 2, 4);
    e.initial_radius = 5000;
    e.time_limit = 1.5f;
    e.particles_life_time = 0.0333f;
    e.rate_anim = "demo_fire";
    e.physx_type = 13;  // low 3 bits
    e.adjust_by_aspect = true;
    e.uv_flip_v = true;
    e.framed = true, e.random_start_frame = true;
    e.frame_num = {0x0102, 0x0304};
    file.effects.push_back(e);
    vfx::particle_effect_record plain = vfx::particle_source_effect("plain", "noise");
    plain.aabb_mn[0] = -9;  // not kept without fl_force_aabb
    plain.rate_anim = "no_such_animation";
    file.effects.push_back(plain);
    load(file);

    const effect_def* boxed = library.find_effect(str_shared("boxed"));
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->force_aabb_min.x, 1);
    EXPECT_EQ(boxed->force_aabb_min.y, 2);
    EXPECT_EQ(boxed->force_aabb_min.z, -2);
    EXPECT_EQ(boxed->force_aabb_max.x, 3);
    EXPECT_EQ(boxed->force_aabb_max.y, 5);
    EXPECT_EQ(boxed->force_aabb_max.z, 4);
    // The stored 5000 is limited to 2048.
    EXPECT_EQ(boxed->initial_radius, 2048);
    EXPECT_EQ(boxed->time_limit, 1500u);
    EXPECT_EQ(boxed->particles_life_time, 33u);
    EXPECT_NE(boxed->rate_anim, nullptr);
    // 13 is 8 + 5; the bit worth 8 falls outside the three that are kept.
    EXPECT_EQ(boxed->physx_type(), 5u);
    // The mask also includes the u flip, which the file does not set, so the comparison proves
    // that it stays clear as well as that the other three are set.
    EXPECT_EQ(boxed->flags & (effect_def::fl_force_aabb | effect_def::fl_adjust_by_aspect | effect_def::fl_uv_flip_v |
                              effect_def::fl_uv_flip_u),
              effect_def::fl_force_aabb | effect_def::fl_adjust_by_aspect | effect_def::fl_uv_flip_v);
    EXPECT_EQ(boxed->frame_flags, effect_def::fl_framed | effect_def::fl_random_start_frame);
    ASSERT_EQ(boxed->frame_num.size(), 2u);
    EXPECT_EQ(boxed->frame_num[1], 0x0304);
    EXPECT_STREQ(boxed->texture_name.c_str(), "noise");

    const effect_def* unboxed = library.find_effect(str_shared("plain"));
    ASSERT_NE(unboxed, nullptr);
    // Without the flag the held box is inverted, its minimum at the largest float and above its
    // maximum. The -9 from the file must not show up in it.
    EXPECT_GT(unboxed->force_aabb_min.x, unboxed->force_aabb_max.x);
    EXPECT_EQ(unboxed->force_aabb_min.x, std::numeric_limits<float>::max());
    EXPECT_EQ(unboxed->rate_anim, nullptr);
}

// Negative values and NaN become 0, and whatever exceeds a u32 becomes its largest value: 5e9
// seconds would be 5e12 milliseconds. The limits have to be applied before the conversion, since
// turning a float outside the range into an integer is undefined behaviour.
TEST(particle_times, seconds_are_held_in_whole_milliseconds)
{
    const struct {
        float seconds;
        u32 ms;
    } cases[] = {
        {0, 0},
        {1.5f, 1500},
        {0.0333f, 33},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-1, 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {3600, 3600000},
        {5e9f, 0xFFFFFFFFu},
        {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upapi::seconds_to_ms(c.seconds), c.ms) << c.seconds;
}

TEST_F(library_fixture, damaged_sprite_sheets_count_as_unframed)
{
    // A sheet counts as framed only with a frame count above 0 and a wcount_p2 below 16. The cases
    // stand on both sides of each limit: 15 passes, 16 does not, and 255 fails even with a valid
    // count.
    const struct {
        u16 frame_count;
        u8 wcount_p2;
        bool framed;
    } cases[] = {{16, 3, true}, {0, 3, false}, {16, 15, true}, {16, 16, false}, {1, 255, false}};
    for (const auto& c : cases) {
        vfx::particles_file_record file;
        vfx::particle_effect_record e = vfx::particle_source_effect("sheet", "noise");
        e.framed = true;
        e.frame_count = c.frame_count;
        e.frame_wcount_p2 = c.wcount_p2;
        file.effects.push_back(e);
        load(file);
        const effect_def* def = library.find_effect(str_shared("sheet"));
        ASSERT_NE(def, nullptr);
        // The damaged numbers are held as they were read, and the frame flag is set in every case
        // here. Code that uses the sheet must therefore ask framed() and not rely on the flag.
        EXPECT_EQ(def->frame_count, c.frame_count);
        EXPECT_EQ(def->frame_wcount_p2, c.wcount_p2);
        EXPECT_EQ(def->framed(), c.framed) << c.frame_count << " " << int(c.wcount_p2);
    }
}

TEST_F(library_fixture, items_swap_their_two_low_flag_bits)
{
    vfx::particles_file_record file;
    vfx::particle_system_record s = vfx::particle_single_system("sys");
    s.time_limit = 2.5f;
    s.flags = 0xDEADBEEF;
    s.physx_alias = "sys_px";
    s.items[0].flags = 0x01;
    s.items[0].timetable_1 = 0.25f;
    s.items[0].freeze_time_2 = std::numeric_limits<float>::quiet_NaN();
    s.items[0].probability = 0.5f;
    s.items[0].on_death_effect_name = "after";
    vfx::particle_item_record second;
    second.flags = 0xFE;  // bits 6 and 7 are not the file's
    s.items.push_back(second);
    file.systems.push_back(s);
    load(file);
    upapi::system_def* sys = library.find_system(str_shared("sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->time_limit, 2500u);
    EXPECT_EQ(sys->flags, 0xDEADBEEFu);
    EXPECT_STREQ(sys->physics_variant_name.c_str(), "sys_px");
    ASSERT_EQ(sys->items.size(), 2u);
    // Bits 0 and 1 trade places, bits 6 and 7 of the file are dropped, and bit 6 is set on
    // loading. So 0x01 becomes 0x02 and then 0x42; 0xFE is cut to 0x3E, swapped to 0x3D and ends
    // as 0x7D.
    EXPECT_EQ(sys->items[0]->flags, 0x42);
    EXPECT_EQ(sys->items[1]->flags, 0x7D);
    EXPECT_EQ(sys->items[0]->timetable_1, 250u);
    // A time that is not a number is held as 0, by the same rule as for other seconds.
    EXPECT_EQ(sys->items[0]->freeze_time_2, 0u);
    EXPECT_EQ(sys->items[0]->probability, 0.5f);
    EXPECT_STREQ(sys->items[0]->on_death_effect_name.c_str(), "after");

    // Saved, the flags go back to the file's order without bits 6 and 7.
    const vfx::bytes again = saved();
    // A separate library, so that nothing found in it can be left over from the first load.
    upapi::particle_library reloaded;
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(again.data(), s32(again.size())));
    reloaded.load_file(*create_u_archive_stream(reader));
    upapi::system_def* back = reloaded.find_system(str_shared("sys"));
    ASSERT_NE(back, nullptr);
    // A save that forgot to swap back would write 0x02 for this item, and the second load would
    // then turn it into 0x41.
    EXPECT_EQ(back->items[0]->flags, 0x42);
    EXPECT_EQ(back->items[1]->flags, 0x7D);
}

// Compares the held fields one by one, so a new saved field needs a line here, or a writer that
// drops it goes unnoticed. The actions are not compared.
void expect_same_effect(const effect_def& a, const effect_def& b)
{
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.frame_flags, b.frame_flags);
    // Vectors are compared by their bytes, which is stricter than ==: 0 and -0 count as different,
    // and a NaN equals itself if its bits are the same.
    EXPECT_EQ(std::memcmp(&a.force_aabb_min, &b.force_aabb_min, sizeof(a.force_aabb_min)), 0);
    EXPECT_EQ(std::memcmp(&a.force_aabb_max, &b.force_aabb_max, sizeof(a.force_aabb_max)), 0);
    EXPECT_EQ(a.shader_name, b.shader_name);
    EXPECT_EQ(a.texture_name, b.texture_name);
    EXPECT_EQ(a.frame_size.x, b.frame_size.x);
    EXPECT_EQ(a.frame_size.y, b.frame_size.y);
    EXPECT_EQ(a.frame_speed, b.frame_speed);
    EXPECT_EQ(a.frame_count, b.frame_count);
    EXPECT_EQ(a.frame_wcount_p2, b.frame_wcount_p2);
    // Has to be an ASSERT, because the loop indexes both lists by the length of the first. It
    // leaves only this helper; the calling test goes on with the next effect.
    ASSERT_EQ(a.frame_num.size(), b.frame_num.size());
    for (u32 i = 0; i < a.frame_num.size(); ++i)
        EXPECT_EQ(a.frame_num[i], b.frame_num[i]);
    EXPECT_EQ(a.time_limit, b.time_limit);
    EXPECT_EQ(a.max_particles, b.max_particles);
    EXPECT_EQ(a.particles_life_time, b.particles_life_time);
    EXPECT_EQ(a.initial_radius, b.initial_radius);
    EXPECT_EQ(a.particle_max_size, b.particle_max_size);
    EXPECT_EQ(a.color_scale, b.color_scale);
    EXPECT_EQ(a.warmup_time, b.warmup_time);
    EXPECT_EQ(a.ext_shader_param, b.ext_shader_param);
    EXPECT_EQ(std::memcmp(&a.velocity_scale, &b.velocity_scale, sizeof(a.velocity_scale)), 0);
    EXPECT_EQ(std::memcmp(&a.still_rotation, &b.still_rotation, sizeof(a.still_rotation)), 0);
    EXPECT_EQ(std::memcmp(&a.motion_factor, &b.motion_factor, sizeof(a.motion_factor)), 0);
    EXPECT_EQ(a.rate_anim, b.rate_anim);
}

TEST_F(library_fixture, a_save_loads_back_to_equal_definitions)
{
    support::colour_animations animations({{"demo_fire", 300}});
    vfx::particles_file_record file = vfx::demo_particles();
    file.presets[5].damping = 0.125f;
    file.presets[5].acceleration[1] = 3;
    vfx::particle_effect_record& odd = file.effects[1];
    // Loads this effect through the old forms, with its alignment as switches, so the comparison
    // covers definitions that did not start out in the newest form. What must match is the held
    // result, not the file's bytes.
    odd.version = 2;
    odd.sort = 1;
    odd.align_to_motion = true;
    odd.force_aabb = true;
    set3(odd.aabb_mn, -1, -2, -3);
    set3(odd.aabb_mx, 1, 2, 3);
    odd.frame_num = {7, 8, 9};
    odd.still_rot_local = true;
    odd.still_rotation[0] = 0.5f;
    odd.use_parent_color = true;
    odd.warmup_time = 250;
    // 3.25 seconds are held as 3250 milliseconds and written as seconds again, so the value has to
    // survive both conversions.
    odd.time_limit = 3.25f;
    file.systems[0].physx_alias = "demo\\muzzle_smoke";
    for (bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "tagged" : "plain");
        load(file, tagged);
        upapi::particle_library again;
        const vfx::bytes bytes = saved(tagged);
        const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        again.load_file(*create_u_archive_stream(reader));
        // The counts are settled first, as the loops below index both libraries together.
        // Comparing by index also means that the save must keep the order of the definitions.
        ASSERT_EQ(again.effect_defs().size(), library.effect_defs().size());
        ASSERT_EQ(again.modif_defs().size(), library.modif_defs().size());
        ASSERT_EQ(again.system_defs().size(), library.system_defs().size());
        for (u32 i = 0; i < library.effect_defs().size(); ++i) {
            EXPECT_EQ(again.effect_defs()[i]->name, library.effect_defs()[i]->name);
            expect_same_effect(*again.effect_defs()[i], *library.effect_defs()[i]);
        }
        for (u32 i = 0; i < library.system_defs().size(); ++i) {
            const upapi::system_def& a = *again.system_defs()[i];
            const upapi::system_def& b = *library.system_defs()[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.time_limit, b.time_limit);
            EXPECT_EQ(a.physics_variant_name, b.physics_variant_name);
            ASSERT_EQ(a.items.size(), b.items.size());
            for (u32 k = 0; k < a.items.size(); ++k) {
                EXPECT_EQ(a.items[k]->flags, b.items[k]->flags);
                EXPECT_EQ(a.items[k]->main_effect_name, b.items[k]->main_effect_name);
                EXPECT_EQ(a.items[k]->probability, b.items[k]->probability);
            }
        }
        // This is the preset changed above at index 5, now asked for by its enumerator, so both
        // its place in the list and its changed values must survive the save.
        const upapi::physx_preset* smoke = again.get_physx_preset(upapi::pp_warm_smoke);
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->damping, 0.125f);
        EXPECT_EQ(smoke->acceleration.y, 3);
    }
}

} // namespace
