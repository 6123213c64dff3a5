// The particle effect model's draw: 64 effects of 1,000 particles, a fifth
// of them dying, drawn into the recording stream (the constants, the
// dynamic stream's locks and the instanced draws, replayed into a device
// that does nothing but keep the stream's bytes) against a plain loop that
// copies the live 64-byte records with the same test into one buffer.
// "ratio" is the least processor time of ours over the least of the
// peer's, the two run alternately. Aim 1.2x.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory/u_memory.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_manager.h"
#include "particles/particle_render.h"
#include "thread_clock.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/model_particles.h"

namespace {

using upapi::effect_inst;
using upapi::particle_t;

constexpr u32 effect_count = 64;
constexpr u32 particle_count = 1000;

// The dynamic stream as plain memory.
class memory_stream final : public urender::_vertex_stream {
public:
    // One pass writes 64 * 800 live records of 64 bytes, 3,276,800 in all, against a capacity of
    // 8,388,608.
    static constexpr u32 capacity = 0x800000;
    memory_stream() : m_buffer(urender::ogl_buffer::create(0x8892, capacity, true)) {}
    urender::ogl_buffer* buffer() override { return m_buffer.get(); }
    void on_frame() override {}
    void update(const void* source, u32 offset, u32 length) override
    {
        std::memcpy(m_buffer->copy() + offset, source, length);
    }
    // Hands out a pointer straight into the buffer's copy, so what the caller writes is already in
    // place and unlock has nothing to do. The length is not checked: offset + length must stay
    // within capacity.
    void* lock(u32 offset, u32 length) override
    {
        (void)length;
        return m_buffer->copy() + offset;
    }
    void unlock() override {}

private:
    urender::buffer_ref m_buffer;
};

class stream_device final : public urender::cbackend_base {
public:
    stream_device() { m_stream = &stream; }
    // The body runs before the member stream is destroyed, so the base's destructor never sees a
    // pointer to a dead stream.
    ~stream_device() override { m_stream = nullptr; }
    memory_stream stream;
};

class plain_instances final : public upapi::particle_manager {
public:
    effect_inst* alloc_inst() override { return new effect_inst; }
    void free_inst(effect_inst*& inst) override
    {
        // The particle buffers go back to the renderer first, since the pointers to them are read
        // from the instance deleted next.
        for (particle_t* buffer : inst->particles)
            g_particles_render->free_shared_memory(buffer);
        delete inst;
        inst = nullptr;
    }
};

struct draw_world {
    draw_world()
    {
        memory();
        // Set before any model is compiled or played, so that whatever reaches the manager through
        // this global finds the plain one.
        g_particles = &instances;
        // The fill below writes particle_count records into each instance's current buffer, so the
        // limit must not be lower than that.
        def.max_particles = particle_count;
        def.particle_max_size = 1;
        for (urender::model_particle_effect*& model : models) {
            model = urender::model_particle_effect::mem_allocate();
            model->compile(&def);
            model->play(m43f_identity, {0, 0, 0}, 1, 1);
            effect_inst& inst = *model->instance_of();
            // Indices 0, 5, 10 and so on are dying: 200 of 1,000, which leaves 800 to draw per
            // effect.
            for (u32 i = 0; i < particle_count; ++i)
                inst.particles[inst.current][i].init(
                    {float(i % 13), float(i % 7), float(i % 5)}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0.5f, 0.5f}, 1,
                    {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 1000, u16(i),
                    i % 5 == 0 ? particle_t::state_dying : particle_t::state_alive);
            inst.count = particle_count;
            // Published only once the records and the count are written, because the peer reads
            // the instance through drawn().
            inst.publish();
        }
        // Room for all 64,000 records although 51,200 are copied, so the peer's loop needs no
        // bounds test.
        peer.resize(size_t(effect_count) * particle_count);
        previous = backend_mt.device();
        backend_mt.set_device(&device);
    }
    ~draw_world()
    {
        // Kicked off while this world's device is still set; the old one returns before the device
        // member is destroyed.
        backend_mt.kickoff(false);
        backend_mt.set_device(previous);
    }

    plain_instances instances;
    upapi::effect_def def{str_shared("bench\\draw")};
    urender::model_particle_effect* models[effect_count] = {};
    stream_device device;
    urender::cbackend_base* previous = nullptr;
    std::vector<vformat::v_particle_quad> peer;
};

draw_world& world()
{
    // Built on the first call, which BM_draw_vs_copy makes ahead of its loop, so the setup is not
    // timed.
    static draw_world made;
    return made;
}

void our_draw(draw_world& w)
{
    backend_mt.vb_restart();
    for (urender::model_particle_effect* model : w.models)
        model->draw();
    backend_mt.kickoff(false);
}

void peer_draw(draw_world& w)
{
    // Starts at the front every pass and advances only for live particles, so the output is
    // packed. The copy takes the first sizeof(v_particle_quad) bytes of each particle, which
    // relies on the drawn record leading particle_t.
    vformat::v_particle_quad* out = w.peer.data();
    for (urender::model_particle_effect* model : w.models) {
        const effect_inst::shown_buffer shown = model->instance_of()->drawn();
        for (u32 i = 0; i < shown.count; ++i)
            if (!(shown.particles[i].state & particle_t::state_dying))
                std::memcpy(out++, &shown.particles[i], sizeof(vformat::v_particle_quad));
    }
    benchmark::DoNotOptimize(w.peer.data());
}

void BM_draw_vs_copy(benchmark::State& state)
{
    draw_world& w = world();
    bench::paired_times times;
    // The benchmark's own time covers both sides together; only the counter compares them.
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { our_draw(w); });
        const double peer = bench::thread_time([&] { peer_draw(w); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(BM_draw_vs_copy);
BENCHMARK_MAIN();
