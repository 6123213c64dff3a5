#pragma once
// The texture server on the headless OpenGL device, over packed content
// written by the texture writers, with the real streaming server and a
// clock the test moves.
//
// The content: the engine configuration's static textures (the four
// placeholders, "invalid" and "static_missing", which has a description
// but no DDS file), streamable textures with slot files ("rock": DXT1
// plain, "metal": DXT5 crunched, "lost": no slot files, "t00".."t16":
// DXT1 plain, for a full 2048 layer), a type-1 texture "mul", the alias
// "stone" -> "rock" and a level's "level.textures".

#include <string>
#include <thread>
#include <vector>

#include "formats/content_writers.h"
#include "graphics/crn_writer.h"
#include "support/default_services.h"
#include "support/gl_device.h"
#include "support/log_capture.h"
#include "uRender/backend/textures/texture_content.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"

namespace texture_test {

class test_clock final : public timing_host {
public:
    u64 counter() override { return ticks; }
    u64 frequency() override { return 1000; }
    u64 ticks = 0;
};

// The engine configuration of every test of the render backend: the engine
// reads "content\config.bin" once per process, so all of them write the
// same one. The static textures, and substitutions for the shader tests.
inline bytes engine_config()
{
    vfx::chunk_file config;
    config.chunk(vfx::config_chunk_id("content\\scripts\\render_static_textures.bin"),
                 vfx::static_textures_file({"_streamer\\diffuse", "_streamer\\diffusea", "_streamer\\mul2x",
                                            "_streamer\\bump", "invalid", "static_missing"}));
    config.chunk(vfx::config_chunk_id("content\\scripts\\render_subst_all.bin"),
                 vfx::render_subst_file({{"geometry\\Legacy", "deffer_model/use_aref=1"},
                                         {"Old_Solid", "solid"},
                                         {"Old_Textured", "Test_Textured"},
                                         {"Old_Solid", "textured"}}));
    return config.get();
}

inline std::string slot_name(const std::string& name, u32 size, bool crunch)
{
    return "content\\textures\\" + name + "." + std::to_string(size) + (crunch ? "c" : "");
}

// The pattern of a streamable test texture.
inline vfx::rgba_image texture_tile(u32 seed) { return vfx::pattern_image(64, 64, seed); }

class texture_server_test : public test_backend::gl_device_test {
protected:
    void SetUp() override
    {
        gl_device_test::SetUp();
        if (IsSkipped())
            return;
        // Every case of a suite reads the same content, made once.
        m_content.mount_once(::testing::UnitTest::GetInstance()->current_test_suite()->name(),
                             [this] { write_content(); });
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        g_render = &m_render;
        g_streamer = &m_streamer;
        m_streamer.initialize();
        gres_texture()->hw_initialize();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        gres_texture()->hw_destroy();
        m_streamer.destroy();
        g_streamer = nullptr;
        g_render = support::default_render;
        gres_texture()->cleanup();
        engine.timing().set_host(nullptr);
    }

    // Moves the clocks on by `ms`, in frames of at most 100 ms.
    void advance(u32 ms)
    {
        while (ms) {
            const u32 step = ms > 100 ? 100 : ms;
            m_clock.ticks += step;
            engine.timing().update();
            ms -= step;
        }
    }

    // One frame: the textures bound with their priorities, the server's
    // pass, streamed data committed.
    void frame(const std::vector<std::pair<rtexture*, float>>& binds)
    {
        advance(16);
        for (const auto& [texture, priority] : binds)
            texture->apply(priority);
        gres_texture()->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_streamer.commit(100);
    }

    // Frames until `done` holds (false after `limit` frames).
    template <class Done>
    bool frames_until(const std::vector<std::pair<rtexture*, float>>& binds, Done done, u32 limit = 3000)
    {
        for (u32 i = 0; i < limit && !done(); ++i)
            frame(binds);
        return done();
    }

    static u32 resident(rtexture& texture)
    {
        u32 width, height, size;
        texture.get_bounds(width, height, size);
        return size;
    }

    static vfx::bytes slot_bytes(const std::string& name, u32 size, bool alpha)
    {
        return vfx::slot_file(texture_tile(seed_of(name)), size, alpha);
    }
    static vfx::bytes prefetched_image() { return vfx::slot_file(texture_tile(99), 64, false); }
    static u32 seed_of(const std::string& name)
    {
        u32 seed = 7;
        for (char c : name)
            seed = seed * 31 + u8(c);
        return seed;
    }

    // A 13 x 7 DXT1 texture with its full chain: levels of 64, 16, 8 and 8
    // bytes.
    static bytes odd_file() { return vfx::dds_file(vfx::pattern_image(13, 7, 5), vfx::dds_format::dxt1); }
    // A 64 x 64 DXT5 texture with three of its seven levels.
    static bytes partial_file() { return vfx::dds_file(vfx::pattern_image(64, 64, 6), vfx::dds_format::dxt5, 3); }

    // Further files of a derived fixture, written with the rest (once for
    // all cases of the suite: plain files a case needs are written by its
    // SetUp).
    virtual void add_content() {}

    test_clock m_clock;
    urender::server m_render;
    streaming::server m_streamer;
    texture_content m_content;

private:
    void description(const std::string& name, const vfx::texture_description& d)
    {
        m_content.add("content\\textures\\" + name + ".bin", vfx::description_file(d));
    }
    void static_texture(const std::string& name, u8 type, bool alpha, u32 argb, bool with_file = true)
    {
        vfx::texture_description d;
        d.type = type;
        d.width = d.height = 16;
        d.format = alpha ? 1 : 0;
        description(name, d);
        if (with_file)
            m_content.add("content\\textures\\" + name + ".dds",
                      vfx::dds_file(vfx::solid_image(16, 16, argb), alpha ? vfx::dds_format::dxt5 : vfx::dds_format::dxt1));
    }
    void streamed_texture(const std::string& name, bool alpha, u32 argb, bool with_files = true)
    {
        vfx::texture_description d;
        d.width = d.height = 2048;
        d.streamable = true;
        d.format = alpha ? 1 : 0;
        d.avg_color = argb;
        description(name, d);
        const bool crunch = textures::handle_def::check_crn(0, d.format, true, argb);
        for (u32 size : {512u, 1024u, 2048u}) {
            if (!with_files)
                break;
            const vfx::bytes slot = slot_bytes(name, size, alpha);
            m_content.add(slot_name(name, size, crunch), crunch ? vfx::crn_slot_file(slot, size, alpha) : slot);
        }
    }
    void write_content()
    {
        static_texture("_streamer\\diffuse", 0, false, 0xFF808080);
        static_texture("_streamer\\diffusea", 7, true, 0x80808080);
        static_texture("_streamer\\mul2x", 1, false, 0xFF808080);
        static_texture("_streamer\\bump", 5, false, 0xFF8080FF);
        static_texture("invalid", 0, false, 0xFFFF00FF);
        static_texture("static_missing", 0, false, 0xFF000000, false);
        streamed_texture("rock", false, 0x80406080);
        streamed_texture("metal", true, 0x80C0A080);
        streamed_texture("lost", false, 0x80102030, false);
        for (u32 i = 0; i <= 16; ++i) {
            char name[8];
            std::snprintf(name, sizeof(name), "t%02u", i);
            streamed_texture(name, false, 0x80000000 | (i * 0x0F0E0D), true);
        }
        vfx::texture_description mul;
        mul.type = 1;
        mul.streamable = true;
        description("mul", mul);
        vfx::texture_description cube;
        cube.type = 3;
        description("odd_type", cube);
        streamed_texture("short", false, 0x80332211, false);
        m_content.add(slot_name("short", 512, false), vfx::truncated(slot_bytes("short", 512, false), 100000));
        vfx::texture_description bumpy;
        bumpy.type = 5;
        bumpy.bump_height = 0.25f;
        bumpy.displ_height = 0.02f;
        description("bumpy", bumpy);
        vfx::texture_description detailed;
        detailed.detail_name = "fine";
        detailed.bump_name = "bumpy";
        detailed.det_u_scale = 4;
        detailed.det_v_scale = 0.5f;
        detailed.det_intensity = 0.5f;
        description("detailed", detailed);
        vfx::texture_description orphan;
        orphan.bump_name = "nobody";
        description("orphan", orphan);
        vfx::texture_description fire;
        fire.animated = true;
        description("fire", fire);
        m_content.add("content\\textures\\fire.ani",
                      vfx::sequence_file(true, "25", {"$frame0", "$frame1", "$frame2", "$frame3"}));
        description("broken", vfx::texture_description());
        bytes broken = vfx::dds_file(vfx::solid_image(64, 64, 0xFF112233), vfx::dds_format::dxt1);
        vfx::put_u32_at(broken, 16, 4096);  // wider than the file holds
        m_content.add("content\\textures\\broken.dds", broken);
        // Whole textures as other tools write them: sides that are not
        // multiples of 4 (their levels rounded up to whole blocks), and a
        // chain shorter than the full one.
        description("odd", vfx::texture_description());
        m_content.add("content\\textures\\odd.dds", odd_file());
        description("partial", vfx::texture_description());
        m_content.add("content\\textures\\partial.dds", partial_file());
        m_content.add("content\\maps\\l1\\level.textures",
                      vfx::level_textures_file({{"rock", false, prefetched_image()}}));
        m_content.add("content\\maps\\l2\\level.textures",
                      vfx::level_textures_file({{"lost", false, prefetched_image()}}, 1));
        m_content.add("content\\config.bin", engine_config());
        add_content();
        m_content.add("content\\scripts\\texture_aliases.bin", vfx::texture_aliases_file({{"stone", "rock"}}));
    }
};

} // namespace texture_test
