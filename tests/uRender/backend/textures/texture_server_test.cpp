// The texture server, render textures and the streaming cache on the
// headless OpenGL device.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/textures/dds_file.h"
#include "uRender/backend/textures/texture_cache.h"
#include "uRender/backend/textures/texture_server_fixture.h"

namespace {

using namespace texture_test;
using vfx::bytes;

// A level of a device texture as OpenGL holds it.
bytes gpu_level(const urender::ogl_tex& texture, u32 level, u32 size)
{
    // OpenGL writes the level's full compressed size into the buffer and isn't told how long the
    // buffer is, so `size` must cover it: 2048 bytes for a 64 x 64 DXT1 level, 4096 for DXT5. The
    // texture stays bound to its target afterwards.
    bytes pixels(size);
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::glBindTexture(texture.target(), texture.name());
    gl::glGetCompressedTexImage(texture.target(), GLint(level), pixels.data());
    return pixels;
}

// Builds the expected bytes of a single-coloured level: block compression stores each 4 x 4 square
// on its own, so a flat image is one block over and over.
bytes repeated(const bytes& block, u32 times)
{
    bytes out;
    for (u32 i = 0; i < times; ++i)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

// A name is cut down before the lookup: what follows a slash goes, then the extension, and "x=a*2"
// leaves the "a" between the signs. Different spellings must give the same object, or one image
// would be held twice. A null or empty name falls back to "invalid".
TEST_F(texture_server_test, names_are_normalised_found_and_moved_forward)
{
    textures::server& server = *gres_texture();
    const rtexture_ref a = server.create_texture("a/b.dds");
    EXPECT_STREQ(a->surface_name().c_str(), "a");
    EXPECT_EQ(server.create_texture("a.tga/opt"), a);
    EXPECT_EQ(server.create_texture("x=a*2"), a);
    EXPECT_STREQ(server.create_texture(nullptr)->surface_name().c_str(), "invalid");
    EXPECT_STREQ(server.create_texture("")->surface_name().c_str(), "invalid");

    // Finds where "a" stands in the server's list. One more lookup must move it exactly one place
    // towards the front, which can only be seen if it isn't first already; hence the ASSERT on
    // `before`. The loop ends because `a` is in the list.
    u32 before = 0;
    while (server.texture(before) != a.get())
        ++before;
    ASSERT_GT(before, 0u);
    server.create_texture("a");
    EXPECT_EQ(server.texture(before - 1), a.get());

    // Aliases: "stone" is "rock", with rock's description.
    const rtexture_ref stone = server.create_texture("stone");
    EXPECT_STREQ(stone->surface_name().c_str(), "rock");
    EXPECT_EQ(stone->description()->width(), 2048u);
    EXPECT_EQ(server.get_handle(str_shared("stone")), server.get_handle(str_shared("rock")));
}

TEST_F(texture_server_test, placeholders_by_type_and_format)
{
    textures::server& server = *gres_texture();
    struct row {
        const char* texture;
        const char* placeholder;
    };
    // The type chooses first, then for type 0 the format: "rock" is type 0 without alpha, "metal"
    // type 0 with alpha, "mul" type 1, and the bump placeholder, type 5, stands in for itself.
    // "odd_type" is type 3, which has no placeholder, so callers must be ready for null.
    const row rows[] = {{"rock", "_streamer\\diffuse"}, {"metal", "_streamer\\diffusea"},
                        {"mul", "_streamer\\mul2x"},    {"_streamer\\bump", "_streamer\\bump"},
                        {"odd_type", nullptr}};
    for (const row& r : rows) {
        rtexture* placeholder = server.get_placeholder(*server.create_texture(r.texture));
        if (!r.placeholder)
            EXPECT_EQ(placeholder, nullptr);
        else
            EXPECT_STREQ(placeholder ? placeholder->surface_name().c_str() : "", r.placeholder) << r.texture;
    }
    // The placeholders are static textures: loaded whole, and kept.
    rtexture* diffuse = server.get_placeholder(*server.create_texture("rock"));
    ASSERT_NE(diffuse->device_texture(), nullptr);
    EXPECT_TRUE(diffuse->flags() & rtexture::flag_unstreamed);
    EXPECT_GT(diffuse->loaded_kb() + 1, 0u);
    diffuse->reload();
    EXPECT_NE(diffuse->device_texture(), nullptr);
}

// A static texture's file goes to the GPU level by level, and its staging
// copy, which nothing reads back, goes once every level is uploaded.
TEST_F(texture_server_test, a_static_texture_reaches_the_gpu_whole_and_gives_its_staging_copy_back)
{
    // Rebuilds the file the fixture stored for "_streamer\\diffuse", with the same size, colour
    // and format, so that its bytes can be compared with what the device holds. A change to that
    // static texture in the fixture has to be made here too.
    const bytes file = vfx::dds_file(vfx::solid_image(16, 16, 0xFF808080), vfx::dds_format::dxt1);
    dds::header header;
    const char* error = nullptr;
    ASSERT_TRUE(dds::read_dds_header(file.data(), file.size(), header, error)) << error;
    ASSERT_GT(header.levels, 1u);
    rtexture* diffuse = gres_texture()->get_placeholder(*gres_texture()->create_texture("rock"));
    ASSERT_NE(diffuse, nullptr);
    const urender::ogl_tex* device = diffuse->device_texture();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->staging(), nullptr);
    u64 at = dds::header_size;
    // Levels follow the header without gaps, so `at` moves on by each level's size. For DXT1, edge
    // 16 takes 128 bytes, 8 takes 32 and 4 takes 8; edges 2 and 1 still take one whole block of 8,
    // and the edge stops at 1 instead of reaching 0.
    for (u32 level = 0, edge = 16; level < header.levels; ++level, edge = edge > 1 ? edge / 2 : 1) {
        const u32 size = u32(dds::level_size(header.format, edge, edge));
        const bytes expected(file.begin() + long(at), file.begin() + long(at + size));
        EXPECT_EQ(gpu_level(*device, level, size), expected) << "level " << level;
        at += size;
    }
}

TEST_F(texture_server_test, a_static_texture_without_its_file_ends_the_wait)
{
    // SetUp has already started the server once, before this capture existed, so the start-up is
    // run again to have its messages heard. That hw_initialize returns at all is part of the
    // check: the file that isn't there must count as finished. The texture still counts among the
    // six.
    support::log_capture log;
    gres_texture()->hw_destroy();
    gres_texture()->hw_initialize();
    EXPECT_TRUE(log.has("not-found: static_missing"));
    EXPECT_TRUE(log.has("** static textures (6) ="));
    EXPECT_EQ(gres_texture()->static_count(), 6u);
}

TEST_F(texture_server_test, detail_and_bump_values_come_from_the_descriptions)
{
    // "detailed" holds the detail values itself, but its parallax and displacement come from
    // "bumpy", the bump texture it names. Stored values lose precision: an intensity of 0.5 comes
    // back as 31 of 63 steps times 1.5, about 0.738, and a bump height of 0.25 as 31 steps of
    // 0.0078125, about 0.242, which gives a parallax scale of about 0.039.
    const rtexture_ref detailed = gres_texture()->create_texture("detailed");
    EXPECT_TRUE(detailed->flags() & rtexture::flag_companions);
    EXPECT_FLOAT_EQ(detailed->detail_u_scale(), 4.0f);
    EXPECT_FLOAT_EQ(detailed->detail_v_scale(), 0.5f);
    EXPECT_FLOAT_EQ(detailed->detail_intensity(), 31.0f / 63.0f * 1.5f);
    EXPECT_FLOAT_EQ(detailed->parallax_scale(), 0.0095f / (31 * 0.0078125f));
    EXPECT_FLOAT_EQ(detailed->displacement_height(), 0.02f);

    support::log_capture log;
    // The bump name leads to no description, so there is no height to divide by: the scale stays 0
    // and a message names the culprit.
    const rtexture_ref orphan = gres_texture()->create_texture("orphan");
    EXPECT_TRUE(log.has("!A texture without metadata 'nobody' assigned as bump"));
    EXPECT_FLOAT_EQ(orphan->parallax_scale(), 0.0f);

    const rtexture_ref plain = gres_texture()->create_texture("rock");
    EXPECT_FALSE(plain->flags() & rtexture::flag_companions);
    EXPECT_FLOAT_EQ(plain->detail_u_scale(), 8.0f);
    // No description: a private 1 x 1 one.
    const rtexture_ref unknown = gres_texture()->create_texture("unknown_texture");
    EXPECT_TRUE(unknown->flags() & rtexture::flag_no_description);
    EXPECT_EQ(unknown->description()->width(), 1u);
    EXPECT_FLOAT_EQ(unknown->description()->displacement_height, 0.005f);
}

TEST_F(texture_server_test, a_reload_restarts_streaming_and_keeps_the_static_textures)
{
    support::log_capture log;
    const rtexture_ref rock = gres_texture()->create_texture("rock");
    rock->apply(1);
    ASSERT_NE(rock->slot(), nullptr);
    struct listener {
        void heard() { ++count; }
        int count = 0;
    } sky;
    // The listener points to a local object, so it is taken off again with an empty one right
    // after the reload; left in place, it would be called on a dead object at the next reload.
    gres_texture()->on_reload(textures::server::reload_listener::bind<&listener::heard>(&sky));
    gres_texture()->reload_textures();
    gres_texture()->on_reload({});
    EXPECT_EQ(sky.count, 1) << "the renderer hears of the reload (the sky forgets its cubes)";
    EXPECT_TRUE(log.has("~ reloading stale textures..."));
    EXPECT_EQ(rock->slot(), nullptr);
    EXPECT_FALSE(rock->flags() & rtexture::flag_loaded);
    rock->apply(1);
    EXPECT_NE(rock->slot(), nullptr);
    // No texture is bound while waiting: the frames only let the streaming server run dry, so that
    // the static textures requested again by the reload have arrived before they are looked at.
    // "static_missing" is left out below because it has no file to load.
    ASSERT_TRUE(frames_until({}, [&] { return m_streamer.empty(); }, 500));
    for (u32 i = 0; i < gres_texture()->static_count(); ++i) {
        const rtexture* texture = gres_texture()->static_texture(i);
        if (!(texture->surface_name() == str_shared("static_missing"))) {
            EXPECT_NE(texture->device_texture(), nullptr) << texture->surface_name().c_str();
        }
    }
}

TEST_F(texture_server_test, cleanup_drops_what_only_the_server_holds)
{
    textures::server& server = *gres_texture();
    // The returned reference is dropped at once, which leaves the server's list as the only
    // holder; `held` keeps a second one. "$skybox" must survive although this case holds no
    // reference to it.
    server.create_texture("only_listed");
    const rtexture_ref held = server.create_texture("held");
    const u32 count = server.texture_count();
    server.cleanup();
    EXPECT_LT(server.texture_count(), count);
    // `dropped` starts true and is cleared by a match, while the other two start false and are set
    // by one, so a single pass over the list answers all three.
    bool skybox = false, kept = false, dropped = true;
    for (u32 i = 0; i < server.texture_count(); ++i) {
        const char* name = server.texture(i)->surface_name().c_str();
        skybox |= std::strcmp(name, "$skybox") == 0;
        kept |= std::strcmp(name, "held") == 0;
        dropped &= std::strcmp(name, "only_listed") != 0;
    }
    EXPECT_TRUE(skybox);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(dropped);
}

// The caches keep their layers and slot counts, but a slot costs no memory
// until a texture first fills it: start-up touches none of it.
TEST_F(texture_server_test, cache_slots_are_made_bare_and_filled_when_first_used)
{
    textures::server& server = *gres_texture();
    // Layers run from the largest to the smallest, so index 0 is 2048, 2 is 512 and 3 is 64; other
    // cases pick layers by these numbers. Rows of `counts` are DXT1, then DXT5, and differ only in
    // the number of 64 slots.
    const u32 sizes[] = {2048, 1024, 512, 64};
    const u32 counts[2][4] = {{16, 57, 210, 576}, {16, 57, 210, 408}};
    for (u32 c = 0; c < 2; ++c) {
        textures::cache& cache = c ? server.dxt5() : server.dxt1();
        for (u32 l = 0; l < textures::cache::layer_count; ++l) {
            textures::layer& layer = cache[l];
            ASSERT_EQ(layer.slot_count(), counts[c][l]) << c << " " << l;
            EXPECT_EQ(layer.size(), sizes[l]);
            for (u32 s = 0; s < layer.slot_count(); ++s) {
                ASSERT_TRUE(layer.slot(s).device_texture()) << c << " " << l << " " << s;
                EXPECT_EQ(layer.slot(s).device_texture()->staging(), nullptr) << c << " " << l << " " << s;
            }
        }
    }
    const rtexture_ref rock = server.create_texture("rock");
    rock->apply(1.0f);
    ASSERT_TRUE(rock->slot());
    EXPECT_NE(rock->slot()->device_texture()->staging(), nullptr) << "filled with its average colour";
}

// At process exit a slot may hold the last reference to its texture (the
// server's list has gone before its caches): the layer lets the texture go
// while the slot is still whole, instead of the texture dropping itself out
// of a slot in the middle of its destruction.
TEST_F(texture_server_test, a_layer_that_goes_with_the_last_reference_to_its_occupant_lets_it_go)
{
    // Nothing is compared after the layer goes; the case passes if the destruction runs through.
    // The order matters: connect makes the slot hold a reference, and the test's own must be
    // dropped first, so that the slot's is the last one when the layer is destroyed.
    auto layer = std::make_unique<textures::layer>(2, 64, false, 0);
    layer->allocate();
    rtexture_ref texture(new rtexture(str_shared("rock")));
    layer->slot(1).connect(texture.get());
    ASSERT_EQ(texture->slot(), &layer->slot(1));
    texture.reset();
    layer.reset();
}

TEST_F(texture_server_test, priorities_decay_with_real_time)
{
    const rtexture_ref rock = gres_texture()->create_texture("rock");
    // After two seconds the 8 has sunk to 8 / (1 + 2), about 2.67. A bind with 1 is below that and
    // must not lower it, while a bind with 3 is above and takes its place. So the priority is the
    // larger of the decayed value and the new one.
    rock->apply(8);
    advance(2000);
    rock->apply(1);
    EXPECT_NEAR(rock->priority(), 8.0f / 3.0f, 0.001f);
    rock->apply(3);
    EXPECT_FLOAT_EQ(rock->priority(), 3.0f);

    // A type-1 texture below 1 competes with a quarter of its priority.
    const rtexture_ref mul = gres_texture()->create_texture("mul");
    // 0.8 is below 1 and counts as 0.8 / 4 = 0.2; 1.2 isn't below 1 and counts in full. Setting
    // and asking at the same time keeps decay out of the numbers.
    mul->set_priority(0.8f, texture_real_ms());
    EXPECT_FLOAT_EQ(textures::effective_priority(*mul, texture_real_ms()), 0.2f);
    mul->set_priority(1.2f, texture_real_ms());
    EXPECT_FLOAT_EQ(textures::effective_priority(*mul, texture_real_ms()), 1.2f);
}

TEST_F(texture_server_test, externally_bound_names_never_enter_the_cache)
{
    // Even a very high priority gives such a texture no slot, since its image is supplied from
    // outside through set_device_texture. It counts as loaded throughout, and unload must leave
    // that flag alone.
    const rtexture_ref video = gres_texture()->create_texture("$video_frame");
    video->apply(100);
    EXPECT_TRUE(video->flags() & rtexture::flag_bound_externally);
    EXPECT_EQ(video->slot(), nullptr);
    video->unload();
    EXPECT_TRUE(video->flags() & rtexture::flag_loaded);
}

TEST_F(texture_server_test, a_texture_without_description_outside_start_up_shows_invalid)
{
    support::log_capture log;
    const rtexture_ref unknown = gres_texture()->create_texture("nowhere");
    EXPECT_TRUE(unknown->flags() & rtexture::flag_no_description);
    // The first bind only reports the refusal, since g_allow_unstreamed is 0 here; the picture of
    // "invalid" is checked after a second bind.
    unknown->apply(1);
    EXPECT_TRUE(log.has("#!! forbidden non streamable texture: nowhere"));
    unknown->apply(1);
    EXPECT_EQ(unknown->device_texture(), gres_texture()->create_texture("invalid")->device_texture());
}

TEST_F(texture_server_test, sequences_step_through_their_frames)
{
    // "fire.ani": cycled, 25 frames a second, frames "$frame0".."$frame3".
    const rtexture_ref fire = gres_texture()->create_texture("fire");
    ASSERT_EQ(fire->frame_count(), 4u);
    EXPECT_EQ(fire->period(), 40u);
    EXPECT_TRUE(fire->flags() & rtexture::flag_cycled);
    // Four separate device textures let the loop below tell from a pointer which frame is shown.
    // They are handed to the "$frame" textures directly, because textures with such names aren't
    // loaded from files.
    urender::texture_ref devices[4];
    for (u32 i = 0; i < 4; ++i) {
        urender::texture_dims dims;
        dims.width = dims.height = 4;
        devices[i] = backend_OGL.create_mutable_texture(2, dims, nullptr);
        gres_texture()->create_texture(("$frame" + std::to_string(i)).c_str())->set_device_texture(devices[i].get(),
                                                                                                    nullptr);
    }
    // Game time starts at a multiple of eight periods.
    std::vector<u32> shown;
    // Each step moves the clock by exactly one period of 40 ms. A cycled sequence runs forwards
    // and then backwards with both ends shown twice, so a full turn takes eight steps or 320 ms;
    // the ten steps also cover the start of the next turn.
    for (u32 step = 0; step < 10; ++step) {
        fire->apply(5);
        for (u32 i = 0; i < 4; ++i)
            if (fire->device_texture() == devices[i].get())
                shown.push_back(i);
        advance(40);
    }
    EXPECT_EQ(shown, (std::vector<u32>{0, 1, 2, 3, 3, 2, 1, 0, 0, 1}));
    // The frame streams by the sequence's priority.
    EXPECT_FLOAT_EQ(gres_texture()->create_texture("$frame1")->priority(), 5.0f);

    // copy_surface: an alias of another texture from now on.
    const rtexture_ref rock = gres_texture()->create_texture("rock");
    const rtexture_ref alias = gres_texture()->create_texture("alias_of_rock");
    // The alias becomes a sequence of one frame, with the shortest period of 2 ms. Binding it
    // binds rock in turn: rock gets the slot and the priority of 7, and the alias shows rock's
    // device texture.
    alias->copy_surface(rock.get());
    EXPECT_EQ(alias->period(), 2u);
    alias->apply(7);
    EXPECT_EQ(alias->device_texture(), rock->device_texture());
    EXPECT_NE(rock->slot(), nullptr);
    EXPECT_FLOAT_EQ(rock->priority(), 7.0f);
    // An alias told to show itself shows its own surface again: it loads
    // itself at the next bind instead of cycling through itself.
    const rtexture_ref swapped = gres_texture()->create_texture("swapped_to_rock");
    swapped->copy_surface(rock.get());
    swapped->apply(7);
    swapped->copy_surface(swapped.get());
    EXPECT_EQ(swapped->frame_count(), 0u);
    EXPECT_EQ(swapped->flags() & rtexture::flag_loaded, 0u);
    swapped->apply(7);
    EXPECT_NE(swapped->flags() & rtexture::flag_loaded, 0u);
    // A loaded texture shows the device texture it had again, at once.
    urender::ogl_tex* const rock_own = rock->device_texture();
    ASSERT_NE(rock_own, nullptr);
    const rtexture_ref frame = gres_texture()->create_texture("$frame0");
    // While rock shows "$frame0", its own device texture has to be kept aside: turning back must
    // give the very same pointer before the next bind, and that bind must not replace it.
    rock->copy_surface(frame.get());
    rock->apply(1);
    EXPECT_EQ(rock->device_texture(), devices[0].get());
    rock->copy_surface(rock.get());
    EXPECT_EQ(rock->device_texture(), rock_own);
    rock->apply(1);
    EXPECT_EQ(rock->device_texture(), rock_own);

    // Aliases that show each other, or a texture showing itself, are applied
    // without hanging on their own locks.
    const rtexture_ref ping = gres_texture()->create_texture("alias_ping");
    const rtexture_ref pong = gres_texture()->create_texture("alias_pong");
    // Now each of the two holds the other as its frame. Applying one reaches the other and comes
    // back to the first while that is still being applied, and this is where a lock taken twice
    // would hang.
    ping->copy_surface(pong.get());
    pong->copy_surface(ping.get());
    ping->apply(3);
    rock->copy_surface(rock.get());
    rock->apply(3);
    // The cycles are broken again, so that the textures can go.
    const rtexture_ref plain = gres_texture()->create_texture("alias_end");
    pong->copy_surface(plain.get());
    rock->copy_surface(plain.get());
}

TEST_F(texture_server_test, render_targets_follow_the_screen)
{
    engine.render_width = 1920;
    engine.render_height = 1080;
    const rtexture_ref target = gres_texture()->create_texture("$rt_quarter");
    // With a height of 1, the width is a code and not a size: code 4 gives an eighth of the
    // screen, so 1920 x 1080 makes 240 x 135 and 1280 x 720 makes 160 x 90.
    target->allocate_rt(2, 4, 1, 1);
    ASSERT_NE(target->device_texture(), nullptr);
    EXPECT_EQ(target->device_texture()->width(), 240u);
    EXPECT_EQ(target->device_texture()->height(), 135u);
    EXPECT_GT(target->rt_number(), 0u);
    // reset_begin gives up the device texture but keeps the request, and reset_end makes it anew
    // from the screen size it finds. The new size must therefore be set between the two.
    gres_texture()->reset_begin();
    EXPECT_EQ(target->device_texture(), nullptr);
    engine.render_width = 1280;
    engine.render_height = 720;
    gres_texture()->reset_end();
    ASSERT_NE(target->device_texture(), nullptr);
    EXPECT_EQ(target->device_texture()->width(), 160u);
    EXPECT_EQ(target->device_texture()->height(), 90u);
}

TEST_F(texture_server_test, a_render_target_answers_the_size_it_was_made_at)
{
    // The engine's screen size outlives a case, so each render target case sets its own before
    // allocating.
    engine.render_width = 1280;
    engine.render_height = 720;
    struct request {
        const char* name;
        u32 width, height;  // a height of 1 makes the width a size code
        u32 made_width, made_height;
    };
    // On a 1280 x 720 screen, code 1 is the full size, code 2 a quarter and code 32 a
    // sixty-fourth, where 720 / 64 = 11.25 is cut to 11. Code 64 is a fixed 2048 square that
    // ignores the screen. With a height other than 1 both numbers are taken as they are.
    const request requests[] = {
        {"$rt_full", 1, 1, 1280, 720},  {"$rt_quarter_b", 2, 1, 320, 180},
        {"$rt_64th", 32, 1, 20, 11},    {"$rt_fixed", 64, 1, 2048, 2048},
        {"$rt_plain", 300, 200, 300, 200},
    };
    // Holds the targets past the loop, because the reset further down needs one of them alive.
    std::vector<rtexture_ref> targets;
    for (const request& r : requests) {
        SCOPED_TRACE(r.name);
        const rtexture_ref target = targets.emplace_back(gres_texture()->create_texture(r.name));
        target->allocate_rt(2, r.width, r.height, 1);
        u32 width = 0, height = 0, resident = 0;
        target->get_bounds(width, height, resident);
        EXPECT_EQ(width, r.made_width);
        EXPECT_EQ(height, r.made_height);
        EXPECT_EQ(resident, r.made_width);
    }

    // After a reset at another screen size a coded target answers its new size.
    const rtexture_ref& target = targets[1];
    gres_texture()->reset_begin();
    // `resident` starts at 1 so that the 0 expected after reset_begin must have been written by
    // get_bounds.
    u32 width = 0, height = 0, resident = 1;
    target->get_bounds(width, height, resident);
    EXPECT_EQ(resident, 0u);
    engine.render_width = 1920;
    engine.render_height = 1080;
    gres_texture()->reset_end();
    target->get_bounds(width, height, resident);
    EXPECT_EQ(width, 480u);
    EXPECT_EQ(height, 270u);
}

TEST_F(texture_server_test, a_first_bind_shows_the_average_colour_at_once)
{
    const rtexture_ref rock = gres_texture()->create_texture("rock");
    rock->apply(1);
    ASSERT_NE(rock->slot(), nullptr);
    EXPECT_EQ(resident(*rock), 64u);
    ASSERT_NE(rock->device_texture(), nullptr);
    // No frame has run yet, so nothing can have been streamed: the 64 x 64 level is made from the
    // description's average colour alone. It has 16 x 16 = 256 blocks, of 8 bytes in DXT1 and 16
    // in DXT5.
    EXPECT_EQ(gpu_level(*rock->device_texture(), 0, 2048), repeated(vfx::average_color_block(0x80406080, false), 256));

    const rtexture_ref metal = gres_texture()->create_texture("metal");
    metal->apply(1);
    ASSERT_NE(metal->device_texture(), nullptr);
    EXPECT_EQ(metal->device_texture()->format(), 1u);
    EXPECT_EQ(gpu_level(*metal->device_texture(), 0, 4096), repeated(vfx::average_color_block(0x80C0A080, true), 256));
}

TEST_F(texture_server_test, promotions_need_five_percent_more)
{
    // Two private layers of one slot each, so that the climber can only go up by taking the
    // holder's place. All priorities are set for the same moment, which keeps decay out: 1.04 is
    // less than 1.05 times the holder's 1.0 and is refused, 1.06 is enough.
    textures::layer small(1, 64, false, 0);
    textures::layer big(1, 512, false, 1);
    const rtexture_ref holder = gres_texture()->create_texture("t00");
    const rtexture_ref climber = gres_texture()->create_texture("t01");
    big.slot(0).connect(holder.get());
    small.slot(0).connect(climber.get());
    const u32 now = texture_real_ms();
    holder->set_priority(1.0f, now);
    climber->set_priority(1.04f, now);
    g_streamer = nullptr;  // nothing is read: only the decision counts
    EXPECT_FALSE(gres_texture()->update_layer(small, big, 0));
    EXPECT_FALSE(big.pending());
    climber->set_priority(1.06f, now);
    EXPECT_TRUE(gres_texture()->update_layer(small, big, 0));
    EXPECT_TRUE(big.pending());
    // Both slots are locked for the length of a transfer, the source as well as the target.
    // Receiving null data with an error ends it and must free both, or neither slot could ever
    // take part in a move again.
    EXPECT_TRUE(small.slot(0).busy() && big.slot(0).busy());
    // A pending target stays busy; nothing else starts.
    EXPECT_TRUE(gres_texture()->update_layer(small, big, 0));
    big.receive(nullptr, str_shared("cancelled"));
    EXPECT_FALSE(big.pending());
    EXPECT_FALSE(small.slot(0).busy() || big.slot(0).busy());
    // Put back before the end of the case, since TearDown shuts the texture server down before it
    // clears this pointer. The checks above are EXPECTs, which don't return early, so this line is
    // reached when one fails.
    g_streamer = &m_streamer;
    small.deallocate();
    big.deallocate();
}

TEST_F(texture_server_test, textures_climb_to_2048_and_the_loser_steps_down)
{
    textures::server& server = *gres_texture();
    const rtexture_ref rock = server.create_texture("rock");
    const rtexture_ref metal = server.create_texture("metal");
    std::vector<std::pair<rtexture*, float>> binds{{rock.get(), 50}, {metal.get(), 40}};
    std::vector<u32> rock_sizes;
    ASSERT_TRUE(frames_until(binds, [&] {
        // The condition is asked before every frame, so each size rock passes through between
        // frames is noted once. The first call comes before any bind and records the 0 that heads
        // the expected list.
        if (rock_sizes.empty() || rock_sizes.back() != resident(*rock))
            rock_sizes.push_back(resident(*rock));
        return resident(*rock) == 2048 && resident(*metal) == 2048;
    }));
    // The 64-texel average colour (checked on its own above) can be passed
    // within one frame when the 512 file arrives at once; every larger size
    // is a step of its own.
    std::erase(rock_sizes, 64u);
    EXPECT_EQ(rock_sizes, (std::vector<u32>{0, 512, 1024, 2048}));

    // Plain files for rock, crunch files for metal: every level of the
    // 2048 slot holds the written blocks of its size's file.
    struct row {
        rtexture* texture;
        const char* name;
        bool alpha;
    };
    for (const row& r : {row{rock.get(), "rock", false}, row{metal.get(), "metal", true}}) {
        const urender::ogl_tex& slot = *r.texture->device_texture();
        const bytes top = slot_bytes(r.name, 2048, r.alpha);
        const bytes second = slot_bytes(r.name, 1024, r.alpha);
        const bytes chain = slot_bytes(r.name, 512, r.alpha);
        EXPECT_EQ(gpu_level(slot, 0, u32(top.size())), top) << r.name;
        EXPECT_EQ(gpu_level(slot, 1, u32(second.size())), second) << r.name;
        // Level 2 is the first level of the 512 file: 131072 bytes in DXT1, 262144 in DXT5. The
        // file is cut to that length for the comparison.
        EXPECT_EQ(gpu_level(slot, 2, 512 * 512 / (r.alpha ? 1 : 2)),
                  vfx::truncated(chain, 512 * 512 / (r.alpha ? 1 : 2)))
            << r.name;
    }

    // Sixteen DXT1 textures fill the 2048 layer; a seventeenth with a higher
    // priority takes the weakest one's slot, which steps down to 1024 and
    // keeps its own image.
    std::vector<rtexture_ref> many;
    std::vector<std::pair<rtexture*, float>> fill;
    for (u32 i = 0; i < 16; ++i) {
        char name[8];
        std::snprintf(name, sizeof(name), "t%02u", i);
        many.push_back(server.create_texture(name));
        // Priorities run from 60 to 75, which makes t00 the weakest and so the one to lose its
        // slot to t16. Rock is no longer bound, so its priority decays and it has to leave the
        // layer; metal is DXT5 and lives in the other cache.
        fill.push_back({many.back().get(), 60.0f + float(i)});
    }
    ASSERT_TRUE(frames_until(fill, [&] {
        for (const rtexture_ref& t : many)
            if (resident(*t) != 2048)
                return false;
        return true;
    }));
    EXPECT_NE(resident(*rock), 2048u);
    const rtexture_ref last = server.create_texture("t16");
    fill.push_back({last.get(), 500});
    ASSERT_TRUE(frames_until(fill, [&] { return resident(*last) == 2048; }));
    EXPECT_EQ(resident(*many[0]), 1024u);
    const bytes own = slot_bytes("t00", 1024, false);
    EXPECT_EQ(gpu_level(*many[0]->device_texture(), 0, u32(own.size())), own);
}

TEST_F(texture_server_test, a_missing_slot_file_frees_both_slots)
{
    const rtexture_ref lost = gres_texture()->create_texture("lost");
    lost->apply(30);
    textures::layer& small = gres_texture()->dxt1()[3];
    textures::layer& target = gres_texture()->dxt1()[2];
    advance(16);
    lost->apply(30);
    // Starts the step from the 64 layer to the 512 layer by hand, so that the pending state can be
    // seen before a frame runs. The failed read must then end the transfer as a cancelled one
    // does: the target is free, and the texture keeps its usable 64 slot.
    EXPECT_TRUE(gres_texture()->update_layer(small, target, 0));
    EXPECT_TRUE(target.pending());
    ASSERT_TRUE(frames_until({}, [&] { return !target.pending(); }, 500));
    EXPECT_TRUE(lost->slot() && !lost->slot()->busy());
    EXPECT_EQ(resident(*lost), 64u);
}

TEST_F(texture_server_test, a_slot_file_shorter_than_its_layout_cancels_the_transfer)
{
    support::log_capture log;
    const rtexture_ref cut = gres_texture()->create_texture("short");
    textures::layer& target = gres_texture()->dxt1()[2];
    // The file was cut to 100000 bytes, while the 512 level alone takes 131072. The wait stops at
    // the first message, so the target must have been released by then, and the 64 image is still
    // shown.
    ASSERT_TRUE(frames_until({{cut.get(), 30}}, [&] { return log.has("!A texture 'content\\textures\\short.512'"); },
                             500));
    EXPECT_FALSE(target.pending());
    EXPECT_EQ(resident(*cut), 64u);
}

TEST_F(texture_server_test, damaged_whole_textures_leave_the_placeholder)
{
    support::log_capture log;
    const rtexture_ref broken = gres_texture()->create_texture("broken");
    // Whole, unstreamed textures are refused unless this global is set. It is raised for the one
    // bind that starts the load and lowered at once, because it would otherwise stay on for the
    // cases that follow.
    g_allow_unstreamed = 1;
    broken->apply(1);
    g_allow_unstreamed = 0;
    rtexture* placeholder = gres_texture()->get_placeholder(*broken);
    ASSERT_NE(placeholder, nullptr);
    // Compared before and after the failed read: the placeholder stands in while the file is on
    // its way and must remain when the file turns out to hold less than its header claims.
    EXPECT_EQ(broken->device_texture(), placeholder->device_texture());
    ASSERT_TRUE(frames_until({}, [&] { return log.has("!A texture 'content\\textures\\broken.dds'"); }, 500));
    EXPECT_EQ(broken->device_texture(), placeholder->device_texture());
}

TEST_F(texture_server_test, whole_textures_keep_every_level_of_their_file_and_no_more)
{
    struct whole_case {
        const char* name;
        bytes file;
        u32 levels;
        std::vector<u32> level_bytes;
    };
    // Sizes count whole 4 x 4 blocks. 13 x 7 is 4 x 2 blocks of 8 bytes, so 64; 6 x 3 is 2 x 1, so
    // 16; 3 x 1 and 1 x 1 take one block each. "partial" is DXT5 with 16-byte blocks: 64 x 64
    // gives 4096, then 1024 and 256.
    const whole_case cases[] = {
        {"odd", odd_file(), 4, {64, 16, 8, 8}},
        {"partial", partial_file(), 3, {4096, 1024, 256}},
    };
    for (const whole_case& c : cases) {
        SCOPED_TRACE(c.name);
        support::log_capture log;
        const rtexture_ref texture = gres_texture()->create_texture(c.name);
        rtexture* placeholder = gres_texture()->get_placeholder(*texture);
        g_allow_unstreamed = 1;
        texture->apply(1);
        g_allow_unstreamed = 0;
        // The load has finished once the texture stops showing its placeholder's device texture. A
        // null placeholder keeps the condition false, so the case fails here instead of reading
        // through it.
        ASSERT_TRUE(frames_until(
            {}, [&] { return placeholder && texture->device_texture() != placeholder->device_texture(); }, 500));
        const urender::ogl_tex& device = *texture->device_texture();
        // "partial" has three of seven possible levels; a device texture made with all seven would
        // have four that the file has no data for.
        EXPECT_EQ(device.levels(), c.levels) << "a texture of the file's levels is complete";
        size_t at = dds::header_size;
        for (u32 level = 0; level < c.levels; ++level) {
            const u32 size = c.level_bytes[level];
            EXPECT_EQ(gpu_level(device, level, size), bytes(c.file.begin() + long(at), c.file.begin() + long(at + size)))
                << "level " << level;
            at += size;
        }
        // Header and levels together must use up the file, which shows that the table above leaves
        // no level out.
        EXPECT_EQ(at, c.file.size());
        EXPECT_FALSE(log.has_error("")) << "no upload refused";
    }
}

TEST_F(texture_server_test, the_level_list_prefetches_64_images)
{
    support::log_capture log;
    gres_texture()->prefetch("content\\maps\\l1\\");
    EXPECT_TRUE(log.has("* textures::prefetch 1"));
    EXPECT_TRUE(log.has("* textures::prefetch 1:DXT1 0:DXT5"));
    const rtexture_ref rock = gres_texture()->create_texture("rock");
    ASSERT_NE(rock->device_texture(), nullptr);
    // The listed image differs from rock's average colour, so equal bytes prove that the slot was
    // filled from the level's list.
    EXPECT_EQ(gpu_level(*rock->device_texture(), 0, 2048), prefetched_image());
    // The priority is tiny, so a prefetched texture holds its slot only until one that is really
    // bound wants it, and its own first bind raises it.
    EXPECT_NEAR(rock->priority(), 0.0001f, 0.000001f);

    // Version 1: nothing is prefetched.
    gres_texture()->prefetch("content\\maps\\l2\\");
    EXPECT_EQ(gres_texture()->create_texture("lost")->slot(), nullptr);
    // No list: nothing happens.
    log.clear();
    gres_texture()->prefetch("content\\maps\\none\\");
    EXPECT_FALSE(log.has("prefetch"));
}

} // namespace
