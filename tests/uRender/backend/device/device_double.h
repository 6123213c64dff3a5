/*
 * Turns the recorder's output into text that a test can compare. A recorder_on_double installs its
 * logging_device in backend_mt for a scope; the test records commands, replays them with
 * kickoff(true) and reads device.calls. Query commands are written to that same list, so their
 * order relative to device calls is kept. Vertex data goes to the memory stream instead, which
 * keeps the bytes and the ranges touched. Leaving the scope puts the previous device back.
 */
#pragma once
// A device that writes down every call it receives, for tests of the
// command stream: one text line per call, with the operands, in order. Its
// vertex stream is plain memory and its query server hands out names from
// 100 up, so the recorder's dynamic data and the query commands can be
// followed without OpenGL.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/backend/stream/backend_layer.h"

namespace test_backend {

// update() and lock() both work on the buffer's memory copy, so bytes() shows data written either
// way. The offset plus the length must stay within capacity.
class memory_stream final : public urender::_vertex_stream {
public:
    memory_stream() : m_buffer(urender::ogl_buffer::create(0x8892, capacity, true)) {}

    // 1 MiB, or 1,048,576 bytes.
    static constexpr unsigned capacity = 0x100000;

    urender::ogl_buffer* buffer() override { return m_buffer.get(); }
    void on_frame() override { ++frames; }
    void update(const void* source, u32 offset, u32 length) override
    {
        updates.push_back({offset, length});
        std::memcpy(m_buffer->copy() + offset, source, length);
    }
    // Hands out a pointer straight into the copy, so what the caller writes is there at once and
    // unlock() has nothing to transfer, only a call to count.
    void* lock(u32 offset, u32 length) override
    {
        locks.push_back({offset, length});
        return m_buffer->copy() + offset;
    }
    void unlock() override { ++unlocks; }

    const u8* bytes() const { return m_buffer->copy(); }

    struct range {
        u32 offset;
        u32 length;
    };
    // One entry per call in call order, with empty ranges included; nothing here clears the lists
    // between frames.
    std::vector<range> updates;
    std::vector<range> locks;
    int unlocks = 0;
    int frames = 0;

private:
    urender::buffer_ref m_buffer;
};

class logging_queries final : public _occlusion_query_server {
public:
    explicit logging_queries(std::vector<std::string>& log) : m_log(log) {}
    u32 i_create() override { return m_next++; }
    // The result differs from the slot on purpose of the log: slot 100 gives 1000, so an operand
    // shows whether the slot or the looked-up value was passed.
    u32 i_get(u32 slot) override { return slot * 10; }
    void i_begin(u32 slot) override { m_log.push_back("query_begin " + std::to_string(slot)); }
    void i_end(u32 slot) override { m_log.push_back("query_end " + std::to_string(slot)); }
    void pred_begin(u32 value) override { m_log.push_back("pred_begin " + std::to_string(value)); }
    void pred_end(u32 value) override { m_log.push_back("pred_end " + std::to_string(value)); }
    void cond_begin(u32 value) override { m_log.push_back("cond_begin " + std::to_string(value)); }
    void cond_end() override { m_log.push_back("cond_end"); }

private:
    // Refers to the calls list of the owning logging_device, which must outlive this object.
    std::vector<std::string>& m_log;
    // Counts upward without reuse: the first i_create() returns 100, the next 101.
    u32 m_next = 100;
};

// The three transform setters log and then forward to cbackend_base, which keeps the matrices and
// their products current. The other overrides replace the base behaviour and leave just their
// record, so state read back from the base does not reflect them.
class logging_device final : public urender::cbackend_base {
public:
    logging_device()
    {
        // The base reaches the stream through m_stream, while the typed pointer lets tests read
        // the ranges and counters without a cast.
        m_stream = stream = new memory_stream;
        m_queries = new logging_queries(calls);
        m_queries->_construct();
    }

    std::vector<std::string> calls;
    memory_stream* stream;
    // Deferred processing is counted here and adds no line to calls, so it does not disturb
    // comparisons of the log.
    int deferred_runs = 0;

    void clear() { calls.clear(); }

    void set_w(const matrix_43T& rows) override
    {
        // Prints the first element and the fourth column, which holds the translation: an unscaled
        // transform that moves by (5, 6, 7) logs "set_w43 1 5 6 7".
        add("set_w43 %g %g %g %g", rows.m[0][0], rows.m[0][3], rows.m[1][3], rows.m[2][3]);
        cbackend_base::set_w(rows);
    }
    void set_v(const _matrix& v) override
    {
        // Two elements serve as a fingerprint, not the whole matrix; identity logs "set_v 1 1".
        add("set_v %g %g", v.i.x, v.c.w);
        cbackend_base::set_v(v);
    }
    void set_p(const _matrix& p) override
    {
        add("set_p %g %g", p.i.x, p.c.w);
        cbackend_base::set_p(p);
    }
    void cvar_set_matrix(u32 index, const _matrix& m) override { add("cvar_set_matrix %u %g %g", index, m.i.x, m.c.w); }
    void cvar_set_vector(u32 index, const _vector& v) override
    {
        add("cvar_set_vector %u %g %g %g %g", index, v.x, v.y, v.z, v.w);
    }
    void cvar_set_array(u32 index, const _vector* rows, u32 count) override
    {
        // Shows the first x and the last w, which pins both ends of the array. The count must be
        // at least 1, because count - 1 is unsigned.
        add("cvar_set_array %u %u %g %g", index, count, rows[0].x, rows[count - 1].w);
    }
    void cvar_set_int(u32 index, s32 value) override { add("cvar_set_int %u %d", index, value); }
    void copy_resource(urender::ogl_resource* destination, urender::ogl_resource* source) override
    {
        add("copy_resource %s %s", name(destination), name(source));
    }
    void set_rtargets(urender::ogl_tex* c0, urender::ogl_tex* c1, urender::ogl_tex* c2, urender::ogl_tex* depth) override
    {
        add("set_rtargets %s %s %s %s", name(c0), name(c1), name(c2), name(depth));
    }
    void set_effect(rshader* shader, s32 technique) override { add("set_effect %s %d", name(shader), technique); }
    void set_textures(utextureset* textures, float value) override { add("set_textures %s %g", name(textures), value); }
    void set_texture(const void* key, urender::ogl_tex* texture) override
    {
        u64 value;
        // Reads the first eight bytes of the key as one integer, so the key must be at least that
        // long. memcpy makes no demand on its alignment.
        std::memcpy(&value, key, 8);
        add("set_texture %llx %s", static_cast<unsigned long long>(value), name(texture));
    }
    void set_clipplane(u32 count, const _plane* planes) override
    {
        // Logs the last plane's d; with a count of 0 the planes are not read, so the pointer may
        // be null.
        add("set_clipplane %u %g", count, count ? planes[count - 1].d : 0.0f);
    }
    void set_viewport(s32 x, s32 y, s32 w, s32 h, float min_depth, float max_depth) override
    {
        add("set_viewport %d %d %d %d %g %g", x, y, w, h, min_depth, max_depth);
    }
    void set_filtering(s32 mode, float value) override { add("set_filtering %d %g", mode, value); }
    void set_stencilref(s32 value) override { add("set_stencilref %d", value); }
    void set_geometry(u32 declaration, urender::ogl_buffer* vb, urender::ogl_buffer* ib) override
    {
        add("set_geometry %u %s %s", declaration, name(vb), name(ib));
    }
    void draw_instanced(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index, u32 primitive_count,
                        u32 instance_count, u32 instance_offset, u32 instance_stride, bool flag) override
    {
        add("draw_instanced %u %u %u %u %u %u %u %u %d", primitive, base_vertex, vertex_count, first_index,
            primitive_count, instance_count, instance_offset, instance_stride, flag ? 1 : 0);
    }
    void draw_indexed(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index, u32 primitive_count) override
    {
        add("draw_indexed %u %u %u %u %u", primitive, base_vertex, vertex_count, first_index, primitive_count);
    }
    void draw_nonindexed(u32 primitive, u32 first_vertex, u32 primitive_count) override
    {
        add("draw_nonindexed %u %u %u", primitive, first_vertex, primitive_count);
    }
    void draw_squad(float depth) override { add("draw_squad %g", depth); }
    void clear_rtv(const _vector& c) override { add("clear_rtv %g %g %g %g", c.x, c.y, c.z, c.w); }
    void clear_dsv(float depth, u8 stencil) override { add("clear_dsv %g %u", depth, unsigned(stencil)); }
    void enable_depth_range(bool on) override { add("enable_depth_range %d", on ? 1 : 0); }
    void set_depth_range(float near_depth, float far_depth) override
    {
        add("set_depth_range %g %g", near_depth, far_depth);
    }
    void enable_culling(bool on) override { add("enable_culling %d", on ? 1 : 0); }
    void delayed_process() override { ++deferred_runs; }

    // Names the objects a test registers; others print as "?", null as "null".
    std::vector<std::pair<const void*, std::string>> names;
    // The first matching entry wins. The result may point into an entry's string, so it holds only
    // until names changes; the callers here format it at once.
    const char* name(const void* object) const
    {
        if (!object)
            return "null";
        for (const auto& entry : names)
            if (entry.first == object)
                return entry.second.c_str();
        return "?";
    }

    // The implicit this is argument 1, which makes the format argument 2 and the operands start at
    // 3 for the compiler's check.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf cuts longer lines to 255 characters and still terminates them.
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        calls.push_back(line);
    }
};

// Points the recorder at a logging device for the test's lifetime.
class recorder_on_double {
public:
    recorder_on_double() : m_previous(backend_mt.device())
    {
        // The first kickoff runs while the previous device is still installed, and vb_restart()
        // comes after the swap so that it meets the new device's stream.
        backend_mt.kickoff(false);
        backend_mt.set_device(&device);
        backend_mt.vb_restart();
        // Tests count frames from zero, whatever the setup above added.
        device.stream->frames = 0;
    }
    // Mirrors the constructor. The device member is destroyed only after this body, so it is still
    // alive until the previous one has been put back.
    ~recorder_on_double()
    {
        backend_mt.kickoff(false);
        backend_mt.set_device(m_previous);
        backend_mt.vb_restart();
    }
    // A copy would restore the previous device a second time.
    recorder_on_double(const recorder_on_double&) = delete;
    recorder_on_double& operator=(const recorder_on_double&) = delete;

    logging_device device;

private:
    urender::cbackend_base* m_previous;
};

} // namespace test_backend
