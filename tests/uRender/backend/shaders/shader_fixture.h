#pragma once
// Shader caches for the OpenGL tests: written by the cache writer into a
// temporary bundle folder and loaded into g_shader_cache and the device's
// state tables. Tests run on one thread.

#include <gtest/gtest.h>

#include <string>

#include "formats/content_writers.h"
#include "core/fs/os_file.h"
#include "graphics/shader_cache_writer.h"
#include "support/temp_folder.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/front/render_settings.h"

namespace shader_test {

// The test effects without the engine's: the cache of the cases that draw.
// A cache's effects are all linked when it loads in full (start-up, a
// reload), so it holds only what the cases draw.
inline vfx::shader_cache_def drawn_effects()
{
    return vfx::shader_cache_with(0, {"test_color", "test_textured", "test_samplers"});
}

class cache_folder {
public:
    cache_folder() : m_saved_bundle(vfs::bundle_folder()), m_saved_settings(g_render_settings)
    {
        vfs::set_bundle_folder(m_folder.path().c_str());
    }
    ~cache_folder()
    {
        vfs::set_bundle_folder(m_saved_bundle.c_str());
        g_render_settings = m_saved_settings;
    }
    cache_folder(const cache_folder&) = delete;
    cache_folder& operator=(const cache_folder&) = delete;

    // Writes "shaders_<quality>.ogl".
    void write(u32 quality, const vfx::bytes& data)
    {
        ASSERT_TRUE(vfx::write_file(m_folder / urender::shader_cache_file_name(quality), data));
    }
    void write(u32 quality, const vfx::shader_cache_def& cache) { write(quality, vfx::shader_cache_file(cache)); }
    // Writes the engine's cache for the quality level and loads it.
    bool load_engine_cache(urender::shader_cache& cache, u32 quality = 0)
    {
        return load(cache, vfx::engine_shader_cache(quality), quality);
    }
    // Writes a cache for the quality level and loads it.
    bool load(urender::shader_cache& cache, const vfx::shader_cache_def& def, u32 quality = 0)
    {
        write(quality, def);
        g_render_settings.quality_level = quality;
        return cache.initialize(backend_OGL);
    }

private:
    support::temp_folder m_folder;
    std::string m_saved_bundle;
    urender::render_settings m_saved_settings;
};

} // namespace shader_test
