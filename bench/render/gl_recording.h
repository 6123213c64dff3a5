#pragma once
// A recording of the OpenGL calls the render backend makes, replayed raw:
// the peer of a benchmark that times a whole renderer frame against the
// driver work of that frame alone.
//
//   bench::gl_recording recording;
//   recording.start();  our_frame();  recording.stop();
//   recording.replay();                 // the same calls, nothing else
//
// While it records, every entry point of gl_api.h is the recording twin of
// the real one: it notes the call and its arguments, then calls the real
// function. What the arguments point to is handled by kind, from the
// function's name:
// - outputs (glGen*, glGet*, glIs*, glReadPixels into client memory) write
//   into a scratch block at replay; glReadPixels into a bound pixel-pack
//   buffer keeps its offset;
// - data handed to the driver (buffer and texture uploads, uniform arrays,
//   draw-buffer lists, names to delete) is copied at the call and handed
//   again from the copy;
// - every other pointer is an offset into a bound buffer (vertex attribute
//   and index offsets) and is kept as it stands.
// Data written through a mapped buffer pointer is part of the frame too
// (the dynamic vertex store of the screen passes, the text and the
// interface, the uploads of buffers): glMapBuffer and glMapBufferRange are
// replayed as they were called, and at glUnmapBuffer the bytes of a range
// mapped for writing are copied as they stand then; the replay copies them
// into the range it mapped, then unmaps, at the same point of the calls,
// so it hands the driver the same uploads the same way. `written()` is the
// bytes one replay writes so.
// A call whose data size cannot be told from its arguments is counted in
// `unsized()` and replayed with its data left out (null): a benchmark
// reports the count, 0 when the replay does everything the frame did.
//
// Threads: records and replays on the thread whose context the renderer
// draws on; the recording twins are installed for that one thread's calls.

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "uRender/backend/device/gl_api.h"

namespace bench {

class gl_recording {
public:
    void start();
    void stop();
    // The recorded calls through the real entry points.
    void replay() const
    {
        for (const std::function<void()>& call : m_calls)
            call();
    }
    size_t calls() const { return m_calls.size(); }
    size_t unsized() const { return m_unsized; }
    size_t written() const { return m_written; }
    void clear()
    {
        m_calls.clear();
        m_open.clear();
        m_unsized = 0;
        m_written = 0;
    }

    // ---- for the recording twins ----
    static gl_recording* active;
    template <class R, class... A>
    void add(const char* name, R (*real)(A...), A... args);
    // glMapBuffer(Range) and glUnmapBuffer: called, then recorded (the
    // pointer the driver gave is where the frame writes).
    template <class... A>
    void* add_map(void* (*real)(A...), GLenum target, size_t bytes, bool write, A... args);
    GLboolean add_unmap(GLboolean (*real)(GLenum), GLenum target);

private:
    enum class pointer_use { offset, output, data };
    using block = std::shared_ptr<std::vector<unsigned char>>;
    // A buffer mapped and not yet unmapped, by its target: where the frame
    // writes, and where the replay's map of the same call put its range.
    struct open_map {
        GLenum target;
        void* recorded;
        size_t bytes;
        bool write;
        std::shared_ptr<void*> replayed;
    };

    static pointer_use use_of(std::string_view name, size_t index);
    // Whether a pixel-pack buffer is bound (glReadPixels then takes an
    // offset), asked of the real entry point.
    static bool pack_buffer_bound();
    // Bytes of the data argument `index` of `name`, from the raw argument
    // values; 0 when not known.
    static size_t data_bytes(std::string_view name, size_t index, const unsigned long long* raw, size_t count);
    static void* scratch();

    template <class T>
    static unsigned long long raw_of(T value)
    {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<unsigned long long>(value);
        else if constexpr (std::is_floating_point_v<T>)
            return 0;
        else
            return static_cast<unsigned long long>(value);
    }

    std::vector<std::function<void()>> m_calls;
    std::vector<open_map> m_open;
    size_t m_unsized = 0;
    size_t m_written = 0;
};

template <class R, class... A>
void gl_recording::add(const char* name, R (*real)(A...), A... args)
{
    constexpr size_t count = sizeof...(A);
    const unsigned long long raw[count + 1] = {raw_of(args)..., 0};
    std::vector<block> blocks;
    size_t index = 0;
    auto replace = [&](auto value) {
        using T = decltype(value);
        const size_t at = index++;
        if constexpr (!std::is_pointer_v<T>) {
            return value;
        } else {
            pointer_use use = use_of(name, at);
            if (use == pointer_use::output && std::string_view(name) == "glReadPixels" && pack_buffer_bound())
                use = pointer_use::offset;
            switch (use) {
            case pointer_use::offset: return value;
            case pointer_use::output: return reinterpret_cast<T>(scratch());
            case pointer_use::data: break;
            }
            const size_t bytes = value ? data_bytes(name, at, raw, count) : 0;
            if (!bytes) {
                m_unsized += value != nullptr;
                return T(nullptr);
            }
            block copy = std::make_shared<std::vector<unsigned char>>(bytes);
            std::memcpy(copy->data(), reinterpret_cast<const void*>(value), bytes);
            blocks.push_back(copy);
            return reinterpret_cast<T>(copy->data());
        }
    };
    (void)replace;  // functions without arguments
    std::tuple<A...> kept{replace(args)...};
    m_calls.emplace_back([real, kept, blocks] { std::apply(real, kept); });
}

template <class... A>
void* gl_recording::add_map(void* (*real)(A...), GLenum target, size_t bytes, bool write, A... args)
{
    void* mapped = real(args...);
    std::erase_if(m_open, [target](const open_map& open) { return open.target == target; });
    auto replayed = std::make_shared<void*>(nullptr);
    m_open.push_back({target, mapped, bytes, write, replayed});
    m_calls.emplace_back([real, replayed, args...] { *replayed = real(args...); });
    return mapped;
}

inline GLboolean gl_recording::add_unmap(GLboolean (*real)(GLenum), GLenum target)
{
    block bytes;
    std::shared_ptr<void*> replayed;
    for (const open_map& open : m_open) {
        if (open.target != target)
            continue;
        replayed = open.replayed;
        if (open.write && open.recorded && open.bytes) {
            bytes = std::make_shared<std::vector<unsigned char>>(open.bytes);
            std::memcpy(bytes->data(), open.recorded, open.bytes);
            m_written += open.bytes;
        }
    }
    std::erase_if(m_open, [target](const open_map& open) { return open.target == target; });
    m_calls.emplace_back([real, target, replayed, bytes] {
        if (bytes && replayed && *replayed)
            std::memcpy(*replayed, bytes->data(), bytes->size());
        real(target);
    });
    return real(target);
}

namespace gl_taps {

template <auto* Slot, class F = std::remove_pointer_t<decltype(Slot)>>
struct tap;

template <auto* Slot, class R, class... A>
struct tap<Slot, R (*)(A...)> {
    static inline R (*real)(A...) = nullptr;
    static inline const char* name = "";
    static R call(A... args)
    {
        gl_recording::active->add(name, real, args...);
        return real(args...);
    }
    static void install(const char* function_name)
    {
        name = function_name;
        real = *Slot;
        if (real)
            *Slot = &call;
    }
    static void remove()
    {
        if (real)
            *Slot = real;
    }
};

// The twins of the mapping calls, put in place of the generic ones.
inline void* map_buffer(GLenum target, GLenum access)
{
    GLint size = 0;
    tap<&gl::glGetBufferParameteriv>::real(target, GL_BUFFER_SIZE, &size);
    return gl_recording::active->add_map(tap<&gl::glMapBuffer>::real, target, size_t(size > 0 ? size : 0),
                                         access != GL_READ_ONLY, target, access);
}

inline void* map_buffer_range(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    return gl_recording::active->add_map(tap<&gl::glMapBufferRange>::real, target,
                                         size_t(length > 0 ? length : 0), (access & GL_MAP_WRITE_BIT) != 0,
                                         target, offset, length, access);
}

inline GLboolean unmap_buffer(GLenum target)
{
    return gl_recording::active->add_unmap(tap<&gl::glUnmapBuffer>::real, target);
}

} // namespace gl_taps

inline gl_recording* gl_recording::active = nullptr;

inline void gl_recording::start()
{
    active = this;
#define VEDIROZ_GL_TAP(type, name) gl_taps::tap<&gl::name>::install(#name);
    VEDIROZ_GL_FUNCTIONS(VEDIROZ_GL_TAP)
#undef VEDIROZ_GL_TAP
    if (gl::glMapBuffer)
        gl::glMapBuffer = &gl_taps::map_buffer;
    if (gl::glMapBufferRange)
        gl::glMapBufferRange = &gl_taps::map_buffer_range;
    if (gl::glUnmapBuffer)
        gl::glUnmapBuffer = &gl_taps::unmap_buffer;
}

inline void gl_recording::stop()
{
#define VEDIROZ_GL_UNTAP(type, name) gl_taps::tap<&gl::name>::remove();
    VEDIROZ_GL_FUNCTIONS(VEDIROZ_GL_UNTAP)
#undef VEDIROZ_GL_UNTAP
    active = nullptr;
}

inline bool gl_recording::pack_buffer_bound()
{
    GLint bound = 0;
    gl_taps::tap<&gl::glGetIntegerv>::real(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    return bound != 0;
}

inline void* gl_recording::scratch()
{
    // Large enough for any query result, name list or read-back a frame
    // makes of the 1024 x 768 window (four bytes a pixel).
    static std::vector<unsigned char> block(1024 * 768 * 4 + 65536);
    return block.data();
}

inline gl_recording::pointer_use gl_recording::use_of(std::string_view name, size_t index)
{
    (void)index;
    if (name.starts_with("glGen") || name.starts_with("glGet") || name.starts_with("glIs") || name == "glReadPixels")
        return pointer_use::output;
    if (name == "glVertexAttribPointer" || name == "glVertexAttribIPointer" ||
        name.starts_with("glDrawElements"))
        return pointer_use::offset;
    return pointer_use::data;
}

inline size_t gl_recording::data_bytes(std::string_view name, size_t index, const unsigned long long* raw,
                                       size_t count)
{
    (void)count;
    if (name == "glBufferSubData" && index == 3)
        return size_t(raw[2]);
    if (name == "glBufferData" && index == 2)
        return size_t(raw[1]);
    if (name == "glUniform4fv" && index == 2)
        return size_t(raw[1]) * 4 * sizeof(float);
    if ((name == "glDrawBuffers" || name.starts_with("glDelete")) && index == 1)
        return size_t(raw[0]) * sizeof(GLuint);
    if (name == "glCompressedTexImage2D" && index == 7)
        return size_t(raw[6]);
    if (name == "glCompressedTexImage3D" && index == 8)
        return size_t(raw[7]);
    return 0;
}

} // namespace bench
