/*
 * Loads a shader cache file and serves its contents to the OpenGL device. A cursor with a sticky
 * error parses the whole file into a cache_file, whose texts and names point into the file's
 * bytes; only a file that parses completely replaces what was loaded before. The state tables then
 * go to the device, each effect becomes a self-contained blob found by the checksum of its name,
 * and shader sources stay in the file's memory until shader() compiles them on demand. The blob
 * map has its own lock, m_lock, which initialize takes while it holds backend_lock.
 */
#include "uRender/backend/shaders/shader_cache.h"

#include <cstring>

#include "core/fs/compression.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/front/render_settings.h"

using namespace gl;

namespace urender {

shader_cache g_shader_cache;

namespace {

// Anisotropic filtering (core in OpenGL 4.6, an extension before).
constexpr u32 gl_max_anisotropy = 0x84FE;

// A bounded cursor over the file: every read first checks what is left; the
// first failure is sticky and keeps its offset for the log line.
class cache_cursor {
public:
    cache_cursor(const u8* data, u32 size) : m_data(data), m_size(size) {}

    bool failed() const { return m_failed; }
    u32 failure_offset() const { return m_failure; }
    void fail()
    {
        if (!m_failed)
            m_failure = m_at;
        m_failed = true;
    }
    // Marks the data bad where the last value began.
    void fail_at(u32 offset)
    {
        if (!m_failed)
            m_failure = offset;
        m_failed = true;
    }
    u32 at() const { return m_at; }

    // The cursor never passes m_size, so the subtraction cannot wrap. With 10 bytes and the cursor
    // at 8, a request for 4 compares 2 < 4 and fails without moving. A count of 0 succeeds, even
    // at the end of the file.
    const u8* bytes(u32 count)
    {
        if (m_failed || m_size - m_at < count) {
            fail();
            return nullptr;
        }
        const u8* here = m_data + m_at;
        m_at += count;
        return here;
    }
    u8 r_u8()
    {
        // A failed read gives 0, so callers can read a run of fields and test failed() once at the
        // end, before they use the values.
        const u8* p = bytes(1);
        return p ? p[0] : 0;
    }
    u16 r_u16()
    {
        const u8* p = bytes(2);
        // Low byte first, whatever the host's byte order: the bytes 0x34 0x12 give 0x1234.
        return p ? u16(p[0] | p[1] << 8) : 0;
    }
    // A zero-terminated string that ends inside the file.
    const char* stringz()
    {
        if (m_failed)
            return nullptr;
        // At the end of the file the search length is 0, so nothing is found and the read fails.
        const void* nul = std::memchr(m_data + m_at, 0, m_size - m_at);
        if (!nul) {
            fail();
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(m_data + m_at);
        m_at = u32(static_cast<const u8*>(nul) - m_data) + 1;
        return text;
    }

private:
    const u8* m_data;
    u32 m_size;
    u32 m_at = 0;
    u32 m_failure = 0;
    bool m_failed = false;
};

// The header's counts in file order: six u16, so the first shader record starts at byte 12.
struct cache_counts {
    u16 shaders, samplers, rasterizers, blends, depth_stencils, effects;
};

void read_shaders(cache_cursor& in, u32 count, cache_file& out)
{
    // Reserving the full count first is why the push_back results below can be ignored.
    if (!out.shaders.reserve(count))
        return in.fail();
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        cache_shader shader;
        shader.length = in.r_u16();
        // The text is not copied and has no terminator: the fragment byte follows it directly.
        // Users need the length, and the file's bytes must outlive the record.
        shader.text = reinterpret_cast<const char*>(in.bytes(shader.length));
        shader.fragment = in.r_u8() != 0;
        (void)out.shaders.push_back(shader);
    }
}

// Codes with no OpenGL meaning become linear filtering without mip levels
// and GL_REPEAT, with one line per record.
void mend_sampler(sampler_record& sampler, const char* file, u32 offset)
{
    bool mended = false;
    for (u8& wrap : sampler.wrap)
        if (!valid_wrap_code(wrap)) {
            wrap = 0;
            mended = true;
        }
    if (sampler.min_filter > 3 || sampler.mag_filter > 3 || sampler.mip_mode > 2) {
        // Only the bad fields change: minification 7, magnification 2 and mip mode 1 become 1, 2
        // and 1.
        sampler.min_filter = sampler.min_filter > 3 ? 1 : sampler.min_filter;
        sampler.mag_filter = sampler.mag_filter > 3 ? 1 : sampler.mag_filter;
        sampler.mip_mode = sampler.mip_mode > 2 ? 0 : sampler.mip_mode;
        mended = true;
    }
    if (mended)
        rlog("!A [render] shader cache '%s': sampler state at offset %u has invalid codes: linear, repeat", file,
             offset);
}

void read_samplers(cache_cursor& in, u32 count, const char* file, cache_file& out)
{
    if (!out.samplers.reserve(count))
        return in.fail();
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        const u32 offset = in.at();
        // The state's name is stepped over and not kept; techniques refer to sampler states by
        // index.
        in.stringz();
        sampler_record sampler;
        sampler.compare = in.r_u8();
        for (u8& wrap : sampler.wrap)
            wrap = in.r_u8();
        sampler.anisotropy = in.r_u8();
        sampler.min_filter = in.r_u8();
        sampler.mag_filter = in.r_u8();
        sampler.mip_mode = in.r_u8();
        sampler.min_lod = in.r_u16();
        sampler.max_lod = in.r_u16();
        // Without this return, the zeros of a failed read would be checked and stored as if they
        // were a real record.
        if (in.failed())
            return;
        mend_sampler(sampler, file, offset);
        (void)out.samplers.push_back(sampler);
    }
}

// A rasterizer record is a single byte, the cull mode, so the whole table is taken in one copy.
// After an earlier failure bytes() gives null and nothing is assigned.
void read_rasterizers(cache_cursor& in, u32 count, cache_file& out)
{
    const u8* bytes = in.bytes(count);
    if (bytes && !out.cull_modes.assign(bytes, bytes + count))
        in.fail();
}

void read_blends(cache_cursor& in, u32 count, cache_file& out)
{
    if (!out.blends.reserve(count))
        return in.fail();
    for (u32 i = 0; i < count; ++i) {
        // A record is 8 enable bytes, 8 write masks, one byte that is skipped and 6 factor bytes:
        // 8 + 8 + 1 + 6 = 23.
        const u8* bytes = in.bytes(23);
        if (!bytes)
            return;
        blend_record blend;
        std::memcpy(blend.enable, bytes, 8);
        for (u32 target = 0; target < 8; ++target)
            blend.write_masks |= u32(bytes[8 + target] & 0xF) << (4 * target);
        std::memcpy(blend.factors, bytes + 17, 6);
        (void)out.blends.push_back(blend);
    }
}

// Stencil operation 2 has no OpenGL operation: GL_KEEP, with one line.
void mend_stencil_ops(depth_stencil_record& state, const char* file, u32 offset)
{
    bool mended = false;
    for (u32 first : {u32(depth_stencil_record::front_ops), u32(depth_stencil_record::back_ops)}) {
        // The first byte of a group decides for all three: when it is `leave`, the other two are
        // not checked.
        if (state.bytes[first] == depth_stencil_record::leave)
            continue;
        for (u32 i = first; i < first + 3; ++i)
            if (!valid_stencil_op(state.bytes[i])) {
                state.bytes[i] = 0;
                mended = true;
            }
    }
    if (mended)
        rlog("!A [render] shader cache '%s': stencil operation 2 at offset %u: keep", file, offset);
}

void read_depth_stencils(cache_cursor& in, u32 count, const char* file, cache_file& out)
{
    if (!out.depth_stencils.reserve(count))
        return in.fail();
    for (u32 i = 0; i < count; ++i) {
        // Taken before the read, so that a log line names the start of the record.
        const u32 offset = in.at();
        const u8* bytes = in.bytes(16);
        if (!bytes)
            return;
        depth_stencil_record state;
        std::memcpy(state.bytes, bytes, 16);
        mend_stencil_ops(state, file, offset);
        (void)out.depth_stencils.push_back(state);
    }
}

// An index into a table of which the device keeps at most `kept` entries;
// 0xFFFF (none) is allowed where `none_ok`.
bool index_fits(u16 index, u32 count, u32 kept, bool none_ok)
{
    // Both limits matter. With 20 sampler states in the file, of which the device keeps 16, index
    // 17 is inside the file's table but would point past the device's, so it is refused.
    if (none_ok && index == 0xFFFF)
        return true;
    return index < count && index < kept;
}

// Reads one technique and appends it to the shared technique list, its samplers to the shared
// sampler list. Every index is checked here, which lets the blob code below use them without
// checks of its own.
void read_technique(cache_cursor& in, const cache_counts& counts, cache_file& out)
{
    cache_technique technique;
    technique.name = in.stringz();
    // Kept so that a bad index is reported where the indices begin, not where the cursor stands
    // after the record.
    const u32 indices_at = in.at();
    technique.shaders[0] = in.r_u16();
    technique.shaders[1] = in.r_u16();
    // These 28 bytes are not used, but must be stepped over for the next fields to line up. The
    // result can be ignored because a failure is sticky.
    in.bytes(4 * 2 + 5 * 4);
    technique.blend_state = in.r_u16();
    technique.depth_stencil_state = in.r_u16();
    technique.rasterizer_state = in.r_u16();
    technique.stencil_ref = in.r_u8();
    technique.flag_a = in.r_u8();
    technique.flag_b = in.r_u8();
    if (in.failed())
        return;
    // The rasterizer table needs no device limit, since only the cull mode found through it goes
    // into the blob; 0xFFFF as the limit changes nothing there.
    if (technique.shaders[0] >= counts.shaders || technique.shaders[1] >= counts.shaders ||
        !index_fits(technique.blend_state, counts.blends, max_blend_states, true) ||
        !index_fits(technique.depth_stencil_state, counts.depth_stencils, max_depth_stencil_states, true) ||
        !index_fits(technique.rasterizer_state, counts.rasterizers, 0xFFFF, true))
        return in.fail_at(indices_at);
    technique.sampler_count = in.r_u16();
    // A technique owns a consecutive run of sampler_refs: if the first technique has 3 samplers,
    // its run starts at 0 and the next one's at 3.
    technique.first_sampler = out.sampler_refs.size();
    // A count larger than the file can hold ends at the first failed read, so the file's size
    // bounds the loop.
    for (u32 i = 0; i < technique.sampler_count && !in.failed(); ++i) {
        cache_sampler_ref sampler;
        sampler.name = in.stringz();
        const u32 state_at = in.at();
        sampler.state = in.r_u8();
        if (!in.failed() && !index_fits(sampler.state, counts.samplers, max_sampler_states, false))
            return in.fail_at(state_at);
        if (!out.sampler_refs.push_back(sampler))
            return in.fail();
    }
    if (!in.failed() && !out.techniques.push_back(technique))
        in.fail();
}

// Reads the effects with their techniques nested inside. Each effect's techniques are appended one
// after another, so a first index and a count are enough to find them again.
void read_effects(cache_cursor& in, const cache_counts& counts, cache_file& out)
{
    if (!out.effects.reserve(counts.effects))
        return in.fail();
    for (u32 i = 0; i < counts.effects && !in.failed(); ++i) {
        cache_effect effect;
        effect.name = in.stringz();
        const u32 count_at = in.at();
        effect.technique_count = in.r_u16();
        // The same limit as in read_effect_blob, which would refuse the blob of a larger effect.
        // Here it fails the whole file.
        if (effect.technique_count > ogl_effect::max_techniques)
            return in.fail_at(count_at);
        effect.first_technique = out.techniques.size();
        for (u32 t = 0; t < effect.technique_count && !in.failed(); ++t)
            read_technique(in, counts, out);
        if (!in.failed())
            (void)out.effects.push_back(effect);
    }
}

// ---- blobs ----

// Writes into a block sized beforehand.
struct blob_writer {
    u8* at;

    // Copies the value's bytes as they lie in memory and steps over them; the caller provides the
    // room.
    void bytes(const void* data, u32 size)
    {
        std::memcpy(at, data, size);
        at += size;
    }
    void u8_(u8 value) { bytes(&value, 1); }
    void u16_(u16 value) { bytes(&value, 2); }
    void u32_(u32 value) { bytes(&value, 4); }
    void text(const char* value) { bytes(value, u32(std::strlen(value)) + 1); }
};

// Must add up exactly what write_effect_blob writes, because the block is allocated from this
// number. An effect "ui" takes 3 + 2 bytes; its technique "normal" takes 7 + 18, and one sampler
// "s_base" 7 + 1: 38 bytes in all.
u32 blob_size(const cache_file& file, const cache_effect& effect)
{
    u32 size = u32(std::strlen(effect.name)) + 1 + 2;
    for (u32 t = 0; t < effect.technique_count; ++t) {
        const cache_technique& technique = file.techniques[effect.first_technique + t];
        size += u32(std::strlen(technique.name)) + 1 + 2 + 2 + 4 + 8 + 2;
        for (u32 s = 0; s < technique.sampler_count; ++s)
            size += u32(std::strlen(file.sampler_refs[technique.first_sampler + s].name)) + 1 + 1;
    }
    return size;
}

// The blob carries the cull mode itself, not the rasterizer index, so the device needs no
// rasterizer table. No rasterizer state means 0, no culling.
u8 cull_mode_of(const cache_file& file, u16 rasterizer)
{
    return rasterizer == 0xFFFF ? 0 : file.cull_modes[rasterizer];
}

// ---- OpenGL ----

void make_sampler(const sampler_record& record, u32 object, bool software_rasteriser)
{
    glSamplerParameteri(object, GL_TEXTURE_WRAP_S, GLint(gl_wrap_mode(record.wrap[0])));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_T, GLint(gl_wrap_mode(record.wrap[1])));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_R, GLint(gl_wrap_mode(record.wrap[2])));
    glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, GLint(gl_mag_filter(record.mag_filter)));
    glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, GLint(gl_min_filter(record.min_filter, record.mip_mode)));
    // When neither filter code is above 1, the object keeps OpenGL's default of no anisotropy.
    if (record.min_filter > 1 || record.mag_filter >= 2) {
        glSamplerParameterf(object, gl_max_anisotropy,
                            sampler_anisotropy(record.anisotropy, g_render_settings.high_anisotropy != 0,
                                               software_rasteriser));
    }
    glSamplerParameterf(object, GL_TEXTURE_MIN_LOD, float(record.min_lod));
    glSamplerParameterf(object, GL_TEXTURE_MAX_LOD, float(record.max_lod));
    if (record.compare != sampler_record::no_compare) {
        glSamplerParameteri(object, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // The OpenGL comparison functions are numbered consecutively from GL_NEVER, so a stored 3
        // becomes GL_LEQUAL.
        glSamplerParameteri(object, GL_TEXTURE_COMPARE_FUNC, GLint(GL_NEVER + record.compare));
    }
}

// The device keeps the first 16 sampler states; the others get no object.
void fill_samplers(const cache_file& file, cbackend_OGL& device)
{
    // Comes before the early return, so a cache without samplers does not keep the sampler states
    // of the one before.
    device.clear_state_tables();
    const u32 count = file.samplers.size() < max_sampler_states ? file.samplers.size() : max_sampler_states;
    if (count == 0)
        return;
    GLuint objects[max_sampler_states] = {};
    glGenSamplers(GLsizei(count), objects);
    for (u32 i = 0; i < count; ++i) {
        // Works on a copy, since the parsed file is const and the device's record also needs the
        // object's name.
        sampler_record record = file.samplers[i];
        record.object = objects[i];
        make_sampler(record, record.object, device.software_rasteriser());
        (void)device.samplers().push_back(record);
    }
}

// Entries past the device's limits are left out; no technique can refer to them, because
// index_fits has refused such indices.
void fill_state_tables(const cache_file& file, cbackend_OGL& device)
{
    for (u32 i = 0; i < file.blends.size() && i < max_blend_states; ++i)
        (void)device.blends().push_back(file.blends[i]);
    for (u32 i = 0; i < file.depth_stencils.size() && i < max_depth_stencil_states; ++i)
        (void)device.depth_stencils().push_back(file.depth_stencils[i]);
}

} // namespace

// Reads the tables in the order they have in the file; each reader starts where the one before
// stopped, so the calls cannot be reordered. A failure in one makes the later ones stop early, and
// a single test at the end covers them all. On success `out` points into `data`, which must
// outlive it.
bool parse_shader_cache(const u8* data, u32 size, const char* file, cache_file& out)
{
    out = cache_file{};
    cache_cursor in(data, size);
    // Braces guarantee that the six reads run from left to right; as function arguments their
    // order would be unspecified.
    cache_counts counts{in.r_u16(), in.r_u16(), in.r_u16(), in.r_u16(), in.r_u16(), in.r_u16()};
    read_shaders(in, counts.shaders, out);
    read_samplers(in, counts.samplers, file, out);
    read_rasterizers(in, counts.rasterizers, out);
    read_blends(in, counts.blends, out);
    read_depth_stencils(in, counts.depth_stencils, file, out);
    read_effects(in, counts, out);
    if (in.failed()) {
        rlog("!A [render] damaged shader cache '%s' at offset %u: nothing is taken from it", file, in.failure_offset());
        // The tables read before the failure are dropped too, so a caller never sees half a file.
        out = cache_file{};
        return false;
    }
    return true;
}

// Writes the layout that read_effect_blob reads; a change of order or width here needs the same
// change there and in blob_size. Returns null when there is no memory. Names are copied, so the
// blob does not depend on the cache file's bytes.
gtl::intrusive_ptr<vfs::ireader> write_effect_blob(const cache_file& file, const cache_effect& effect)
{
    const u32 size = blob_size(file, effect);
    u8* block = static_cast<u8*>(memory().main_realloc(nullptr, size, 16, "shader-blob"));
    if (!block)
        return nullptr;
    blob_writer out{block};
    out.text(effect.name);
    out.u16_(effect.technique_count);
    for (u32 t = 0; t < effect.technique_count; ++t) {
        const cache_technique& technique = file.techniques[effect.first_technique + t];
        out.text(technique.name);
        out.u16_(technique.blend_state);
        out.u16_(technique.depth_stencil_state);
        out.u8_(cull_mode_of(file, technique.rasterizer_state));
        out.u8_(technique.stencil_ref);
        out.u8_(technique.flag_a);
        out.u8_(technique.flag_b);
        // Shader indices are u16 in the cache file and u32 in the blob.
        out.u32_(technique.shaders[0]);
        out.u32_(technique.shaders[1]);
        out.u16_(technique.sampler_count);
        for (u32 s = 0; s < technique.sampler_count; ++s) {
            const cache_sampler_ref& sampler = file.sampler_refs[technique.first_sampler + s];
            out.text(sampler.name);
            out.u8_(sampler.state);
        }
    }
    return new vfs::autofree_reader(block, s32(size));
}

// The stored value is an exponent: 0 gives 1, 3 gives 8, and 4 or more gives 16. Without the high
// setting the result stops at 4, so a stored 3 gives 4. A software rasteriser gets 1 whatever is
// stored.
float sampler_anisotropy(u8 stored, bool high, bool software_rasteriser)
{
    if (software_rasteriser)
        return 1;
    // Beyond 16 no device goes.
    const u32 anisotropy = 1u << (stored < 4 ? stored : 4);
    return float(!high && anisotropy > 4 ? 4 : anisotropy);
}

// ---- the loaded cache ----

shader_cache::~shader_cache()
{
    // The compiled shaders die with the context; only the blobs are ours.
    m_blobs.release();
}

// Opens, parses and checks the context before it changes the loaded shaders, tables or blobs, so
// the failures up to there leave them as they were.
bool shader_cache::initialize(cbackend_OGL& device)
{
    // Must come first: it copies the quality level from the render settings, and that level picks
    // the file name.
    fill_cur_sdesc(m_desc, 0);
    const char* file_name = shader_cache_file_name(m_desc.quality);
    // A quality level without a file has an empty name and is treated as a missing file, with no
    // attempt to open it.
    const gtl::intrusive_ptr<vfs::ireader> file = file_name[0] ? vfs::ropen_os(file_name) : nullptr;
    if (!file) {
        rlog("! [render] no shader cache '%s' for quality level %u: the effects loaded before stay", file_name,
             m_desc.quality);
        return false;
    }
    cache_file parsed;
    if (!parse_shader_cache(file->data(), u32(file->size()), file_name, parsed))
        return false;
    if (!device.owns_context()) {
        rlog("! [render] shader cache '%s' read without the OpenGL context: the effects loaded before stay", file_name);
        return false;
    }
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    // The parsed tables point into `file`, which this function holds until it returns; the shader
    // sources need it longer, so take_shaders keeps a reference.
    take_shaders(file, parsed);
    // Has to run before fill_state_tables, because it calls clear_state_tables, while the other
    // only appends.
    fill_samplers(parsed, device);
    fill_state_tables(parsed, device);
    fill_blobs(parsed);
    return true;
}

// Replaces the shader sources and starts with nothing compiled. When memory runs out both lists
// end up empty, and shader() then answers 0 for any index.
void shader_cache::take_shaders(const gtl::intrusive_ptr<vfs::ireader>& file, const cache_file& parsed)
{
    delete_shaders();
    if (!m_sources.assign(parsed.shaders.begin(), parsed.shaders.end()) || !m_shaders.resize(parsed.shaders.size())) {
        rlog("! [render] no memory for %u shaders", parsed.shaders.size());
        m_sources.clear(true);
        m_shaders.clear(true);
        return;
    }
    // Zero marks a shader that is not compiled yet; shader() relies on it.
    for (u32& name : m_shaders)
        name = 0;
    // The sources' text pointers lead into this file's bytes, so the reference must live as long
    // as m_sources.
    m_file = file;
}

// Compiles a shader at its first request and keeps its OpenGL name. A shader that fails to compile
// still has a nonzero name, so it is not compiled again on each call. An index out of range gives
// 0.
u32 shader_cache::shader(u32 index)
{
    if (index >= m_shaders.size())
        return 0;
    if (m_shaders[index] == 0) {
        const cache_shader& source = m_sources[index];
        m_shaders[index] = compile_glsl_shader(source.text, source.length, source.fragment);
    }
    return m_shaders[index];
}

// Deletes the OpenGL object but keeps the source, so a later shader(index) compiles it again.
// OpenGL puts off the deletion while the shader is attached to a program.
void shader_cache::drop_compiled(u32 index)
{
    if (index >= m_shaders.size() || m_shaders[index] == 0)
        return;
    glDeleteShader(m_shaders[index]);
    m_shaders[index] = 0;
}

// Calls OpenGL for each compiled shader, so it needs the context. The sources are cleared before
// the file they point into is let go.
void shader_cache::delete_shaders()
{
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    for (u32 name : m_shaders)
        if (name)
            glDeleteShader(name);
    m_shaders.clear(true);
    m_sources.clear(true);
    m_file = nullptr;
}

// Rebuilds the blob map under m_lock, so a query from another thread sees the old map or the
// finished new one, not a part of it.
void shader_cache::fill_blobs(const cache_file& file)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_blobs.clear(true);
    for (const cache_effect& effect : file.effects) {
        // query looks blobs up by name.crc(), so this checksum has to agree with that one.
        const u32 key = compression::crc32(effect.name, std::strlen(effect.name));
        // The first effect with a key wins; a later one with the same name is skipped.
        if (m_blobs.find(key) != m_blobs.end())
            continue;
        gtl::intrusive_ptr<vfs::ireader> blob = write_effect_blob(file, effect);
        if (blob)
            m_blobs.get(key) = std::move(blob);
        // Looking the key up again catches both failures: no memory for the blob and none for the
        // map entry.
        if (m_blobs.find(key) == m_blobs.end())
            rlog("! [render] no memory for the effect blob '%s'", effect.name);
    }
}

// Without the context the OpenGL names cannot be deleted, so that path only forgets them. The
// generation goes up on both paths.
void shader_cache::release()
{
    if (backend_OGL.owns_context()) {
        delete_shaders();
    } else {
        m_generation.fetch_add(1, std::memory_order_acq_rel);
        m_shaders.clear(true);
        m_sources.clear(true);
        m_file = nullptr;
    }
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_blobs.clear(true);
}

// The answer is a counted reference, so a blob already handed out survives when a reload or
// release clears the map. An unknown name gives null.
gtl::intrusive_ptr<vfs::ireader> shader_cache::query(const str_shared& name)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    auto* found = m_blobs.find(name.crc());
    return found != m_blobs.end() ? found->second : nullptr;
}

u32 shader_cache::blob_count()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    return m_blobs.size();
}

// The map may change between blob_count and this call, so the index is checked again under the
// lock; past the end the answer is null.
gtl::intrusive_ptr<vfs::ireader> shader_cache::blob_reader(u32 index)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    return index < m_blobs.size() ? m_blobs[index].second : nullptr;
}

const char* shader_cache_file_name(u32 quality)
{
    static const char* const names[] = {"shaders_0.ogl", "shaders_1.ogl", "shaders_2.ogl", "shaders_3.ogl"};
    return quality < 4 ? names[quality] : "";
}

// Besides filling `desc`, this changes global settings: platform and tessellation are copied to
// the render settings, where tess_enabled reads them. Quality goes the other way, from the
// settings into `desc`.
void fill_cur_sdesc(shaders_cache_desc& desc, u32 index)
{
    desc = shaders_cache_desc{};
    desc.index = index;
    desc.quality = g_render_settings.quality_level;
    g_render_settings.shader_platform = desc.platform;
    g_render_settings.tessellation = desc.tessellation;
}

// True only for platform 2 with tessellation exactly 1; platform 9 does not count, though
// setup_hw_defines treats it like 2.
bool tess_enabled()
{
    return g_render_settings.shader_platform == 2 && g_render_settings.tessellation == 1;
}

// Returns the shader's name even when compiling failed, after logging the driver's message. The
// length is passed on because the cache's texts have no terminator.
u32 compile_glsl_shader(const void* text, int length, int fragment)
{
    const GLuint shader = glCreateShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const GLchar* source = static_cast<const GLchar*>(text);
    const GLint size = length;
    glShaderSource(shader, 1, &source, &size);
    glCompileShader(shader);
    // The cache ships compiled-once shaders; a failure is still worth a line
    // (its effects draw nothing).
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // OpenGL cuts a longer message to fit and ends it with a zero.
        char info[256] = {};
        glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
        rlog("!A [render] a %s shader does not compile: %s", fragment ? "fragment" : "vertex", info);
    }
    return shader;
}

namespace {

// Turns a number into a string literal, so nothing is allocated or freed. It knows 0 to 64, 255
// and all ones, which reads as "-1"; other values, such as 100, give an empty string.
const char* define_number(u32 value)
{
    static const char* const numbers[] = {
        "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16",
        "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32", "33",
        "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50",
        "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63", "64",
    };
    if (value <= 64)
        return numbers[value];
    if (value == ~0u)
        return "-1";
    return value == 255 ? "255" : "";
}

// A define that finds no memory is logged and left out; the ones after it are still tried.
void add_define(u_vector<define_pair>& defines, const char* name, const char* value)
{
    if (!defines.push_back({name, value}))
        rlog("! [render] no memory for the define '%s'", name);
}

} // namespace

// Appends to the list without clearing it. The platform picks the first defines; the quality level
// and the SP_ constants follow for all of them.
void setup_hw_defines(const shaders_cache_desc* desc, u_vector<define_pair>& defines)
{
    switch (desc->platform) {
    case 2:
    case 9:
        add_define(defines, "DX11_MODE", "1");
        add_define(defines, "DX11_TESSELLATION", define_number(desc->tessellation));
        add_define(defines, "SHADERS_PLATFORM", "2");
        break;
    // Platform 1 also reports SHADERS_PLATFORM 2, but without DX11_MODE, which is what sets it
    // apart from 2 and 9.
    case 1:
        add_define(defines, "SHADERS_PLATFORM", "2");
        break;
    case 8:
        add_define(defines, "DX11_MODE", "1");
        add_define(defines, "SHADERS_PLATFORM", "8");
        break;
    default:
        // Other platforms report their own number: 5 gives "5".
        add_define(defines, "SHADERS_PLATFORM", define_number(desc->platform));
        break;
    }
    add_define(defines, "QUALITY_LEVEL", define_number(desc->quality));
    add_define(defines, "SP_DX11", "2");
    add_define(defines, "SP_XBOX", "4");
    add_define(defines, "SP_PS3", "5");
    add_define(defines, "SP_WIIU", "6");
    add_define(defines, "SP_OGL", "7");
    add_define(defines, "SP_ORBIS", "8");
}

} // namespace urender
