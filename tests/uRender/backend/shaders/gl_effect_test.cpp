// The shader cache on the OpenGL device: compiled shaders, sampler objects,
// state tables and blobs; linked effects, slot handles and program deletion;
// the constant blocks of our GLSL against the constant table.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/gl_device.h"
#include "support/log_capture.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/ogl_effect.h"
#include "uRender/backend/shaders/shader_fixture.h"

namespace {

using namespace gl;
using shader_test::cache_folder;
using test_backend::gl_device_test;

// Gives each test a cache and a folder for its files of its own. The release sits in TearDown
// because that runs before the members are destroyed; the folder is declared first, so it also
// outlives the cache.
class gl_shader_cache : public gl_device_test {
protected:
    void TearDown() override { m_cache.release(); }

    cache_folder m_folder;
    urender::shader_cache m_cache;
};

// Reads one sampler parameter back from the driver. A query that fails writes nothing, so it reads
// as 0 and cannot match a non-zero expectation.
float sampler_float(u32 object, GLenum name)
{
    GLfloat value = 0;
    glGetSamplerParameterfv(object, name, &value);
    return value;
}

GLint sampler_int(u32 object, GLenum name)
{
    GLint value = 0;
    glGetSamplerParameteriv(object, name, &value);
    return value;
}

// The quality 1 file is written beside the one that is loaded, and the descriptor must still
// report level 2, the one asked for.
TEST_F(gl_shader_cache, the_quality_levels_file_fills_the_device)
{
    // Both settings start at values the load must overwrite, so the 7 and the 0 checked below can
    // only come from the load itself.
    g_render_settings.shader_platform = 0;
    g_render_settings.tessellation = 5;
    m_folder.write(1, vfx::engine_shader_cache(1));
    ASSERT_TRUE(m_folder.load_engine_cache(m_cache, 2));
    EXPECT_EQ(m_cache.desc().quality, 2u);
    EXPECT_EQ(g_render_settings.shader_platform, 7u);
    EXPECT_EQ(g_render_settings.tessellation, 0u);

    // The count is asserted, not just expected, because the loop and the index one past the end
    // rely on it.
    ASSERT_EQ(m_cache.shader_count(), 7u);
    for (u32 i = 0; i < m_cache.shader_count(); ++i) {
        GLint compiled = 0;
        glGetShaderiv(m_cache.shader(i), GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE) << i;
    }
    // Seven shaders have the indices 0 to 6, so 7 is the first one past the table. It gives 0, a
    // name OpenGL never hands to a shader object.
    EXPECT_EQ(m_cache.shader(7), 0u);
    EXPECT_EQ(backend_OGL.samplers().size(), 4u);
    EXPECT_EQ(backend_OGL.blends().size(), 5u);
    EXPECT_EQ(backend_OGL.depth_stencils().size(), u32(vfx::ds_count));
    EXPECT_EQ(backend_OGL.depth_stencils()[vfx::ds_stencil_write].bytes[4], 7u);

    EXPECT_EQ(m_cache.blob_count(), 5u);
    EXPECT_TRUE(m_cache.query(str_shared("video")));
    // Names are matched with their case, and neither an unknown nor an empty name finds a blob.
    EXPECT_FALSE(m_cache.query(str_shared("Video")));
    EXPECT_FALSE(m_cache.query(str_shared::empty));
    // Blobs in key order start with their effect's name.
    u32 previous = 0;
    // The comparison is strict, so the order must be ascending and two blobs may not share a key.
    // Starting from 0 also demands that the first key is not 0.
    for (u32 i = 0; i < m_cache.blob_count(); ++i) {
        const auto blob = m_cache.blob_reader(i);
        ASSERT_TRUE(blob);
        // The name at the front of a blob ends in a NUL, so the blob's bytes can be read as a C
        // string and its key computed again from that.
        const u32 key = str_shared(reinterpret_cast<const char*>(blob->data())).crc();
        EXPECT_LT(previous, key);
        previous = key;
    }
    // Five blobs end at index 4; the first index past them gives an empty reader.
    EXPECT_FALSE(m_cache.blob_reader(5));
}

// Writes one changed cache and loads it twice, with high anisotropy off and then on, reading every
// parameter back from the driver after each load.
TEST_F(gl_shader_cache, samplers_get_their_filters_wraps_and_anisotropy)
{
    vfx::shader_cache_def cache = vfx::engine_shader_cache(0);
    // The point sampler alone gets a comparison and a narrowed mip range. The linear sampler, left
    // as it was, shows that the compare mode stays off where no comparison is stored.
    cache.samplers[vfx::sampler_point_clamp].compare = 3;
    cache.samplers[vfx::sampler_point_clamp].min_lod = 2;
    cache.samplers[vfx::sampler_point_clamp].max_lod = 5;
    m_folder.write(0, cache);
    for (u32 high : {0u, 1u}) {
        g_render_settings.high_anisotropy = high;
        ASSERT_TRUE(m_cache.initialize(backend_OGL));
        // The sampler names are fetched again in each round, after the load, because a load may
        // put new objects in the table.
        const auto& samplers = backend_OGL.samplers();
        const u32 point = samplers[vfx::sampler_point_clamp].object;
        const u32 linear = samplers[vfx::sampler_linear_wrap].object;
        const u32 anisotropic = samplers[vfx::sampler_anisotropic].object;
        const u32 trilinear = samplers[vfx::sampler_trilinear_wrap].object;
        EXPECT_EQ(sampler_int(point, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(sampler_int(point, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(sampler_int(point, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
        EXPECT_EQ(sampler_int(point, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
        EXPECT_EQ(sampler_float(point, GL_TEXTURE_MIN_LOD), 2.0f);
        EXPECT_EQ(sampler_float(point, GL_TEXTURE_MAX_LOD), 5.0f);
        EXPECT_EQ(sampler_int(linear, GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(sampler_int(linear, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(sampler_int(linear, GL_TEXTURE_COMPARE_MODE), GL_NONE);
        EXPECT_EQ(sampler_float(linear, 0x84FE), 1.0f);  // no anisotropy asked for
        EXPECT_EQ(sampler_int(anisotropic, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(sampler_int(trilinear, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        // This sampler has the same minifying filter as the anisotropic one, so the filter cannot
        // tell the two apart; only the anisotropy value can.
        EXPECT_EQ(sampler_float(trilinear, 0x84FE), 1.0f);
        GLfloat most = 0;
        glGetFloatv(0x84FF, &most);  // the device's maximum anisotropy
        // The setting picks 8 or 4, and the device's maximum caps it. With a maximum of 16 the two
        // rounds give 4 and 8; with a maximum of 2 both give 2.
        const float wanted = high ? 8.0f : 4.0f;
        EXPECT_EQ(sampler_float(anisotropic, 0x84FE), wanted < most ? wanted : most) << high;
    }
}

// Puts two oversupplies into one file, a repeated effect name and a seventeenth sampler. Neither
// makes the load fail; the surplus is left out.
TEST_F(gl_shader_cache, the_first_effect_of_a_name_wins_and_seventeen_samplers_keep_sixteen)
{
    vfx::shader_cache_def cache = vfx::engine_shader_cache(0);
    // The copy goes to the end, so the original comes first in the file. Only the copy's technique
    // is renamed, which lets the text of the blob show which of the two was kept.
    cache.effects.push_back(cache.effects[0]);
    cache.effects.back().techniques[0].name = "second";
    cache.samplers.resize(17);
    m_folder.write(0, cache);
    ASSERT_TRUE(m_cache.initialize(backend_OGL));
    EXPECT_EQ(backend_OGL.samplers().size(), 16u);
    // Six effects were written but two share a name, so five blobs remain.
    EXPECT_EQ(m_cache.blob_count(), 5u);
    const auto blob = m_cache.query(str_shared("_default"));
    ASSERT_TRUE(blob);
    // The length is passed because the blob holds NULs, the first right after the effect's name. A
    // string built from the pointer alone would end there, and the search for "second" would pass
    // without looking at the techniques.
    const std::string text(reinterpret_cast<const char*>(blob->data()), blob->size());
    EXPECT_NE(text.find("normal"), std::string::npos);
    EXPECT_EQ(text.find("second"), std::string::npos);
}

// Goes through three failures: a level whose file is absent, a level that has no file name, and a
// file with a wrong count. The first two run on an empty cache, the third on a loaded one, which
// has to come through unchanged.
TEST_F(gl_shader_cache, a_missing_or_damaged_file_keeps_what_was_loaded)
{
    {
        support::log_capture log;
        g_render_settings.quality_level = 3;
        EXPECT_FALSE(m_cache.initialize(backend_OGL));
        EXPECT_TRUE(log.has("! [render] no shader cache 'shaders_3.ogl' for quality level 3: the effects loaded "
                            "before stay"));
        EXPECT_EQ(m_cache.blob_count(), 0u);
        // Level 4 has no file name at all, so the message shows empty quotes where level 3 still
        // names its file.
        g_render_settings.quality_level = 4;
        EXPECT_FALSE(m_cache.initialize(backend_OGL));
        EXPECT_TRUE(log.has("no shader cache '' for quality level 4"));
    }
    // A good load sets the state to compare with: five blobs, five blend states and the object
    // name of the first shader.
    ASSERT_TRUE(m_folder.load_engine_cache(m_cache, 0));
    const u32 shader = m_cache.shader(0);
    vfx::bytes damaged = vfx::shader_cache_file(vfx::engine_shader_cache(0));
    damaged[10] = 9;  // nine effects in a file of five
    m_folder.write(0, damaged);
    support::log_capture log;
    EXPECT_FALSE(m_cache.initialize(backend_OGL));
    EXPECT_TRUE(log.has_error("damaged shader cache 'shaders_0.ogl'"));
    EXPECT_TRUE(log.has("nothing is taken from it"));
    EXPECT_EQ(m_cache.blob_count(), 5u);
    // The same object name and the same counts mean that the tables of the good load are still in
    // place, so the file must be refused before anything is replaced.
    EXPECT_EQ(m_cache.shader(0), shader);
    EXPECT_EQ(backend_OGL.blends().size(), 5u);
}

// ---- effects --------------------------------------------------------------------------

class gl_effects : public gl_device_test {
protected:
    // Loads the global cache, since the effects find both their blobs and their shaders through
    // it. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        gl_device_test::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be looked at
        // again here; otherwise the load would go on for a test that is already skipped.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.load_engine_cache(urender::g_shader_cache));
    }
    // The cache is global and outlives the fixture, so it is released here for the next test to
    // start without this one's shaders and blobs.
    void TearDown() override { urender::g_shader_cache.release(); }

    // Looks the blob up by name and has the device build the effect, which also refills the
    // techniques. A name the cache does not know still gives an effect, one without techniques.
    urender::effect_ref create(const char* name, u_vector<utechnique>& techniques)
    {
        return backend_OGL.effect_create(urender::g_shader_cache.query(str_shared(name)), techniques);
    }

    cache_folder m_folder;
};

// Follows one effect from its blob to a linked program. The block mask has one bit for each
// constant block the program reads: blocks 0, 1, 3 and 4 give 1 + 2 + 8 + 16 = 27, which is 0x1B.
TEST_F(gl_effects, techniques_link_with_their_blocks_and_states)
{
    u_vector<utechnique> techniques;
    const urender::effect_ref effect = create("test_color", techniques);
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->name.c_str(), "test_color");
    ASSERT_EQ(effect->technique_count, 10u);
    ASSERT_EQ(techniques.size(), 18u);
    // The vector has 18 entries however many techniques the effect has. Here 0 to 9 point into the
    // effect's own array and 10 to 17 hold null, so the effect must be kept alive while the
    // entries are in use.
    for (u32 i = 0; i < 18; ++i)
        EXPECT_EQ(techniques[i].record, i < 10 ? &effect->techniques[i] : nullptr) << i;
    EXPECT_EQ(techniques[3].name, str_shared("zpass"));
    EXPECT_EQ(techniques[3].name_crc, str_shared("zpass").crc());
    EXPECT_TRUE(techniques[10].name == str_shared::empty || techniques[10].name.size() == 0);

    const urender::technique_record& stencil = effect->techniques[6];
    EXPECT_EQ(stencil.stencil_ref, 1u);
    EXPECT_EQ(stencil.blend_state, vfx::blend_opaque);
    EXPECT_EQ(stencil.depth_stencil_state, vfx::ds_stencil_write);
    EXPECT_EQ(effect->techniques[3].blend_state, 0xFFFF);
    EXPECT_EQ(effect->techniques[8].cull_mode, 1u);
    // Made without a program: the first use links it, once.
    for (u32 i = 0; i < effect->technique_count; ++i)
        EXPECT_TRUE(!effect->techniques[i].linked && effect->techniques[i].program == 0) << i;
    ASSERT_TRUE(backend_OGL.link_on_first_use(stencil));
    const u32 program = stencil.program;
    // A second call must succeed without linking again, which the unchanged program name shows.
    ASSERT_TRUE(backend_OGL.link_on_first_use(stencil));
    EXPECT_EQ(stencil.program, program);
    // Linking goes record by record: a neighbour in the same effect has no program until it is
    // used itself.
    EXPECT_EQ(effect->techniques[5].program, 0u);
    GLint linked = 0;
    glGetProgramiv(stencil.program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // m_WVP and m_W (block 0), m_V (1), g_color (3), clipplanes (4).
    EXPECT_EQ(stencil.block_mask, 0x1Bu);
    // The list holds sampler uniforms and not the constants in blocks, so it is empty although the
    // program reads five constants.
    EXPECT_EQ(stencil.uniform_count, 0u);
}

// Checks that a stored flag becomes one bit in the technique while the record keeps the stored
// value: 7 sets just flag_a, and the record still says 7.
TEST_F(gl_effects, flags_become_technique_bits)
{
    vfx::shader_cache_def cache = vfx::engine_shader_cache(0);
    // The default effect gets a second technique so that each flag can be set alone and a mix-up
    // of the two bits would show.
    cache.effects[0].techniques.push_back(cache.effects[0].techniques[0]);
    cache.effects[0].techniques[0].flag_a = 7;
    cache.effects[0].techniques[1].flag_b = 1;
    m_folder.write(0, cache);
    // Loads again over what SetUp loaded. The effect has to be created after this, or it would be
    // built from the blob of the unchanged file.
    ASSERT_TRUE(urender::g_shader_cache.initialize(backend_OGL));
    u_vector<utechnique> techniques;
    const urender::effect_ref effect = create("_default", techniques);
    EXPECT_EQ(techniques[0].flags, utechnique::flag_a);
    EXPECT_EQ(techniques[1].flags, utechnique::flag_b);
    EXPECT_EQ(effect->techniques[0].flag_a, 7u);
}

TEST_F(gl_effects, samplers_are_listed_and_bound_to_their_states)
{
    u_vector<utechnique> techniques;
    const urender::effect_ref effect = create("test_samplers", techniques);
    const urender::technique_record& record = effect->techniques[0];
    ASSERT_TRUE(backend_OGL.link_on_first_use(record));
    ASSERT_EQ(record.uniform_count, 4u);
    std::vector<std::string> names;
    // The order in which a driver lists uniforms is not fixed, so the names are collected first
    // and then searched for.
    for (u32 i = 0; i < record.uniform_count; ++i) {
        names.push_back(record.uniforms[i].name.c_str());
        EXPECT_EQ(record.uniforms[i].location, glGetUniformLocation(record.program, names.back().c_str()));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "s_detail_local"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "t_env"), names.end());
    // "t_unused" is named by the cache but not in the program: no binding.
    ASSERT_EQ(record.binding_count, 1u);
    EXPECT_EQ(record.bindings[0].location, glGetUniformLocation(record.program, "s_base"));
    EXPECT_EQ(record.bindings[0].state, u32(vfx::sampler_point_clamp));
    // The program has this sampler, but the cache names no state for it. The lookup answers ~0u,
    // which cannot be mistaken for state 0.
    EXPECT_EQ(record.sampler_state_at(glGetUniformLocation(record.program, "t_env")), ~0u);
    // Only cb_main_matrices0 is read.
    EXPECT_EQ(record.block_mask, 1u);
}

// Maps slot names to the program's samplers. A slot may match a uniform of its own name or one
// spelled a little differently, such as "t_base" to "s_base", and each uniform serves one slot
// only, so the second "t_base" gets 0.
TEST_F(gl_effects, slot_names_map_to_sampler_uniforms_once)
{
    u_vector<utechnique> techniques;
    const urender::effect_ref effect = create("test_samplers", techniques);
    const urender::technique_record& record = effect->techniques[0];
    texture_slot slots[] = {{"t_base"}, {"t_detail"}, {"t_zbuffer"}, {"t_base"}, {"t_missing"}, {"t_env"}, {""}};
    // Every handle starts at 99, so a 0 found later was written by the mapping and not left over.
    for (texture_slot& slot : slots)
        slot.handle = 99;
    // Nothing has linked the record yet. The mapping needs the uniform locations, so it links the
    // record itself, as the check of the linked flag below confirms.
    backend_OGL.effect_maphandles(effect, &record, slots, 7);
    // A handle is the uniform's location with the top bit set. Location 0 becomes 0x80000000 and
    // so stays apart from 0, which means no uniform. The lambda asks the program, so it works only
    // once the record is linked.
    const auto handle = [&](const char* uniform) {
        return u64(u32(glGetUniformLocation(record.program, uniform)) | 0x80000000u);
    };
    EXPECT_EQ(slots[0].handle, handle("s_base"));
    EXPECT_EQ(slots[1].handle, handle("s_detail_local"));
    EXPECT_EQ(slots[2].handle, handle("t_zbuffer"));
    EXPECT_EQ(slots[3].handle, 0u);
    EXPECT_EQ(slots[4].handle, 0u);
    EXPECT_EQ(slots[5].handle, handle("t_env"));
    EXPECT_EQ(slots[6].handle, 0u);
    EXPECT_TRUE(record.linked);
    // No record: nothing is mapped.
    backend_OGL.effect_maphandles(effect, nullptr, slots, 2);
    // The slot held a valid handle before this second call, so a null record clears the slots it
    // is given and does not leave them alone.
    EXPECT_EQ(slots[0].handle, 0u);
}

// The level loader makes its shaders on a thread without an OpenGL context
// of its own: its techniques link in the device's link context, and the
// program serves the drawing context.
TEST_F(gl_effects, a_thread_without_a_context_links_in_the_link_context)
{
    u_vector<utechnique> techniques;
    // The effect is created here in the drawing context; only the link and the mapping run on the
    // other thread.
    const urender::effect_ref effect = create("test_samplers", techniques);
    const urender::technique_record& record = effect->techniques[0];
    texture_slot slots[] = {{"t_base", 99}};
    bool linked = false;
    // The lambda takes the locals by reference. The join in the same statement keeps them alive
    // for the thread and makes its results visible to the checks below. The assertion waits until
    // then because inside the lambda it would only leave the lambda.
    std::thread([&] {
        linked = backend_OGL.link_on_first_use(record);
        backend_OGL.effect_maphandles(effect, &record, slots, 1);
    }).join();
    ASSERT_TRUE(linked);
    GLint status = 0;
    glGetProgramiv(record.program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // The handle was computed on the other thread, while the location here comes from the drawing
    // context. They agree only if both contexts see the same program object.
    EXPECT_EQ(slots[0].handle, u64(u32(glGetUniformLocation(record.program, "s_base")) | 0x80000000u));
    EXPECT_EQ(record.uniform_count, 4u);
}

TEST_F(gl_effects, blobs_without_techniques_give_eighteen_empty_entries)
{
    vfx::shader_cache_def cache = vfx::engine_shader_cache(0);
    cache.effects[0].techniques.clear();
    m_folder.write(0, cache);
    ASSERT_TRUE(urender::g_shader_cache.initialize(backend_OGL));
    u_vector<utechnique> techniques;
    // The vector starts with three entries to show that creating an effect sets the size to 18
    // whatever it held before.
    ASSERT_TRUE(techniques.resize(3));
    const urender::effect_ref empty = create("_default", techniques);
    EXPECT_EQ(empty->technique_count, 0u);
    ASSERT_EQ(techniques.size(), 18u);
    for (const utechnique& entry : techniques)
        EXPECT_EQ(entry.record, nullptr);
    // No blob has this name, so the device gets an empty reader. It still returns an effect that
    // can be read, with a technique count of 0.
    const urender::effect_ref missing = create("absent", techniques);
    EXPECT_EQ(missing->technique_count, 0u);
    EXPECT_EQ(techniques.size(), 18u);
}

TEST_F(gl_effects, destroying_effects_deletes_their_programs)
{
    u_vector<utechnique> techniques;
    u_vector<urender::effect_ref> effects;
    ASSERT_TRUE(effects.push_back(create("test_color", techniques)));
    ASSERT_TRUE(effects.push_back(create("test_textured", techniques)));
    // A null entry among the effects has to be passed over by the destruction.
    ASSERT_TRUE(effects.push_back(nullptr));
    ASSERT_TRUE(backend_OGL.link_on_first_use(effects[0]->techniques[9]));
    ASSERT_TRUE(backend_OGL.link_on_first_use(effects[1]->techniques[1]));
    // The name is copied first because destroying an effect sets the program in its records back
    // to 0, after which the record could no longer say which object to ask about.
    const u32 program = effects[0]->techniques[9].program;
    EXPECT_TRUE(glIsProgram(program));
    backend_OGL.effects_destroy(effects);
    // The vector still holds its references after the call, so the records can be read while their
    // programs are gone.
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsProgram(effects[1]->techniques[1].program));
    EXPECT_EQ(effects[0]->techniques[0].program, 0u);
}

// Techniques that name the same two shaders (here a copy of "normal" with
// another blend, in two effects) draw with one program, linked once: the
// driver keeps a linked program's code for each. It lives until the last
// record that uses it is given back, and a cache loaded again links anew
// (a dropped shader's name may come back for another source).
// The shader objects go once linked (the driver keeps a compiled form for
// each live one); a link after the program is gone compiles them again.
TEST_F(gl_effects, a_link_gives_its_compiled_shaders_back_and_a_later_link_compiles_them_again)
{
    u_vector<utechnique> techniques;
    u_vector<urender::effect_ref> first, second;
    ASSERT_TRUE(first.push_back(create("_default", techniques)));
    const urender::technique_record& record = first[0]->techniques[0];
    // The object names are read before the link, as the link gives the shader objects back. The
    // record itself holds only indices into the cache, vertex shader first.
    const u32 vertex = urender::g_shader_cache.shader(record.shaders[0]);
    const u32 fragment = urender::g_shader_cache.shader(record.shaders[1]);
    ASSERT_TRUE(glIsShader(vertex));
    ASSERT_TRUE(glIsShader(fragment));
    ASSERT_TRUE(backend_OGL.link_on_first_use(record));
    // A deleted shader still counts as a shader while it is attached to a program, so this also
    // requires that the link has detached it.
    EXPECT_FALSE(glIsShader(vertex));
    EXPECT_FALSE(glIsShader(fragment));
    GLint status = 0;
    glGetProgramiv(record.program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);

    // This was the only user of the program, so the program goes too and the next effect cannot
    // simply take it over.
    backend_OGL.effects_destroy(first);
    ASSERT_TRUE(second.push_back(create("_default", techniques)));
    const urender::technique_record& again = second[0]->techniques[0];
    ASSERT_TRUE(backend_OGL.link_on_first_use(again));
    // Reset so that a failing query cannot pass on the value left from the first program.
    status = 0;
    glGetProgramiv(again.program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // The first effect is destroyed but still referenced, so its mask can be compared with that of
    // the new link.
    EXPECT_EQ(again.block_mask, record.block_mask);
    backend_OGL.effects_destroy(second);
}

TEST_F(gl_effects, techniques_of_one_pair_of_shaders_share_one_program_until_the_last_is_destroyed)
{
    vfx::shader_cache_def cache = vfx::engine_shader_cache(0);
    // The copy names the same two shaders as the original and differs in name and blend, which are
    // no part of a linked program.
    cache.effects[0].techniques.push_back(cache.effects[0].techniques[0]);
    cache.effects[0].techniques[1].name = "normal_blended";
    cache.effects[0].techniques[1].blend = vfx::blend_additive;
    m_folder.write(0, cache);
    ASSERT_TRUE(urender::g_shader_cache.initialize(backend_OGL));
    u_vector<utechnique> techniques;
    u_vector<urender::effect_ref> first, second, reloaded;
    ASSERT_TRUE(first.push_back(create("_default", techniques)));
    ASSERT_TRUE(second.push_back(create("_default", techniques)));
    const urender::technique_record& normal = first[0]->techniques[0];
    const urender::technique_record& blended = first[0]->techniques[1];
    const urender::technique_record& other = second[0]->techniques[0];
    for (const urender::technique_record* record : {&normal, &blended, &other})
        ASSERT_TRUE(backend_OGL.link_on_first_use(*record));
    EXPECT_NE(normal.program, 0u);
    EXPECT_EQ(blended.program, normal.program);
    EXPECT_EQ(other.program, normal.program);
    // A record that takes over an existing program must still receive what the link found out,
    // here the block mask, while its blend state stays its own.
    EXPECT_EQ(blended.block_mask, normal.block_mask);
    EXPECT_NE(blended.blend_state, normal.blend_state);
    const u32 shared = normal.program;

    // Gives back two of the three users. Their records go to 0, but the program has to stay for
    // the third.
    backend_OGL.effects_destroy(first);
    EXPECT_EQ(normal.program, 0u);
    EXPECT_TRUE(glIsProgram(shared));
    GLint status = 0;
    glGetProgramiv(other.program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);

    // The cache is loaded again while the second effect still holds the old program. That name is
    // therefore in use and cannot be given out again, so a different name below proves a new link.
    ASSERT_TRUE(urender::g_shader_cache.initialize(backend_OGL));
    ASSERT_TRUE(reloaded.push_back(create("_default", techniques)));
    ASSERT_TRUE(backend_OGL.link_on_first_use(reloaded[0]->techniques[0]));
    EXPECT_NE(reloaded[0]->techniques[0].program, shared);

    // The last user of the old program goes, and the program with it. The new one, linked from the
    // same sources, must not be touched.
    backend_OGL.effects_destroy(second);
    EXPECT_FALSE(glIsProgram(shared));
    const u32 relinked = reloaded[0]->techniques[0].program;
    EXPECT_TRUE(glIsProgram(relinked));
    backend_OGL.effects_destroy(reloaded);
    EXPECT_FALSE(glIsProgram(relinked));
}

// ---- the constant blocks of our GLSL -----------------------------------------------

TEST_F(gl_effects, the_glsl_blocks_match_the_constant_table)
{
    // A fragment shader that reads one constant of every block, so that
    // every block is active.
    std::string reads = "float sum = 0.0;\n";
    // A handle carries its block in the upper 16 bits and its row in the lower 16. The first
    // constant found in each block is enough, and the break leaves just the inner loop.
    for (u32 block = 0; block < cbuffer_manager::block_count; ++block)
        for (u32 i = 0; i < g_cbuffers.constant_count(); ++i)
            if ((g_cbuffers.constant_handle(i) >> 16) == block) {
                const char* name = g_cbuffers.constant_name(i);
                const u32 rows = g_cbuffers.rows_of(g_cbuffers.constant_handle(i));
                // A constant of one row is read as name.x. One of several rows is an array or a
                // matrix and needs an index first, as in name[0].x.
                const bool vector = rows == 1;
                reads += std::string("sum += ") + name + (vector ? ".x" : "[0].x") + ";\n";
                break;
            }
    // The sum has to reach the output colour; otherwise the compiler could drop the reads, and the
    // blocks with them.
    const std::string fragment = "#version 400 core\n" + vfx::glsl_blocks() +
                                 "out vec4 colour;\nvoid main()\n{\n" + reads + "colour = vec4(sum);\n}\n";
    // The last argument picks the stage: 0 compiles a vertex shader and 1 a fragment shader.
    const u32 vs = urender::compile_glsl_shader(vfx::glsl_source("position.vert", 0).c_str(),
                                                int(vfx::glsl_source("position.vert", 0).size()), 0);
    const u32 fs = urender::compile_glsl_shader(fragment.c_str(), int(fragment.size()), 1);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);

    for (u32 block = 0; block < cbuffer_manager::block_count; ++block) {
        // The linker numbers the blocks as it likes, so each is looked up by name and not by its
        // place in the table.
        const GLuint index = glGetUniformBlockIndex(program, g_cbuffers.block_name(block));
        ASSERT_NE(index, GL_INVALID_INDEX) << g_cbuffers.block_name(block);
        GLint size = 0;
        glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // The table counts rows of four floats and OpenGL counts bytes, so a block of 4 rows must
        // come out as 64.
        EXPECT_EQ(u32(size), 16 * g_cbuffers.block_size(block)) << g_cbuffers.block_name(block);
    }
    for (u32 i = 0; i < g_cbuffers.constant_count(); ++i) {
        const char* name = g_cbuffers.constant_name(i);
        const u32 handle = g_cbuffers.constant_handle(i);
        const u32 block = handle >> 16;
        // Arrays are listed under their first element.
        const std::string element = std::string(name) + "[0]";
        const char* names[] = {name, element.c_str()};
        GLuint uniform = GL_INVALID_INDEX;
        // A name the program does not know leaves GL_INVALID_INDEX, and then the spelling with
        // "[0]" is tried.
        glGetUniformIndices(program, 1, names, &uniform);
        if (uniform == GL_INVALID_INDEX)
            glGetUniformIndices(program, 1, names + 1, &uniform);
        ASSERT_NE(uniform, GL_INVALID_INDEX) << name;
        // Both start at -1, so a query that fails cannot pass for offset 0 or block 0.
        GLint offset = -1, owner = -1;
        glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_OFFSET, &offset);
        glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_BLOCK_INDEX, &owner);
        EXPECT_EQ(GLuint(owner), glGetUniformBlockIndex(program, g_cbuffers.block_name(block))) << name;
        // Rows are numbered through the whole table while offsets start again in each block, so
        // the block's first row is taken off. Row 10 of a block that starts at row 8 must lie at
        // byte 16 * 2 = 32.
        EXPECT_EQ(u32(offset), 16 * ((handle & 0xFFFF) - g_cbuffers.block_first_row(block))) << name;
    }
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

} // namespace
