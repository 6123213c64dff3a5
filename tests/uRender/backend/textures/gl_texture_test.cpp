// Textures, render targets and the read-back buffer on the OpenGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "support/gl_device.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/ogl_tex.h"

namespace {

using namespace gl;
using test_backend::gl_device_test;
using urender::ogl_tex;
using urender::texture_dims;
using urender::texture_ref;

// Byte i is seed + 13 * i modulo 256, so seed 3 gives 3, 16, 29. The sequence repeats only after
// 256 bytes and two different seeds differ at every index, so shifted or foreign data does not
// match.
std::vector<u8> texel_pattern(u32 size, u8 seed)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i)
        bytes[i] = u8(seed + i * 13);
    return bytes;
}

// A level as OpenGL holds it, in the layout it was uploaded in.
std::vector<u8> gpu_level(const ogl_tex& texture, u32 target, u32 level, u32 layout, u32 bytes)
{
    // OpenGL writes the whole level whatever the vector's length, so bytes must be at least the
    // level's size in the requested layout.
    std::vector<u8> pixels(bytes);
    // The default alignment of 4 pads rows: three RG texels take 6 bytes a row and would be spread
    // to 8, past the 18 bytes a caller asks for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The texture is bound to its own target, while target names the image to read: for a cube
    // that is one face. The binding stays in place.
    glBindTexture(texture.target(), texture.name());
    // Formats 0 and 1 are the block-compressed ones; their blocks are read as stored and layout is
    // ignored.
    if (texture.format() <= 1)
        glGetCompressedTexImage(target, GLint(level), pixels.data());
    else
        glGetTexImage(target, GLint(level), layout, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Leaves the texture bound, so a test that checks the current binding must query it before calling
// this.
int parameter(const ogl_tex& texture, u32 name)
{
    GLint value = 0;
    glBindTexture(texture.target(), texture.name());
    glGetTexParameteriv(texture.target(), name, &value);
    return value;
}

int level_parameter(const ogl_tex& texture, u32 level, u32 name)
{
    GLint value = 0;
    glBindTexture(texture.target(), texture.name());
    glGetTexLevelParameteriv(texture.target(), GLint(level), name, &value);
    return value;
}

// Records one filtering command and kicks the stream off from the test's thread. Level uploads
// queued by other threads have reached OpenGL when this returns.
void replay_deferred_uploads()
{
    backend_mt.set_filtering(0, 0);
    backend_mt.kickoff(false);
}

using gl_textures = gl_device_test;

TEST_F(gl_textures, a_2d_chain_keeps_every_level_and_uploads_it)
{
    texture_ref t = backend_OGL.create_mutable_texture(2, texture_dims{8, 8, 1, true}, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->levels(), 4u);
    // The levels take 340 bytes; the last 12 round the block up to 352, a multiple of 16.
    EXPECT_EQ(t->staging_size(), 256u + 64 + 16 + 4 + 12);
    EXPECT_EQ(parameter(*t, GL_TEXTURE_MAX_LEVEL), 3);
    EXPECT_EQ(parameter(*t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    for (u32 level = 0; level < 4; ++level) {
        const u32 size = ogl_tex::level_size(2, 8 >> level, 8 >> level);
        const std::vector<u8> data = texel_pattern(size, u8(level));
        backend_OGL.load_surface_from_RAM(t.get(), level, 0, data.data(), size);
        EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, level, GL_BGRA, size), data) << level;
    }
}

TEST_F(gl_textures, data_given_at_creation_fills_level_zero)
{
    const std::vector<u8> data = texel_pattern(4 * 4 * 4, 3);
    texture_ref t = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, 1, false}, data.data());
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 0, GL_BGRA, 64), data);
}

TEST_F(gl_textures, wrap_mode_follows_the_shape)
{
    // Unequal sides clamp and equal sides repeat. Without a chain the minifying filter is plain
    // linear, as a mipmap filter would need levels that do not exist.
    texture_ref wide = backend_OGL.create_mutable_texture(2, texture_dims{64, 32, 1, false}, nullptr);
    texture_ref square = backend_OGL.create_mutable_texture(2, texture_dims{64, 64, 1, false}, nullptr);
    EXPECT_EQ(parameter(*wide, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(*square, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(*square, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(gl_textures, compressed_levels_take_whole_blocks)
{
    // Format 0 stores 8 bytes for each 4 x 4 block. Sides 4, 2 and 1 still take a whole block, so
    // the nine levels hold 4096 + 1024 + 256 + 64 + 16 + 4 + 1 + 1 + 1 = 5463 blocks.
    texture_ref t = backend_OGL.create_mutable_texture(0, texture_dims{256, 256, 1, true}, nullptr);
    EXPECT_EQ(t->levels(), 9u);
    // 43,704 bytes of levels, the allocation rounded up to 16 bytes.
    EXPECT_EQ(t->staging_size(), 43712u);
    const std::vector<u8> data = texel_pattern(8, 1);
    backend_OGL.load_surface_from_RAM(t.get(), 8, 0, data.data(), 8);
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 8, 0, 8), data);
}

// A texture costs no staging memory until something is written into it; the
// first write finds every level zero.
TEST_F(gl_textures, the_staging_copy_is_made_by_the_first_write_and_reads_zero)
{
    // Format 1 takes 16 bytes a block, which comes to one byte a texel, so level zero is 2048 *
    // 2048 bytes. The chain has twelve levels, 0 to 11.
    texture_ref t = backend_OGL.create_mutable_texture(1, texture_dims{2048, 2048, 1, true}, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->staging(), nullptr);
    EXPECT_GT(t->staging_size(), 2048u * 2048);
    const std::vector<u8> data = texel_pattern(16, 5);
    // The write goes to the 1 x 1 level at the end, so what level zero holds below comes from the
    // allocation and not from the load.
    backend_OGL.load_surface_from_RAM(t.get(), 11, 0, data.data(), 16);
    ASSERT_NE(t->staging(), nullptr);
    u32 size = 0;
    const u8* level0 = t->s_access(0, 0, size);
    ASSERT_EQ(size, 2048u * 2048);
    EXPECT_EQ(std::count(level0, level0 + size, 0), std::ptrdiff_t(size));
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 11, 1, 16), data);
}

TEST_F(gl_textures, two_byte_texels_are_sent_as_two_channels)
{
    // Three texels of two bytes make 6-byte rows, no multiple of 4: an upload that assumed padded
    // rows would skew the second and third.
    const std::vector<u8> data = texel_pattern(3 * 3 * 2, 11);
    texture_ref t = backend_OGL.create_mutable_texture(4, texture_dims{3, 3, 1, false}, data.data());
    EXPECT_EQ(level_parameter(*t, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RG8);
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 0, GL_RG, 18), data);
}

// The signed format's two's-complement bytes reach OpenGL as signed bytes
// (the ambient occlusion's random directions keep their quadrants).
TEST_F(gl_textures, the_signed_format_uploads_its_bytes_as_signed)
{
    // The values lie on both sides of zero. Read back as GL_BYTE they match only if OpenGL took
    // them as signed; treated as unsigned, -89 would have been 167.
    const s8 directions[8] = {-89, 90, 0, 0, 127, -127, 1, 0};
    texture_ref signed_texture = backend_OGL.create_mutable_texture(3, texture_dims{2, 1, 1, false}, directions);
    s8 read[8] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, signed_texture->name());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_BYTE, read);
    EXPECT_EQ(std::vector<s8>(read, read + 8), std::vector<s8>(directions, directions + 8));
}

TEST_F(gl_textures, non_square_chains_keep_every_side_at_least_one)
{
    // The longer side sets the count: 8 x 2, 4 x 1, 2 x 1, 1 x 1. Shifting alone would give 2 >> 2
    // = 0 for the height of level 2, so sides stop at one.
    texture_ref t = backend_OGL.create_mutable_texture(2, texture_dims{8, 2, 1, true}, nullptr);
    EXPECT_EQ(t->levels(), 4u);
    EXPECT_EQ(t->level_width(3), 1u);
    EXPECT_EQ(t->level_height(3), 1u);
    EXPECT_EQ(t->level_height(2), 1u);
    const std::vector<u8> data = texel_pattern(4, 9);
    backend_OGL.load_surface_from_RAM(t.get(), 3, 0, data.data(), 4);
    EXPECT_EQ(level_parameter(*t, 3, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 3, GL_BGRA, 4), data);
}

TEST_F(gl_textures, cube_faces_and_volumes_have_their_own_staging)
{
    // The third dimension picks the kind of texture: the cube constant gives six faces of 64 bytes
    // each, a depth of 3 gives a volume.
    texture_ref cube = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, texture_dims::cube, false}, nullptr);
    EXPECT_EQ(cube->target(), u32(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cube->staging_size(), 6u * 64);
    const std::vector<u8> face = texel_pattern(64, 21);
    // The partial load takes the layer before the level, the reverse of load_surface_from_RAM.
    // Layer 3 is the negative y face, fourth in OpenGL's order, and the result is the number of
    // bytes accepted.
    EXPECT_EQ(backend_OGL.load_surface_partial(cube.get(), 3, 0, face.data(), 64, 0), 64u);
    EXPECT_EQ(gpu_level(*cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_BGRA, 64), face);

    texture_ref volume = backend_OGL.create_mutable_texture(2, texture_dims{2, 2, 3, false}, nullptr);
    EXPECT_EQ(volume->target(), u32(GL_TEXTURE_3D));
    u32 size = 0;
    // Three slices of 2 x 2 texels lie one after another in level zero, 48 bytes in all. Bytes
    // written through this pointer reach OpenGL with the s_upload call.
    u8* staging = volume->s_access(0, 0, size);
    ASSERT_EQ(size, 48u);
    const std::vector<u8> slices = texel_pattern(48, 5);
    std::memcpy(staging, slices.data(), 48);
    volume->s_upload(0, 0);
    EXPECT_EQ(gpu_level(*volume, GL_TEXTURE_3D, 0, GL_BGRA, 48), slices);
}

// A streamed texture gives its copy back once nothing written waits for an
// upload; a level still open or an upload still queued keeps it.
TEST_F(gl_textures, a_streamed_texture_drops_its_copy_once_its_written_levels_are_uploaded)
{
    texture_ref cube = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, texture_dims::cube, false}, nullptr);
    cube->drop_staging_when_uploaded();
    EXPECT_FALSE(cube->written());
    const std::vector<u8> face = texel_pattern(64, 3);

    // On the owner thread: the first half leaves the level open.
    EXPECT_EQ(backend_OGL.load_surface_partial(cube.get(), 3, 0, face.data(), 32, 0), 32u);
    ASSERT_NE(cube->staging(), nullptr);
    EXPECT_TRUE(cube->written());
    // The last 32 bytes complete the face. On the device thread that uploads it at once, and with
    // nothing else open the copy goes within the same call.
    EXPECT_EQ(backend_OGL.load_surface_partial(cube.get(), 3, 0, face.data() + 32, 32, 32), 32u);
    EXPECT_EQ(cube->staging(), nullptr);
    EXPECT_EQ(gpu_level(*cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_BGRA, 64), face);

    // From another thread: the copy waits for the replay's upload.
    const std::vector<u8> other = texel_pattern(64, 40);
    std::thread([&] { backend_OGL.load_surface_partial(cube.get(), 0, 0, other.data(), 64, 0); }).join();
    EXPECT_NE(cube->staging(), nullptr);
    // A level opened again before the replay keeps the copy past it.
    const std::vector<u8> again = texel_pattern(64, 77);
    // Face 5 has 16 of its 64 bytes, so when the replay uploads face 0 there is still an open
    // level that needs the copy.
    EXPECT_EQ(backend_OGL.load_surface_partial(cube.get(), 5, 0, again.data(), 16, 0), 16u);
    replay_deferred_uploads();
    EXPECT_EQ(gpu_level(*cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_BGRA, 64), other);
    ASSERT_NE(cube->staging(), nullptr);
    EXPECT_EQ(backend_OGL.load_surface_partial(cube.get(), 5, 0, again.data() + 16, 48, 16), 48u);
    EXPECT_EQ(gpu_level(*cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_BGRA, 64), again);
    EXPECT_EQ(cube->staging(), nullptr);

    // An unmarked texture keeps its copy.
    texture_ref kept = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, 1, false}, nullptr);
    EXPECT_EQ(backend_OGL.load_surface_partial(kept.get(), 0, 0, face.data(), 64, 0), 64u);
    ASSERT_NE(kept->staging(), nullptr);
    EXPECT_EQ(std::memcmp(kept->staging(), face.data(), 64), 0);
}

TEST_F(gl_textures, partial_loads_stay_inside_their_level)
{
    texture_ref t = backend_OGL.create_mutable_texture(2, texture_dims{16, 16, 1, false}, nullptr);
    const std::vector<u8> piece = texel_pattern(400, 1);
    // The level has 1024 bytes, so at offset 924 only 100 of the 400 fit and the rest is dropped.
    EXPECT_EQ(backend_OGL.load_surface_partial(t.get(), 0, 0, piece.data(), 400, 1024 - 100), 100u);
    EXPECT_EQ(std::memcmp(t->staging() + 924, piece.data(), 100), 0);
    // Reaching the level's end is enough for the upload here, although the first 924 bytes were
    // never loaded. Byte 1000 of the level is byte 76 of the piece.
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 0, GL_BGRA, 1024)[1000], piece[76]);
    EXPECT_EQ(backend_OGL.load_surface_partial(t.get(), 0, 0, piece.data(), 400, 1024), 0u);
    EXPECT_EQ(backend_OGL.load_surface_partial(t.get(), 0, 5, piece.data(), 400, 0), 0u);
}

TEST_F(gl_textures, surfaces_copy_and_swap_between_textures)
{
    texture_ref a = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, 1, false}, texel_pattern(64, 1).data());
    texture_ref b = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, 1, false}, texel_pattern(64, 2).data());
    // With the last argument true the two surfaces trade contents; with false the second texture's
    // surface is copied into the first.
    backend_OGL.load_surface_from_surface(a.get(), 0, b.get(), 0, true);
    EXPECT_EQ(gpu_level(*a, GL_TEXTURE_2D, 0, GL_BGRA, 64), texel_pattern(64, 2));
    EXPECT_EQ(gpu_level(*b, GL_TEXTURE_2D, 0, GL_BGRA, 64), texel_pattern(64, 1));
    backend_OGL.load_surface_from_surface(a.get(), 0, b.get(), 0, false);
    EXPECT_EQ(gpu_level(*a, GL_TEXTURE_2D, 0, GL_BGRA, 64), texel_pattern(64, 1));

    // A smaller source is copied only as far as it goes.
    texture_ref small = backend_OGL.create_mutable_texture(2, texture_dims{2, 2, 1, false}, texel_pattern(16, 7).data());
    // The copy goes by bytes, not by rows: the 16 bytes of the 2 x 2 source all land in the first
    // row of the 4 x 4 target, and the other 48 stay.
    backend_OGL.load_surface_from_surface(a.get(), 0, small.get(), 0, false);
    EXPECT_EQ(std::memcmp(a->staging(), texel_pattern(16, 7).data(), 16), 0);
    EXPECT_EQ(std::memcmp(a->staging() + 16, texel_pattern(64, 1).data() + 16, 48), 0);
}

TEST_F(gl_textures, level_uploads_from_another_thread_wait_for_the_next_replay)
{
    texture_ref t = backend_OGL.create_mutable_texture(2, texture_dims{4, 4, 1, false}, texel_pattern(64, 1).data());
    const std::vector<u8> data = texel_pattern(64, 99);
    std::thread([&] { backend_OGL.load_surface_from_RAM(t.get(), 0, 0, data.data(), 64); }).join();
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 0, GL_BGRA, 64), texel_pattern(64, 1));
    replay_deferred_uploads();
    EXPECT_EQ(gpu_level(*t, GL_TEXTURE_2D, 0, GL_BGRA, 64), data);
}

TEST_F(gl_textures, the_last_reference_deletes_the_texture_and_its_read_back_buffer)
{
    // Only the texture member is kept, so the pair's other reference ends with this statement and
    // t holds the last one. Format 16 is a render target with a read-back buffer.
    texture_ref t = backend_OGL.create_renderable_tex(16, texture_dims{8, 8}).texture;
    // The names are taken while the object lives, and asking for the texture's name also makes its
    // storage.
    const u32 texture = t->name();
    const u32 buffer = t->readback()->name();
    EXPECT_TRUE(glIsTexture(texture));
    t.reset();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(gl_textures, render_targets_choose_their_storage_by_format_and_shape)
{
    struct entry {
        u32 format, width, height;
        int internal_format;
        int compare_mode;
    };
    // The numbers are read differently from create_mutable_texture: 3 is a half-float target here
    // and signed bytes there. For format 6 the shape decides too: the square gets plain depth with
    // comparison on, 64 x 32 gets depth with stencil.
    const entry table[] = {
        {6, 64, 64, GL_DEPTH_COMPONENT24, GL_COMPARE_REF_TO_TEXTURE},
        {6, 64, 32, GL_DEPTH24_STENCIL8, GL_NONE},
        {7, 16, 16, GL_DEPTH_COMPONENT32F, GL_NONE},
        {3, 16, 16, GL_RGBA16F, GL_NONE},
        {2, 16, 8, GL_RGBA8, GL_NONE},
    };
    for (const entry& e : table) {
        urender::render_target_pair pair = backend_OGL.create_renderable_tex(e.format, texture_dims{e.width, e.height});
        ASSERT_TRUE(pair.texture);
        EXPECT_EQ(pair.texture, pair.target);
        EXPECT_EQ(pair.texture->staging(), nullptr);
        EXPECT_EQ(pair.texture->readback(), nullptr);
        const int internal = level_parameter(*pair.texture, 0, GL_TEXTURE_INTERNAL_FORMAT);
        // A driver may answer with the unsized depth format for 24-bit storage, so both names
        // pass.
        if (e.internal_format == GL_DEPTH_COMPONENT24)
            EXPECT_TRUE(internal == GL_DEPTH_COMPONENT24 || internal == GL_DEPTH_COMPONENT) << internal;
        else
            EXPECT_EQ(internal, e.internal_format) << e.format;
        EXPECT_EQ(parameter(*pair.texture, GL_TEXTURE_COMPARE_MODE), e.compare_mode) << e.format;
        EXPECT_EQ(parameter(*pair.texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
}

// The driver zeroes a texture's storage when it is made while its heap is
// young: a target the frames never bind would cost its size from start-up
// on. Made at the first use, the storage still holds zeros (frames sample a
// history frame before drawing it).
TEST_F(gl_textures, a_render_target_gets_zeroed_storage_at_its_first_use_and_leaves_the_binding_alone)
{
    const texture_ref before = backend_OGL.create_renderable_tex(2, texture_dims{4, 4}).texture;
    const texture_ref target = backend_OGL.create_renderable_tex(3, texture_dims{16, 8}).texture;
    ASSERT_TRUE(before && target);
    EXPECT_FALSE(target->storage_made());
    // A thread without the device's context only reads the name.
    std::thread([&] { (void)target->name(); }).join();
    EXPECT_FALSE(target->storage_made());
    // before->name() makes that texture's own storage first, so from here on only the making of
    // target could move the binding.
    glBindTexture(GL_TEXTURE_2D, before->name());
    const u32 name = target->name();
    EXPECT_TRUE(target->storage_made());
    // Asked before the helpers below, which bind target themselves.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(u32(bound), before->name());
    EXPECT_EQ(level_parameter(*target, 0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(level_parameter(*target, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
    EXPECT_EQ(target->name(), name);
    // Filled with ones, so the zeros counted below must come from OpenGL.
    std::vector<float> texels(16 * 8 * 4, 1.0f);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    EXPECT_EQ(std::count(texels.begin(), texels.end(), 0.0f), std::ptrdiff_t(texels.size()));
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A start-up step may make targets on a loader thread, which has no
// context: such a shadow map (square depth) once kept the name 0, so every
// clear and draw into it failed and everything it covered read as shadowed.
TEST_F(gl_textures, a_render_target_made_off_the_device_thread_is_named_and_attachable_at_its_first_use)
{
    texture_ref target;
    std::thread([&] { target = backend_OGL.create_renderable_tex(6, texture_dims{64, 64}).texture; }).join();
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->storage_made());
    const u32 name = target->name();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(target->storage_made());
    EXPECT_EQ(target->name(), name) << "named once";
    EXPECT_EQ(level_parameter(*target, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(parameter(*target, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE) << "a shadow map compares";
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, name, 0);
    // With no colour attachment, a draw or read buffer left pointing at one can make the
    // framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(gl_textures, a_read_back_target_is_copied_and_locked_for_reading)
{
    texture_ref t = backend_OGL.create_renderable_tex(16, texture_dims{8, 4}).texture;
    ASSERT_TRUE(t && t->readback());
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 8, 4);
    glClearColor(0.25f, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // Source and destination are the same texture: the copy goes from its image into its own
    // read-back buffer. The kickoff runs it, so it has to come before the lock.
    backend_mt.copy_resource(t.get(), t.get());
    backend_mt.kickoff(false);
    u32 pitch = 0;
    const float* values = static_cast<const float*>(backend_OGL.lock_surface(t.get(), true, false, pitch));
    ASSERT_NE(values, nullptr);
    // One float a texel: 8 texels make a row of 32 bytes, and the 4 rows hold 32 values, the last
    // at index 31.
    EXPECT_EQ(pitch, 32u);
    EXPECT_EQ(values[0], 0.25f);
    EXPECT_EQ(values[31], 0.25f);
    backend_OGL.unlock_surface(t.get());
    EXPECT_TRUE(backend_lock.trylock());
    backend_lock.unlock();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    // Starts at 7 so that the zero checked below must have been written by the refused lock.
    u32 none = 7;
    texture_ref plain = backend_OGL.create_renderable_tex(2, texture_dims{4, 4}).texture;
    EXPECT_EQ(backend_OGL.lock_surface(plain.get(), true, false, none), nullptr);
    EXPECT_EQ(none, 0u);
}

} // namespace
