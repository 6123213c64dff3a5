/*
 * Gives the shader cache interface bodies that need no OpenGL: parsing and initializing report
 * failure, and lookups and compiling give null, zero or an empty name.
 */
#include "uRender/backend/shader_cache.h"

namespace urender {

shader_cache g_shader_cache;

shader_cache::~shader_cache() = default;

bool parse_shader_cache(const u8*, u32, const char*, cache_file&)
{
    return false;
}

gtl::intrusive_ptr<vfs::ireader> write_effect_blob(const cache_file&, const cache_effect&)
{
    return nullptr;
}

bool shader_cache::initialize(cbackend_OGL&)
{
    return false;
}

void shader_cache::release() {}

gtl::intrusive_ptr<vfs::ireader> shader_cache::query(const str_shared&)
{
    return nullptr;
}

u32 shader_cache::blob_count()
{
    return 0;
}

gtl::intrusive_ptr<vfs::ireader> shader_cache::blob_reader(u32)
{
    return nullptr;
}

const char* shader_cache_file_name(u32)
{
    return "";
}

// Unlike the other functions here, this one writes its argument: all fields return to their
// defaults before the index is set.
void fill_cur_sdesc(shaders_cache_desc& desc, u32 index)
{
    desc = {};
    desc.index = index;
}

bool tess_enabled()
{
    return false;
}

u32 compile_glsl_shader(const void*, int, int)
{
    return 0;
}

void setup_hw_defines(const shaders_cache_desc*, u_vector<define_pair>&) {}

} // namespace urender
