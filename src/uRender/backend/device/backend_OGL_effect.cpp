// The OpenGL device's effect builder: technique records from the shader
// cache's effect blobs, their programs linked on first use, texture-slot
// handles and program deletion.
#include <cstring>

#include <SDL2/SDL.h>

#include "core/log/log.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/shaders/effect_blob.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/stream/backend_replay.h"

using namespace gl;

namespace urender {

namespace {

// Decides which uniforms list_samplers records. A sampler type not listed here gets no entry, so
// no texture slot can find it.
bool is_sampler_type(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
    case GL_SAMPLER_BUFFER:
    case GL_SAMPLER_CUBE_SHADOW:
        return true;
    default:
        return false;
    }
}

// Returns a pointer into the record's own list, or null when the effect names no state for this
// sampler.
const blob_sampler* find_named_sampler(const technique_record& record, const str_shared& name)
{
    for (const blob_sampler& sampler : record.named_samplers)
        if (sampler.name == name)
            return &sampler;
    return nullptr;
}

// Ties each constant block the program uses to the binding point of the same number, so a block
// has one place in every program. Using blocks 0 and 3 gives a mask of 9, which the draws use to
// choose what to upload.
void bind_blocks(const technique_record& record)
{
    record.block_mask = 0;
    for (u32 block = 0; block < cbuffer_manager::block_count; ++block) {
        const GLuint index = glGetUniformBlockIndex(record.program, g_cbuffers.block_name(block));
        // The index is invalid when the program has no such active block, which is normal: few
        // programs need all of them.
        if (index == GL_INVALID_INDEX)
            continue;
        record.block_mask |= 1u << block;
        glUniformBlockBinding(record.program, index, block);
    }
}

// Records the location of each sampler uniform for slot lookup and, where the effect names a state
// for it, the pair of location and state. Both lists are bounded by max_uniforms, and samplers
// beyond that are dropped silently.
void list_samplers(const technique_record& record)
{
    GLint count = 0;
    glGetProgramiv(record.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(record.program, GLuint(i), sizeof(name), &length, &size, &type, name);
        if (!is_sampler_type(type))
            continue;
        const str_shared interned(name, u32(length), 0);
        const GLint location = glGetUniformLocation(record.program, name);
        if (record.uniform_count < technique_record::max_uniforms)
            record.uniforms[record.uniform_count++] = {interned, location};
        const blob_sampler* named = find_named_sampler(record, interned);
        if (named && record.binding_count < technique_record::max_uniforms)
            record.bindings[record.binding_count++] = {location, named->state};
    }
}

GLuint link_program(const GLuint (&shaders)[2])
{
    const GLuint program = glCreateProgram();
    // A shader name of 0 is left out, so a technique may lack one of its stages.
    for (GLuint shader : shaders)
        if (shader)
            glAttachShader(program, shader);
    glLinkProgram(program);
    // Detached after the link so that the program no longer keeps the shader objects alive;
    // program_for drops them right afterwards.
    for (GLuint shader : shaders)
        if (shader)
            glDetachShader(program, shader);
    return program;
}

// Copies only what the blob describes. The program, block mask and uniform lists are filled by
// link_technique on first use.
void fill_record(const blob_technique& source, technique_record& record)
{
    record.name = source.name;
    record.blend_state = source.blend_state;
    record.depth_stencil_state = source.depth_stencil_state;
    record.cull_mode = source.cull_mode;
    record.stencil_ref = source.stencil_ref;
    record.flag_a = source.flag_a;
    record.flag_b = source.flag_b;
    record.shaders[0] = source.shaders[0];
    record.shaders[1] = source.shaders[1];
    record.named_samplers = source.samplers;
}

// "t_base" matches "t_base", "s_base" and "s_base_local".
bool slot_matches(const char* slot, const char* uniform)
{
    if (std::strcmp(slot, uniform) == 0)
        return true;
    if (!slot[0] || uniform[0] != 's')
        return false;
    // Everything after the slot's first letter must follow the uniform's 's'. For "t_base" that is
    // the 5 characters "_base"; "s_base_local" leaves the tail "_local" and matches, while
    // "s_base2" leaves "2" and does not.
    const size_t rest = std::strlen(slot + 1);
    if (std::strncmp(uniform + 1, slot + 1, rest) != 0)
        return false;
    const char* tail = uniform + 1 + rest;
    return tail[0] == 0 || std::strcmp(tail, "_local") == 0;
}

// The first match in the order of the program's uniforms wins; -1 means the program has no sampler
// for this slot.
s32 slot_location(const technique_record& record, const char* slot)
{
    for (u32 i = 0; i < record.uniform_count; ++i)
        if (slot_matches(slot, record.uniforms[i].name.c_str()))
            return record.uniforms[i].location;
    return -1;
}

} // namespace

// Builds the records without linking anything. It returns an effect in each case: a missing or
// unreadable blob gives one with no techniques.
effect_ref cbackend_OGL::effect_create(const gtl::intrusive_ptr<vfs::ireader>& blob, u_vector<utechnique>& techniques)
{
    effect_ref effect(new ogl_effect);
    // A reader of our own: the blob's reader is shared with other threads.
    vfs::reader_base reader(blob ? blob->data() : nullptr, blob ? blob->size() : 0);
    effect_blob source;
    if (blob && read_effect_blob(reader, source)) {
        effect->name = source.name;
        effect->technique_count = source.technique_count;
        for (u32 t = 0; t < source.technique_count; ++t)
            fill_record(source.techniques[t], effect->techniques[t]);
    }
    // Emptied before the resize so that no entry of an earlier effect survives. The table gets its
    // full size, but only the first technique_count entries are filled.
    techniques.clear();
    if (!techniques.resize(ogl_effect::max_techniques)) {
        rlog("! [render] no memory for the techniques of '%s'", effect->name.c_str());
        return effect;
    }
    for (u32 t = 0; t < effect->technique_count; ++t) {
        const technique_record& record = effect->techniques[t];
        utechnique& entry = techniques[t];
        // Points into the effect, so the effect has to outlive the technique table.
        entry.record = &record;
        entry.name = record.name;
        entry.name_crc = record.name.crc();
        entry.flags = u8((record.flag_a ? utechnique::flag_a : 0) | (record.flag_b ? utechnique::flag_b : 0));
    }
    return effect;
}

// Techniques with the same pair of shaders share one program, counted by users. link_on_first_use
// holds backend_lock around this, which protects the list and the counts.
u32 cbackend_OGL::program_for(const technique_record& record)
{
    const u32 generation = g_shader_cache.generation();
    for (shared_program& shared : m_programs)
        if (shared.generation == generation && shared.shaders[0] == record.shaders[0] &&
            shared.shaders[1] == record.shaders[1]) {
            ++shared.users;
            return shared.program;
        }
    const GLuint shaders[2] = {g_shader_cache.shader(record.shaders[0]), g_shader_cache.shader(record.shaders[1])};
    const GLuint program = link_program(shaders);
    // The program holds what it linked; a later link of either shader
    // compiles it again.
    g_shader_cache.drop_compiled(record.shaders[0]);
    g_shader_cache.drop_compiled(record.shaders[1]);
    shared_program made;
    made.generation = generation;
    made.shaders[0] = record.shaders[0];
    made.shaders[1] = record.shaders[1];
    made.program = program;
    made.users = 1;
    // Unlisted, the program is the record's own: it is deleted with it.
    if (!m_programs.push_back(made))
        rlog("! [render] no memory to share the program of '%s'", record.name.c_str());
    return program;
}

// Drops one user and deletes the program with the last one: of two users, the first call only
// lowers the count to 1. A program not in the list goes straight to deletion.
void cbackend_OGL::give_back_program(u32 program)
{
    if (program == 0)
        return;
    for (u32 i = 0; i < m_programs.size(); ++i)
        if (m_programs[i].program == program) {
            if (--m_programs[i].users > 0)
                return;
            m_programs.erase_fast(i);
            break;
        }
    glDeleteProgram(program);
}

void cbackend_OGL::link_technique(const technique_record& record)
{
    // The two calls below query the linked program, so it has to be stored first.
    record.program = program_for(record);
    bind_blocks(record);
    list_samplers(record);
}

bool cbackend_OGL::link_on_first_use(const technique_record& record)
{
    // The acquire load pairs with the release store at the end: a thread that sees the flag set
    // also sees the program, mask and uniform lists, without taking the lock.
    if (record.linked.load(std::memory_order_acquire))
        return true;
    const bool own_context = SDL_GL_GetCurrentContext() != nullptr;
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    // Another thread may have linked the record while this one waited. The lock already orders the
    // memory, so a relaxed load is enough.
    if (record.linked.load(std::memory_order_relaxed))
        return true;
    if (own_context) {
        link_technique(record);
    } else {
        // A thread without a context borrows the hidden one. The lock is needed for this too, as a
        // context can be current in only one thread at a time. On failure the flag stays clear, so
        // a later call tries again.
        if (!m_link_context || SDL_GL_MakeCurrent(m_link_window, m_link_context) != 0)
            return false;
        link_technique(record);
        // The program is complete before another context uses it.
        glFinish();
        // Released so that the next thread can make this context current.
        SDL_GL_MakeCurrent(m_link_window, nullptr);
    }
    record.linked.store(true, std::memory_order_release);
    return true;
}

void cbackend_OGL::make_link_context()
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    void* current = SDL_GL_GetCurrentContext();
    // Needs a thread with a current context, because the new context shares its objects with that
    // one. If a link context exists already, it is kept.
    if (m_link_context || !window || !current)
        return;
    m_link_window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_link_window) {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        m_link_context = SDL_GL_CreateContext(m_link_window);
        // Creating a context makes it current, so the caller's window and context are put back,
        // whether or not the creation succeeded.
        SDL_GL_MakeCurrent(window, current);
    }
    if (!m_link_context)
        rlog("! [render] no OpenGL context to link in off the drawing threads: %s", SDL_GetError());
}

void cbackend_OGL::release_link_context()
{
    // The context goes before the window it was made for. With the pointers cleared, a second call
    // does nothing, and threads without a context of their own can no longer link.
    if (m_link_context)
        SDL_GL_DeleteContext(m_link_context);
    if (m_link_window)
        SDL_DestroyWindow(m_link_window);
    m_link_context = nullptr;
    m_link_window = nullptr;
}

void cbackend_OGL::effect_maphandles(const effect_ref& effect, const technique_record* record, texture_slot* slots,
                                     u32 count)
{
    // The sampler uniforms are known only after linking, so this comes before any lookup. On
    // failure the null record makes every slot end with handle 0.
    if (record && !link_on_first_use(*record)) {
        rlog("! [render] technique '%s' of '%s' could not be linked: no texture slot found", record->name.c_str(),
             effect ? effect->name.c_str() : "");
        record = nullptr;
    }
    static constexpr u32 remembered_limit = 32;
    const char* mapped[remembered_limit];
    u32 remembered = 0;
    for (u32 i = 0; i < count; ++i) {
        texture_slot& slot = slots[i];
        slot.handle = 0;
        const s32 location = record && slot.name ? slot_location(*record, slot.name) : -1;
        if (location < 0)
            continue;
        // Only the first slot of a given name gets the handle; repeats keep 0. At most 32 names
        // are remembered, so a repeat of a later name is not noticed.
        bool seen = false;
        for (u32 m = 0; m < remembered && !seen; ++m)
            seen = std::strcmp(mapped[m], slot.name) == 0;
        if (seen)
            continue;
        if (remembered < remembered_limit)
            mapped[remembered++] = slot.name;
        // The top bit keeps location 0, which is valid, apart from handle 0, which means no
        // texture. Location 5 becomes 0x80000005.
        slot.handle = u64(u32(location) | 0x80000000u);
    }
}

void cbackend_OGL::effects_destroy(const u_vector<effect_ref>& effects)
{
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    for (const effect_ref& effect : effects) {
        if (!effect)
            continue;
        for (u32 t = 0; t < effect->technique_count; ++t) {
            const technique_record& record = effect->techniques[t];
            // A technique that was never used has no program to give back.
            if (!record.linked.load(std::memory_order_acquire))
                continue;
            give_back_program(record.program);
            // Cleared because the linked flag stays set: a second pass over the same effect hands
            // 0 to give_back_program, which ignores it, and no user is taken off twice.
            record.program = 0;
        }
    }
}

} // namespace urender
