#pragma once
// The shader cache: the precompiled shaders of one render quality level,
// "shaders_0.ogl" to "shaders_3.ogl", read whole at start-up and on every
// shader reload.
//
// A load reads the file of g_render_settings.quality_level (vfs::ropen_os),
// parses it into bounded tables without touching OpenGL (a damaged file is
// refused whole: "!A", the file and the offset; nothing of the previous load
// is replaced), then compiles every shader once, makes the sampler objects
// and fills the device's sampler, blend and depth-stencil tables
// (render_states.h), and turns each effect record into an effect blob, kept
// by the CRC of the effect name (the first effect of a name wins). The
// device builds linked effects from blobs on demand (effect_blob.h,
// backend_OGL::effect_create).
//
// File layout (little-endian, strings zero-terminated): six u16 counts
// (shaders, samplers, rasterizer states, blend states, depth-stencil states,
// effects), then the six sections in that order (tools/lib/graphics/shader_cache_writer
// writes it).
//
// Threads: initialize and release run on the thread that owns the OpenGL
// context; lookups take the "shader-cache" mutex and may come from any
// thread.

#include <atomic>

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/backend/device/render_states.h"

namespace urender {

class cbackend_OGL;

struct shaders_cache_desc {
    u32 index = 0;
    u32 size = 20;
    u32 platform = 7;
    u32 quality = 0;
    u32 tessellation = 0;
};

// ---- the parsed file (no OpenGL) ----

struct cache_shader {
    const char* text = nullptr;  // into the file's bytes, not terminated
    u16 length = 0;
    bool fragment = false;
};

struct cache_sampler_ref {
    const char* name = nullptr;  // into the file's bytes, terminated
    u8 state = 0;
};

struct cache_technique {
    const char* name = nullptr;
    u16 shaders[2] = {};
    u16 blend_state = 0xFFFF;
    u16 depth_stencil_state = 0xFFFF;
    u16 rasterizer_state = 0xFFFF;
    u8 stencil_ref = 0;
    u8 flag_a = 0;
    u8 flag_b = 0;
    u16 sampler_count = 0;
    u32 first_sampler = 0;  // into cache_file::sampler_refs
};

struct cache_effect {
    const char* name = nullptr;
    u16 technique_count = 0;
    u32 first_technique = 0;  // into cache_file::techniques
};

// Every table of one file, with every index checked against the tables it
// names. Strings and shader texts point into the parsed bytes, which must
// outlive it.
struct cache_file {
    u_vector32<cache_shader> shaders;
    u_vector<sampler_record> samplers;
    u_vector<u8> cull_modes;
    u_vector<blend_record> blends;
    u_vector<depth_stencil_record> depth_stencils;
    u_vector32<cache_effect> effects;
    u_vector32<cache_technique> techniques;
    u_vector32<cache_sampler_ref> sampler_refs;
};

// Parses `size` bytes; false, with one "!A" line naming `file` and the
// offset, when anything is short, out of range or invalid.
bool parse_shader_cache(const u8* data, u32 size, const char* file, cache_file& out);

// The blob of one parsed effect (its layout: effect_blob.h).
gtl::intrusive_ptr<vfs::ireader> write_effect_blob(const cache_file& file, const cache_effect& effect);

// The most anisotropy a sampler asks of the device: 2 to the power of its
// stored byte, at most 16 (4 without the high setting). A software
// rasteriser gets 1, no anisotropic filtering: Mesa's llvmpipe filters
// anisotropically by a loop over every texel of the pixel's footprint in
// the texture, which the texture coordinates' derivatives size, and one
// rasteriser thread spent minutes in it for a single draw, the frame
// waiting on it.
float sampler_anisotropy(u8 stored, bool high, bool software_rasteriser);

// ---- the loaded cache ----

class shader_cache {
public:
    shader_cache() : m_lock("shader-cache") {}
    ~shader_cache();

    // Loads the file of the current quality level into `device` (its
    // sampler, blend and depth-stencil tables). A missing or damaged file,
    // or one read without the context, is logged and changes nothing: the
    // blobs and shaders of the previous load stay (none before the first).
    // True when a file was loaded.
    bool initialize(cbackend_OGL& device);
    // Deletes the compiled shaders and drops the blobs (the context is
    // current).
    void release();

    // The blob of the effect with that name, or null.
    gtl::intrusive_ptr<vfs::ireader> query(const str_shared& name);
    u32 blob_count();
    // Blob i in key order (null past the end).
    gtl::intrusive_ptr<vfs::ireader> blob_reader(u32 index);

    // The compiled shader at a cache index; 0 outside the table. A shader is
    // compiled at its first request (a technique's first link), not at load:
    // the driver keeps what it compiles, and the frames use a few of the
    // cache's shaders. Called with the OpenGL context, under backend_lock.
    u32 shader(u32 index);
    // Deletes the compiled shader at a cache index, once a link has taken
    // it: a linked program keeps what it needs, while a live shader object
    // keeps the driver's compiled form of it (in the demo some 5 MiB for
    // the start's shaders). Its next request compiles it again from the
    // source. Called with the OpenGL context, under backend_lock.
    void drop_compiled(u32 index);
    u32 shader_count() const { return m_shaders.size(); }
    // Moves on whenever the compiled shaders are dropped (a new file taken,
    // the cache released): the device shares a linked program between the
    // techniques of one pair of shaders of one generation only, since a
    // dropped shader's name may come back for another source.
    u32 generation() const { return m_generation.load(std::memory_order_acquire); }
    const shaders_cache_desc& desc() const { return m_desc; }

private:
    // Keeps the file and its shaders' sources for their first request.
    void take_shaders(const gtl::intrusive_ptr<vfs::ireader>& file, const cache_file& parsed);
    void delete_shaders();
    void fill_blobs(const cache_file& file);

    shaders_cache_desc m_desc;
    // The loaded file (the sources point into it) and, per shader, its
    // source and its name once compiled (0 before).
    gtl::intrusive_ptr<vfs::ireader> m_file;
    u_vector32<cache_shader> m_sources;
    u_vector32<u32> m_shaders;
    threading::mutex m_lock;
    u_map<u32, gtl::intrusive_ptr<vfs::ireader>> m_blobs;
    std::atomic<u32> m_generation{0};
};

extern shader_cache g_shader_cache;

// "shaders_0.ogl" to "shaders_3.ogl"; "" for any other level.
const char* shader_cache_file_name(u32 quality);

// A descriptor with cache index `index` and the current settings; stores
// platform, quality and tessellation into g_render_settings.
void fill_cur_sdesc(shaders_cache_desc& desc, u32 index);
// Hardware tessellation: platform 2 with tessellation 1 (never here).
bool tess_enabled();

// Compiles one shader from text of an explicit length; returns its name.
u32 compile_glsl_shader(const void* text, int length, int fragment);

struct define_pair {
    const char* name;
    const char* value;
};
// Appends the hardware defines of a descriptor.
void setup_hw_defines(const shaders_cache_desc* desc, u_vector<define_pair>& defines);

} // namespace urender
