// Buffers, the dynamic vertex stream and the vertex declarations on the
// OpenGL device.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "support/gl_device.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/stream/backend_layer.h"

namespace {

using namespace gl;
using test_backend::gl_device_test;
using urender::buffer_ref;
using urender::ogl_buffer;

// Reads through the buffer's own target and leaves the buffer bound there, so a caller that
// depends on a binding must set it again afterwards. The OpenGL context has to be current on the
// calling thread. The vector starts zeroed, so a read that OpenGL refuses comes back as zeros.
std::vector<u8> gpu_bytes(const ogl_buffer& buffer, u32 offset, u32 size)
{
    std::vector<u8> bytes(size);
    glBindBuffer(buffer.target(), buffer.name());
    glGetBufferSubData(buffer.target(), offset, size, bytes.data());
    return bytes;
}

// Byte i is seed + 7 * i modulo 256: seed 1 gives 1, 8, 15 and, at i = 37, 260 wrapped to 4. Two
// different seeds differ at every index, so a comparison notices even one byte that was wrongly
// sent or left out.
std::vector<u8> pattern(u32 size, u8 seed)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i)
        bytes[i] = u8(seed + i * 7);
    return bytes;
}

// Replays one command so that the deferred uploads run.
void replay_something()
{
    // The filtering values do not matter; the call only puts a command in the stream for kickoff
    // to replay. Callers look at the GPU right afterwards, so they count on the replay being
    // finished when this returns.
    backend_mt.set_filtering(0, 0);
    backend_mt.kickoff(false);
}

using gl_buffers = gl_device_test;

// A single lock and unlock on the owner thread uploads at once, with no replay in between. With
// nested locks the upload waits until the last one is released.
TEST_F(gl_buffers, locked_bytes_reach_the_gpu_at_the_outermost_unlock)
{
    buffer_ref vb = backend_OGL.mvb_create(256);
    ASSERT_TRUE(vb);
    EXPECT_NE(vb->name(), 0u);
    const std::vector<u8> first = pattern(256, 1), second = pattern(256, 9);
    std::memcpy(backend_OGL.mvb_lock(vb.get()), first.data(), 256);
    backend_OGL.mvb_unlock(vb.get(), 0, 256);
    EXPECT_EQ(gpu_bytes(*vb, 0, 256), first);

    backend_OGL.mvb_lock(vb.get());
    std::memcpy(backend_OGL.mvb_lock(vb.get()), second.data(), 256);
    backend_OGL.mvb_unlock(vb.get(), 0, 256);
    // The inner unlock named all 256 bytes, but one lock is still held, so the GPU keeps the first
    // pattern.
    EXPECT_EQ(gpu_bytes(*vb, 0, 256), first);
    // This unlock names an empty range, yet the whole second pattern arrives: the span noted by
    // the inner unlock is kept until the lock count reaches zero.
    backend_OGL.mvb_unlock(vb.get(), 0, 0);
    EXPECT_EQ(gpu_bytes(*vb, 0, 256), second);
}

// Bytes of the copy outside what the writers named stay as the GPU had
// them: a model added to the shared mesh buffers sends its own range only.
TEST_F(gl_buffers, an_unlock_uploads_the_span_written_and_no_more)
{
    struct write {
        u32 offset, size;
    };
    // The uploaded span runs from the lowest begin to the highest end, gaps included: {10, 10} and
    // {200, 10} give 10 to 210, so bytes 20 to 199 go along although no writer named them. A range
    // of 100 at 250 would end at 350 and is cut to 256, which leaves 6 bytes. Equal begin and end
    // mean no upload.
    struct case_ {
        const char* what;
        std::vector<write> nested;  // written in order, unlocked in reverse
        u32 begin, end;             // the span that reaches the GPU
    } cases[] = {
        {"one range", {{64, 32}}, 64, 96},
        {"two ranges, one span", {{10, 10}, {200, 10}}, 10, 210},
        {"a range past the end is cut", {{250, 100}}, 250, 256},
        {"a range after the end is none", {{300, 10}}, 0, 0},
        {"nothing written", {{0, 0}}, 0, 0},
    };
    buffer_ref vb = backend_OGL.mvb_create(256);
    ASSERT_TRUE(vb);
    const std::vector<u8> old = pattern(256, 1), fresh = pattern(256, 100);
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the old pattern back on the GPU in full, because the case before may have left
        // fresh bytes there.
        std::memcpy(vb->lock(), old.data(), 256);
        vb->unlock(0, 256);
        // The whole copy changes, but only the named ranges count as written.
        std::memcpy(vb->lock(), fresh.data(), 256);
        // One more lock for each nested range, on top of the outer lock taken for the copy above,
        // so none of the nested unlocks is the outermost.
        for (size_t n = 0; n < c.nested.size(); ++n)
            vb->lock();
        // In reverse, the two-range case names 200 first and 10 second, so the span has to grow
        // downwards as well as upwards.
        for (auto w = c.nested.rbegin(); w != c.nested.rend(); ++w)
            vb->unlock(w->offset, w->size);
        // Releases the outer lock without naming bytes; this is the unlock that triggers the
        // upload of the gathered span.
        vb->unlock(0, 0);
        std::vector<u8> expected = old;
        // For the cases with an empty span this copies nothing, and the GPU must still hold the
        // old pattern everywhere.
        std::memcpy(expected.data() + c.begin, fresh.data() + c.begin, c.end - c.begin);
        EXPECT_EQ(gpu_bytes(*vb, 0, 256), expected);
        EXPECT_EQ(vb->lock_count(), 0u);
    }
}

// A loader fills ranges of a shared buffer while the owner thread replays
// the uploads it asked for: the upload never reads bytes a writer is
// writing, and at the end the GPU holds the copy.
TEST_F(gl_buffers, a_loader_fills_ranges_while_the_owner_uploads_them)
{
    constexpr u32 size = 1u << 16, range = 1024, rounds = 400;
    buffer_ref ib = backend_OGL.mib_create(size);
    ASSERT_TRUE(ib);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (u32 round = 0; round < rounds; ++round) {
            // There are 65536 / 1024 = 64 ranges, and 7 shares no factor with 64, so any 64 rounds
            // in a row visit every range once. Round 10 gives 70 % 64 = 6, offset 6144. The 400
            // rounds rewrite each range at least six times, so uploads and writes keep meeting on
            // the same bytes.
            const u32 offset = (round * 7 % (size / range)) * range;
            u8* copy = static_cast<u8*>(ib->lock());
            std::memset(copy + offset, int(round & 0xFF), range);
            ib->unlock(offset, range);
        }
        done.store(true, std::memory_order_release);
    });
    // The owner thread keeps replaying while the loader runs, so uploads are carried out between
    // and during its writes.
    while (!done.load(std::memory_order_acquire))
        replay_something();
    loader.join();
    // The loader may have asked for uploads after the last replay in the loop; without this one
    // they could still be pending when the GPU is compared.
    replay_something();
    EXPECT_EQ(backend_OGL.pending_uploads(), 0u);
    // Reading the copy without a lock is possible here only because the loader has been joined and
    // nothing else writes.
    const std::vector<u8> copy(ib->copy(), ib->copy() + size);
    EXPECT_EQ(gpu_bytes(*ib, 0, size), copy);
}

// A buffer's size is a capacity: its OpenGL storage reaches as far as the
// copy's writers wrote (drivers zero it when it is made) and grows, keeping
// what the smaller storage held, when a write reaches past it. Bytes given
// by s_upload exist nowhere else, so they get the whole size at once.
TEST_F(gl_buffers, storage_follows_the_bytes_written_and_grows_keeping_them)
{
    constexpr u32 capacity = 8u << 20;
    buffer_ref vb = backend_OGL.mvb_create(capacity);
    ASSERT_TRUE(vb);
    // Creating the buffer makes no storage; the first write does.
    EXPECT_EQ(vb->storage_size(), 0u);

    struct write {
        u32 offset, size;
        u8 seed;
    };
    // The offsets ascend, which the inner loop below relies on. The first two writes end at 4096
    // and 301000, under 1 MiB, so the upper bound on the storage applies to them alone. The last
    // asks for 100 bytes with 16 left.
    const write writes[] = {{0, 4096, 1}, {300000, 1000, 2}, {5u << 20, 64, 3}, {capacity - 16, 100, 4}};
    u32 storage = 0;
    for (const write& w : writes) {
        SCOPED_TRACE(w.offset);
        // Cut here so that the memcpy stays inside the copy: the last write becomes 16 bytes.
        const u32 bytes = w.size < capacity - w.offset ? w.size : capacity - w.offset;
        const std::vector<u8> data = pattern(bytes, w.seed);
        std::memcpy(static_cast<u8*>(vb->lock()) + w.offset, data.data(), bytes);
        vb->unlock(w.offset, bytes);
        EXPECT_GE(vb->storage_size(), w.offset + bytes);
        EXPECT_GE(vb->storage_size(), storage);
        if (w.offset + bytes < (1u << 20)) {
            EXPECT_LT(vb->storage_size(), 1u << 20) << "storage made far past the bytes written";
        }
        storage = vb->storage_size();
        // Everything written so far, this write and the earlier ones.
        for (const write& earlier : writes) {
            // Later table entries have not been written yet, so the check stops at the current
            // one.
            if (earlier.offset > w.offset)
                break;
            const u32 size = earlier.size < capacity - earlier.offset ? earlier.size : capacity - earlier.offset;
            EXPECT_EQ(gpu_bytes(*vb, earlier.offset, size),
                      std::vector<u8>(vb->copy() + earlier.offset, vb->copy() + earlier.offset + size));
        }
    }
    // The last write ends exactly at the capacity, and the storage must stop there, however it
    // grew on the way.
    EXPECT_EQ(storage, capacity);

    buffer_ref given = backend_OGL.mvb_create(capacity);
    ASSERT_TRUE(given);
    const std::vector<u8> data = pattern(64, 9);
    given->s_upload(data.data(), 0, 64);
    // Only 64 bytes were given, but the storage is the full 8 MiB.
    EXPECT_EQ(given->storage_size(), capacity);
    EXPECT_EQ(gpu_bytes(*given, 0, 64), data);
}

TEST_F(gl_buffers, immutable_and_updated_buffers_hold_their_data)
{
    const std::vector<u8> data = pattern(96, 3);
    buffer_ref ib = backend_OGL.create_immutable_ib(96, data.data(), 0);
    ASSERT_TRUE(ib);
    EXPECT_EQ(ib->target(), u32(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(gpu_bytes(*ib, 0, 96), data);

    const std::vector<u8> update = pattern(40, 77);
    // Replaces the first 40 of the 96 bytes. The other 56 must survive, and the copy in memory
    // must change along with the GPU's.
    backend_OGL.iib_update(update.data(), ib.get(), 40);
    std::vector<u8> expected = data;
    std::memcpy(expected.data(), update.data(), 40);
    EXPECT_EQ(gpu_bytes(*ib, 0, 96), expected);
    EXPECT_EQ(std::memcmp(ib->copy(), update.data(), 40), 0);

    // The quad index buffer ends with the last quad's six indices.
    const std::vector<u8> tail = gpu_bytes(*backend_OGL.quad_ib(), 0x6000 - 12, 12);
    // 0x6000 bytes hold 12288 two-byte indices, which is 2048 quads of six. With four vertices a
    // quad, the last one starts at vertex 2047 * 4 = 8188; its first index is that vertex and its
    // last the one after.
    u16 indices[6];
    std::memcpy(indices, tail.data(), 12);
    EXPECT_EQ(indices[0], 8188);
    EXPECT_EQ(indices[5], 8189);
}

TEST_F(gl_buffers, readback_hands_out_both_copies_and_uploads_them_again)
{
    buffer_ref vb = backend_OGL.create_immutable_vb(16, pattern(16, 1).data(), 0);
    buffer_ref ib = backend_OGL.create_immutable_ib(8, pattern(8, 2).data(), 0);
    // The callback is a plain function pointer, so the call counter travels through the context
    // pointer. It changes the first byte of each copy, from 1 and 2, to values the GPU can only
    // show after a new upload.
    struct seen {
        static void call(void* vertices, void* indices, void* context)
        {
            static_cast<u8*>(vertices)[0] = 0xEE;
            static_cast<u8*>(indices)[0] = 0xDD;
            *static_cast<int*>(context) += 1;
        }
    };
    int calls = 0;
    backend_OGL.readback_vbib(&seen::call, &calls, vb.get(), ib.get());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gpu_bytes(*vb, 0, 1)[0], 0xEE);
    EXPECT_EQ(gpu_bytes(*ib, 0, 1)[0], 0xDD);
    // The readback must give back the lock it took, or later unlocks would never be the outermost.
    EXPECT_EQ(vb->lock_count(), 0u);
}

TEST_F(gl_buffers, uploads_from_another_thread_wait_for_the_next_replay)
{
    buffer_ref vb = backend_OGL.mvb_create(64);
    // The baseline is read before the loader starts, so the comparison after the join shows that
    // the other thread's unlock left the GPU alone.
    const std::vector<u8> before = gpu_bytes(*vb, 0, 64);
    const std::vector<u8> data = pattern(64, 42);
    std::thread loader([&] {
        std::memcpy(backend_OGL.mvb_lock(vb.get()), data.data(), 64);
        backend_OGL.mvb_unlock(vb.get(), 0, 64);
    });
    loader.join();
    // The unlock on the loader thread queued its upload instead of running it, since the context
    // is not current there.
    EXPECT_EQ(backend_OGL.pending_uploads(), 1u);
    EXPECT_EQ(gpu_bytes(*vb, 0, 64), before);
    replay_something();
    EXPECT_EQ(backend_OGL.pending_uploads(), 0u);
    EXPECT_EQ(gpu_bytes(*vb, 0, 64), data);
}

// As the sky's buffers are given their bytes while a start-up video's
// thread owns the context: made there or on the owner thread.
TEST_F(gl_buffers, bytes_given_on_a_thread_without_the_context_reach_the_gpu_at_the_next_replay)
{
    // The first pass makes the buffer on the owner thread and only fills it on the other; the
    // second does both on the other. The seeds differ so that the passes expect different bytes.
    for (const bool made_there : {false, true}) {
        const std::vector<u8> data = pattern(96, made_there ? 3 : 9);
        buffer_ref ib = made_there ? nullptr : backend_OGL.mib_create(96);
        std::thread other([&] {
            if (made_there)
                ib = backend_OGL.mib_create(96);
            ib->s_upload(data.data(), 0, 96);
        });
        other.join();
        replay_something();
        EXPECT_EQ(backend_OGL.pending_uploads(), 0u);
        // An assertion, because gpu_bytes would otherwise bind name 0 and read from no buffer at
        // all.
        ASSERT_NE(ib->name(), 0u) << "made there: " << made_there;
        EXPECT_EQ(gpu_bytes(*ib, 0, 96), data) << "made there: " << made_there;
    }
}

TEST_F(gl_buffers, a_buffer_made_on_another_thread_gets_its_object_at_its_first_upload)
{
    buffer_ref vb;
    const std::vector<u8> data = pattern(32, 5);
    std::thread loader([&] {
        vb = backend_OGL.create_immutable_vb(32, data.data(), 0);
    });
    loader.join();
    ASSERT_TRUE(vb);
    // Without the context no OpenGL name can be generated, so the buffer exists with name 0 until
    // the replay makes its object and uploads the bytes.
    EXPECT_EQ(vb->name(), 0u);
    replay_something();
    EXPECT_NE(vb->name(), 0u);
    EXPECT_EQ(gpu_bytes(*vb, 0, 32), data);
}

TEST_F(gl_buffers, the_last_reference_deletes_the_buffer_object)
{
    buffer_ref vb = backend_OGL.mvb_create(16);
    // The name is kept aside because the buffer that holds it is gone after the reset.
    const u32 name = vb->name();
    vb.reset();
    EXPECT_FALSE(glIsBuffer(name));

    buffer_ref other = backend_OGL.mvb_create(16);
    const u32 other_name = other->name();
    // The last reference is dropped on a thread without the context, so the OpenGL object outlives
    // the buffer until the owner thread's next replay deletes it.
    std::thread([&] { other.reset(); }).join();
    EXPECT_TRUE(glIsBuffer(other_name));
    replay_something();
    EXPECT_FALSE(glIsBuffer(other_name));
}

TEST_F(gl_buffers, dynamic_vertex_data_reaches_the_stream_before_its_draw)
{
    backend_mt.vb_restart();
    u32 first = 0;
    // Three vertices of 12 bytes make the nine floats written below. The call sets first in units
    // of vertices, not bytes, hence the first * 12 in the read.
    float* vertices = static_cast<float*>(backend_mt.vb_lock(3, 12, first));
    for (int i = 0; i < 9; ++i)
        vertices[i] = float(i);
    backend_mt.vb_unlock(3, 12);
    // Any command will do; the vertex bytes have to reach the stream's buffer when the commands
    // are replayed.
    backend_mt.set_filtering(0, 0);
    backend_mt.kickoff(false);
    urender::_vertex_stream* stream = backend_OGL.vertex_stream();
    const std::vector<u8> bytes = gpu_bytes(*stream->buffer(), first * 12, 36);
    float seen[9];
    std::memcpy(seen, bytes.data(), 36);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(seen[i], float(i));

    // A large reservation is written into the mapped store directly.
    vertices = static_cast<float*>(backend_mt.vb_lock(2000, 32, first));
    ASSERT_NE(vertices, nullptr);
    vertices[0] = 123.0f;
    backend_mt.vb_unlock(2000, 32);
    // No kickoff comes before this read, as the 64000 bytes do not travel with the commands. The
    // stride is now 32, so first counts in steps of 32 bytes.
    const std::vector<u8> large = gpu_bytes(*stream->buffer(), first * 32, 4);
    float value;
    std::memcpy(&value, large.data(), 4);
    EXPECT_EQ(value, 123.0f);
    backend_mt.vb_restart();
}

TEST_F(gl_buffers, set_geometry_holds_its_buffers_until_the_next_one)
{
    buffer_ref vb = backend_OGL.mvb_create(16);
    // Recorded only; the device takes the buffers when kickoff replays the command.
    backend_mt.st_geometry(9, vb.get(), nullptr);
    backend_mt.kickoff(false);
    EXPECT_EQ(backend_OGL.geometry_declaration(), 9u);
    EXPECT_EQ(backend_OGL.geometry_vb(), vb.get());
    // One reference is the test's and the other the device's. The null geometry below makes the
    // device let go, which brings the count back to 1.
    EXPECT_EQ(vb->ref_count(), 2);
    backend_mt.st_geometry(0, nullptr, nullptr);
    backend_mt.kickoff(false);
    EXPECT_EQ(vb->ref_count(), 1);
}

// The table below fills this by position, so the order of the members matters. They are ints
// because glGetVertexAttribiv writes GLint values.
struct attribute_state {
    int enabled, size, type, normalized, integer, stride, divisor;
    u32 offset;
};

attribute_state state_of(u32 location)
{
    attribute_state s{};
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.enabled);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.type);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.normalized);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &s.integer);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s.stride);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &s.divisor);
    void* pointer = nullptr;
    // For an array sourced from a buffer, OpenGL returns the byte offset in the form of a pointer;
    // the cast turns it back into a number.
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    s.offset = u32(reinterpret_cast<uintptr_t>(pointer));
    return s;
}

TEST_F(gl_buffers, vertex_declarations_set_up_the_attribute_arrays)
{
    EXPECT_EQ(backend_OGL.plain_count(), 18u);
    EXPECT_EQ(backend_OGL.instanced_count(), 17u);
    EXPECT_EQ(backend_OGL.plain_declaration(16).size, 68u);
    EXPECT_FALSE(backend_OGL.plain_declaration(12).plain);

    buffer_ref vb = backend_OGL.mvb_create(4096);
    // An attribute pointer refers to the buffer bound to GL_ARRAY_BUFFER when it is set, so a
    // buffer has to be bound before any declaration is applied.
    glBindBuffer(GL_ARRAY_BUFFER, vb->name());
    struct expectation {
        u32 declaration;
        u32 location;
        attribute_state state;
    };
    // Integer attributes reach the shader as whole numbers, normalized ones as fractions:
    // declaration 1 reads four bytes at offset 20 as integers and the four at 24 scaled to 0 to 1.
    // In each state the last two numbers are the divisor and the offset.
    const expectation table[] = {
        {1, 0, {1, 4, GL_SHORT, 0, 1, 32, 0, 0}},
        {1, 4, {1, 4, GL_UNSIGNED_BYTE, 0, 1, 32, 0, 20}},
        {1, 5, {1, 4, GL_UNSIGNED_BYTE, 1, 0, 32, 0, 24}},
        {11, 2, {1, 2, GL_FLOAT, 0, 0, 24, 0, 16}},
        {13, 1, {1, 4, GL_UNSIGNED_BYTE, 1, 0, 28, 0, 16}},
        {15, 8, {1, 4, GL_FLOAT, 0, 0, 144, 0, 128}},
        {16, 0, {1, 1, GL_UNSIGNED_INT, 0, 1, 4, 0, 0}},
        {17, 3, {1, 2, GL_SHORT, 0, 1, 32, 0, 28}},
    };
    // The declarations follow one another without a reset, so each must overwrite what the one
    // before left at the checked location.
    for (const expectation& e : table) {
        backend_OGL.apply_declaration(e.declaration);
        const attribute_state s = state_of(e.location);
        EXPECT_EQ(s.enabled, e.state.enabled) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.size, e.state.size) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.type, e.state.type) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.normalized, e.state.normalized) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.integer, e.state.integer) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.stride, e.state.stride) << e.declaration << "/" << e.location;
        EXPECT_EQ(s.offset, e.state.offset) << e.declaration << "/" << e.location;
    }
    // dclv_XYZ disables locations 1 to 10.
    backend_OGL.apply_declaration(8);
    // Locations 1 and 10 are the two ends of that range; the loop above enabled location 1 through
    // declaration 13.
    EXPECT_EQ(state_of(1).enabled, 0);
    EXPECT_EQ(state_of(10).enabled, 0);

    // Instance data: 64-byte records at the given offset, one per instance.
    backend_OGL.apply_instanced_declaration(16, 1024);
    // Location 5 lies 44 bytes into the record, so its offset is 1024 + 44 = 1068. Divisor 1 moves
    // it on once for each instance instead of each vertex.
    const attribute_state s = state_of(5);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.integer, 1);
    EXPECT_EQ(s.stride, 64);
    EXPECT_EQ(s.divisor, 1);
    EXPECT_EQ(s.offset, 1024u + 44);
    EXPECT_EQ(state_of(9).enabled, 0);
    // Ends on a plain declaration, so the instanced one is not left applied for whatever runs next
    // on the device.
    backend_OGL.apply_declaration(8);
}

} // namespace
