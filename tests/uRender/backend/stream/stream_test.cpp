// The command stream: recording into blocks, replay into a device that
// writes every call down, and the recorder's dynamic vertex data.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/ogl_tex.h"

namespace {

using test_backend::recorder_on_double;
using urender::identity;

// Puts two unequal numbers where the device's log shows them: scaled(3) gives i.x = 3 and c.w = 4
// and is logged as "set_v 3 4". A mix-up between two recorded matrices therefore shows at once.
_matrix scaled(float s)
{
    _matrix m = identity();
    m.i.x = s;
    m.c.w = s + 1;
    return m;
}

// Target for the recorded delegate. It writes nothing to the device's call list, so its count is
// the proof that replay ran it once.
class counter {
public:
    void hit() { ++count; }
    int count = 0;
};

TEST(render_stream, every_command_reaches_the_device_with_its_operands_in_order)
{
    recorder_on_double on;
    auto& d = on.device;
    urender::buffer_ref vb = urender::ogl_buffer::create(0x8892, 64, true);
    urender::buffer_ref ib = urender::ogl_buffer::create(0x8893, 64, true);
    rshader shader;
    // The set is an address without an object behind it. Recording and replay may only carry the
    // pointer along, and the names table turns it into "set" for the log.
    auto* textures = reinterpret_cast<utextureset*>(0x1234);
    d.names = {{vb.get(), "vb"}, {ib.get(), "ib"}, {&shader, "shader"}, {textures, "set"}};
    counter calls;
    _occlusion_query query;
    // The query needs a slot before it is recorded, since replay passes no query without one on to
    // the server. It is freed after the kickoff because the recorded commands refer to it by
    // pointer until then.
    d.query_server()->_alloc(query);
    _plane planes[2] = {{{1, 0, 0}, 5}, {{0, 1, 0}, 7}};
    _vector rows[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};

    backend_mt.clear_color({0.5f, 0.25f, 1, 0});
    // Several operands here are wider than the field that carries them, so the expected list shows
    // the masks. Stencil 0x1FF arrives as 255. The 0xFF primitive type below arrives as 127, the
    // count 0x1000000 | 7 as 7, and the constant register 0x105 as 5, while the count 0xFFFFFF
    // passes whole as 16777215.
    backend_mt.clear_depth_stencil(1.0f, 0x1FF);
    backend_mt.set_effect(&shader, 3);
    backend_mt.set_textures(textures, 7.5f);
    backend_mt.set_clipplanes(2, planes);
    backend_mt.clear_clipplanes();
    backend_mt.set_viewport(1, 2, 640, 480, 0.25f, 0.75f);
    backend_mt.set_filtering(2, 16.0f);
    backend_mt.st_geometry(3, vb.get(), ib.get());
    backend_mt.dp_indexed(4, 10, 20, 30, 0xFFFFFF);
    backend_mt.dp_nonindexed(0xFF, 5, 0x1000000 | 7);
    // The device takes two of these operands the other way round: 512, 9 is recorded here and 9
    // 512 is expected in the log.
    backend_mt.draw_instanced(4, 1, 2, 3, 4, 512, 9, 64, true);
    backend_mt.set_w(scaled(2));
    backend_mt.set_v(scaled(3));
    backend_mt.set_p(scaled(4));
    backend_mt.cvar_set_matrix(0x105, scaled(5));
    backend_mt.set_ui_params({1, 2, 3, 4});
    backend_mt.cvar_set_array(16, rows, 3);
    backend_mt.cvar_set_int(57, -5);
    backend_mt.query_begin(&query);
    // Placed between the two query commands so that a wrong length for the delegate's words would
    // derail the decoding of query_end and what follows.
    backend_mt.call(backend_layer::call_delegate::bind<&counter::hit>(&calls));
    backend_mt.query_end(&query);
    backend_mt.culling(false);
    backend_mt.culling(true);
    backend_mt.copy_resource(vb.get(), ib.get());
    backend_mt.set_depth_range(0.1f, 0.9f);
    backend_mt.kickoff(false);

    // One line for each command in recorded order, except the delegate. For planes and arrays the
    // log keeps only a digest: "set_clipplane 2 7" is the count and the last plane's d, and
    // "cvar_set_array 16 3 1 12" is the register, the row count and the first and last float.
    const std::vector<std::string> expected = {
        "clear_rtv 0.5 0.25 1 0",
        "clear_dsv 1 255",
        "set_effect shader 3",
        "set_textures set 7.5",
        "set_clipplane 2 7",
        "set_clipplane 0 0",
        "set_viewport 1 2 640 480 0.25 0.75",
        "set_filtering 2 16",
        "set_geometry 3 vb ib",
        "draw_indexed 4 10 20 30 16777215",
        "draw_nonindexed 127 5 7",
        "draw_instanced 4 1 2 3 4 9 512 64 1",
        "set_w43 2 0 0 0",
        "set_v 3 4",
        "set_p 4 5",
        "cvar_set_matrix 5 5 6",
        "cvar_set_vector 20 1 2 3 4",
        "cvar_set_array 16 3 1 12",
        "cvar_set_int 57 -5",
        "query_begin 100",
        "query_end 100",
        "enable_culling 0",
        "enable_culling 1",
        "copy_resource vb ib",
        "set_depth_range 0.1 0.9",
    };
    EXPECT_EQ(d.calls, expected);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(d.deferred_runs, 1);
    d.query_server()->_free(query);
}

TEST(render_stream, commands_no_recorder_writes_are_decoded_too)
{
    recorder_on_double on;
    // The words of an entry exactly as they lie in a block, opcode first, and the single device
    // call that replay must make of them.
    struct raw {
        std::vector<u32> words;
        const char* call;
    };
    const u64 key = 0x1122334455667788ull;
    // A 64-bit key travels as two words, low half first. The two switches read the operand 2
    // differently: depth range comes out as 1, culling as 0. The last entry checks the lengths of
    // the reserved opcodes: 20 skips three words, 28 skips two, and 21, 25 and 29 skip none. One
    // wrong length and the decoder would never land on the culling opcode.
    const std::vector<raw> table = {
        {{rcmd::set_stencilref, u32(-3)}, "set_stencilref -3"},
        {{rcmd::draw_squad, 0x3F800000}, "draw_squad 1"},
        {{rcmd::predicate_begin, 4}, "pred_begin 4"},
        {{rcmd::predicate_end, 5}, "pred_end 5"},
        {{rcmd::conditional_begin, 6}, "cond_begin 6"},
        {{rcmd::conditional_end}, "cond_end"},
        {{rcmd::depth_range_switch, 2}, "enable_depth_range 1"},
        {{rcmd::set_texture, u32(key), u32(key >> 32), 0, 0}, "set_texture 1122334455667788 null"},
        {{rcmd::reserved_20, 1, 2, 3, rcmd::reserved_21, rcmd::reserved_25, rcmd::reserved_28, 1, 2,
          rcmd::reserved_29, rcmd::culling, 2},
         "enable_culling 0"},
    };
    for (const raw& entry : table) {
        on.device.clear();
        // The reservation counts the opcode as well as the operands, so the whole entry can be
        // copied in one go.
        u32* words = backend_mt.command(u32(entry.words.size()));
        std::memcpy(words, entry.words.data(), entry.words.size() * 4);
        backend_mt.kickoff(false);
        EXPECT_EQ(on.device.calls, std::vector<std::string>{entry.call}) << entry.call;
    }
}

TEST(render_stream, clip_planes_beyond_six_are_refused_when_recorded_and_cut_when_replayed)
{
    recorder_on_double on;
    support::log_capture log;
    _plane planes[8] = {};
    for (int i = 0; i < 8; ++i)
        planes[i].d = float(i);
    // Seven planes are refused as a whole, not shortened to six: no word is recorded and the
    // refusal is logged.
    backend_mt.set_clipplanes(7, planes);
    EXPECT_EQ(backend_mt.word_count(), 0u);
    EXPECT_TRUE(log.has("!P"));

    // Written by hand to get round the recorder's limit: opcode, count and eight planes of four
    // floats, 34 words in all.
    u32* words = backend_mt.command(2 + 4 * 8);
    words[0] = rcmd::set_clipplanes;
    words[1] = 8;
    std::memcpy(words + 2, planes, sizeof(planes));
    // Replay uses six planes but must step over all eight. This command is decoded properly only
    // if it does, which is why two calls are expected. The plane line ends in 5, the d of the
    // sixth plane.
    backend_mt.set_viewport(0, 0, 1, 1, 0, 1);
    backend_mt.kickoff(false);
    ASSERT_EQ(on.device.calls.size(), 2u);
    EXPECT_EQ(on.device.calls[0], "set_clipplane 6 5");
}

TEST(render_stream, aligned_payloads_start_on_a_multiple_of_four_words)
{
    recorder_on_double on;
    struct table_entry {
        u32 before;  // words recorded first
        u32 pads;
    };
    // The pads put the payload, not the opcode, on the boundary. After one recorded word come two
    // pads, the opcode at 3 and the matrix at 4. After three words the opcode already falls on 3
    // and no pad is needed.
    for (const table_entry entry : {table_entry{0, 3}, table_entry{3, 0}, table_entry{1, 2}, table_entry{2, 1}}) {
        for (u32 i = 0; i < entry.before; ++i)
            backend_mt.command(1)[0] = rcmd::pad;
        backend_mt.set_v(identity());
        const u32* block = backend_mt.block();
        const u32 opcode_at = entry.before + entry.pads;
        EXPECT_EQ(block[opcode_at], rcmd::set_v) << entry.before;
        EXPECT_EQ((opcode_at + 1) % 4, 0u);
        for (u32 i = entry.before; i < opcode_at; ++i)
            EXPECT_EQ(block[i], rcmd::pad);
        // One opcode and the sixteen floats of the matrix follow the pads.
        EXPECT_EQ(backend_mt.word_count(), opcode_at + 17);
        // Empties the block, so the next entry counts its words from zero again.
        backend_mt.kickoff(false);
    }
    // The constant matrix has one header word and the array two.
    backend_mt.cvar_set_matrix(1, identity());
    // Two pads, the opcode at 2, the header word at 3 and the payload at 4. The array below has
    // one more header word, so its opcode moves to 1 and its rows still start at 4.
    EXPECT_EQ(backend_mt.block()[2], rcmd::set_constant_matrix);
    backend_mt.kickoff(false);
    _vector row = {1, 1, 1, 1};
    backend_mt.cvar_set_array(1, &row, 1);
    EXPECT_EQ(backend_mt.block()[1], rcmd::set_constant_array);
    backend_mt.kickoff(false);
}

TEST(render_stream, a_full_block_is_kicked_off_before_the_command_that_does_not_fit)
{
    recorder_on_double on;
    // 8,190 words leave room for the end word only.
    for (u32 i = 0; i < 8190 / 3; ++i)
        backend_mt.dp_nonindexed(4, i, 1);
    // 2,730 draws of three words each fill the block exactly, and a block that is merely full
    // isn't sent yet.
    EXPECT_EQ(backend_mt.word_count(), 8190u);
    EXPECT_TRUE(on.device.calls.empty());
    // The three words no longer fit, so the 2,730 earlier draws are replayed first. This one opens
    // the next block and stays unplayed, which keeps it out of the call count.
    backend_mt.dp_nonindexed(4, 99999, 1);
    EXPECT_EQ(on.device.calls.size(), 2730u);
    EXPECT_EQ(backend_mt.word_count(), 3u);
    EXPECT_EQ(backend_mt.block()[0], rcmd::draw);

    // An aligned command pads at the start of the next block.
    backend_mt.kickoff(false);
    for (u32 i = 0; i < 8180 / 3; ++i)
        backend_mt.dp_nonindexed(4, i, 1);
    // The 2,726 draws take 8,178 words. One pad and the 17 words of set_p would end at 8,196, past
    // the 8,190 that can be used. The pads are worked out afresh for the new block: three pads and
    // 17 words make 20.
    backend_mt.set_p(identity());
    EXPECT_EQ(backend_mt.block()[3], rcmd::set_p);
    EXPECT_EQ(backend_mt.word_count(), 20u);
    // Three kickoffs have happened in this test and the total is still two, so blocks are used
    // again after replay.
    EXPECT_EQ(backend_layer::blocks_allocated(), 2u);
}

TEST(render_stream, kickoff_of_an_empty_block_does_nothing)
{
    recorder_on_double on;
    backend_mt.kickoff(false);
    EXPECT_EQ(on.device.deferred_runs, 0);
    EXPECT_EQ(backend_mt.word_count(), 0u);
}

TEST(render_stream, a_constant_array_larger_than_a_block_is_refused)
{
    recorder_on_double on;
    support::log_capture log;
    // The limit is 2,046 rows: one pad, the opcode, two header words and 8,184 floats make 8,188
    // words. Another row would need 8,192, more than the 8,190 a block has before its end word.
    std::vector<_vector> rows(backend_layer::max_array_rows + 1, _vector{1, 2, 3, 4});
    backend_mt.cvar_set_array(16, rows.data(), u32(rows.size()));
    EXPECT_EQ(backend_mt.word_count(), 0u);
    EXPECT_TRUE(log.has_error("constant array"));

    backend_mt.cvar_set_array(16, rows.data(), backend_layer::max_array_rows);
    backend_mt.kickoff(false);
    ASSERT_EQ(on.device.calls.size(), 1u);
    EXPECT_EQ(on.device.calls[0], "cvar_set_array 16 2046 1 4");
}

TEST(render_stream, set_shader_picks_techniques_by_name_and_records_their_texture_sets)
{
    recorder_on_double on;
    support::log_capture log;
    rshader shader;
    const utextureset_ref textures(new utextureset);
    utechnique normal, lit_technique;
    normal.name = str_shared("normal");
    lit_technique.name = str_shared("lit");
    lit_technique.textures = textures;
    ASSERT_TRUE(shader.techniques.push_back(normal) && shader.techniques.push_back(lit_technique));
    on.device.names = {{&shader, "shader"}, {textures.get(), "set"}};
    const str_shared lit("lit"), missing("missing");

    // No name picks technique 0. "lit" is found at index 1 and also brings its texture set. An
    // unknown name falls back to technique 0 and is logged. "normal" has no set, so no
    // set_textures line follows it.
    backend_mt.set_shader(&shader, nullptr);
    backend_mt.set_shader(&shader, &lit);
    backend_mt.set_shader(&shader, &missing);
    backend_mt.kickoff(false);
    const std::vector<std::string> expected = {"set_effect shader 0", "set_effect shader 1", "set_textures set 20",
                                               "set_effect shader 0"};
    EXPECT_EQ(on.device.calls, expected);
    EXPECT_TRUE(log.has("!P"));

    on.device.clear();
    // Called directly on the device, without the recorder, the lookup must give the same two
    // calls.
    on.device.set_shader(&shader, &lit);
    EXPECT_EQ(on.device.calls, (std::vector<std::string>{"set_effect shader 1", "set_textures set 20"}));
}

// A resource that, while it dies, has a command naming itself replayed.
class dying_probe final : public urender::ogl_resource {
public:
    // The kickoff has to happen inside the destructor. The object still exists here although its
    // last reference is gone, and that is the state replay must recognise. Replayed after the
    // destructor, the command would name freed memory.
    ~dying_probe() override
    {
        backend_mt.copy_resource(this, nullptr);
        backend_mt.kickoff(false);
    }
};

TEST(render_stream, a_dying_resource_is_passed_as_null)
{
    recorder_on_double on;
    gtl::intrusive_ptr<dying_probe> probe(new dying_probe);
    on.device.names = {{probe.get(), "probe"}};
    backend_mt.copy_resource(probe.get(), probe.get());
    backend_mt.kickoff(false);
    // Drops the last reference and so runs the destructor above. In the second expected line the
    // first null is the dying probe, and the other is the nullptr it passed itself.
    probe.reset();
    EXPECT_EQ(on.device.calls, (std::vector<std::string>{"copy_resource probe probe", "copy_resource null null"}));
}

TEST(render_stream, queries_without_a_slot_reach_no_server)
{
    recorder_on_double on;
    // Never given a slot by the query server, unlike the query in the first test, so both commands
    // must vanish in replay.
    _occlusion_query query;
    backend_mt.query_begin(&query);
    backend_mt.query_end(&query);
    backend_mt.kickoff(false);
    EXPECT_TRUE(on.device.calls.empty());
}

TEST(render_stream_death, an_unknown_opcode_stops_the_process_naming_it)
{
    // In this style the child process runs the test binary anew instead of continuing from a fork.
    // The recorder and the log callback are set up inside the statement because it runs in the
    // child, and EXPECT_DEATH matches its pattern against the child's stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            recorder_on_double on;
            log_add_callback([](const char* line) { fprintf(stderr, "%s\n", line); });
            backend_mt.command(1)[0] = rcmd::base + 0x22;
            backend_mt.kickoff(false);
        },
        "0x70000022");
}

// ---- dynamic vertex data ---------------------------------------------------

TEST(render_stream, small_reservations_start_on_their_stride_and_gather_in_the_staging_block)
{
    recorder_on_double on;
    // Starts at a value that can't be the answer, so the 0 expected below must have been written
    // by vb_lock.
    u32 first = 7;
    void* at = backend_mt.vb_lock(10, 1, first);
    backend_mt.vb_unlock(10, 1);
    EXPECT_EQ(first, 0u);
    // The write offset 10 is rounded up to 12, the next multiple of the stride, so the first
    // vertex is 12 / 12 = 1. Three vertices of 12 bytes then end at 48.
    u8* vertices = static_cast<u8*>(backend_mt.vb_lock(3, 12, first));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(vertices, static_cast<u8*>(at) + 12);
    EXPECT_EQ(backend_mt.write_offset(), 48u);
    std::memset(vertices, 0xAB, 36);
    backend_mt.vb_unlock(3, 12);
    EXPECT_TRUE(on.device.stream->updates.empty());

    // The draw gives the block some words, since kickoff of an empty block does nothing. The
    // staged bytes reach the stream in one update from 0 to 48, including the two-byte gap before
    // the vertices.
    backend_mt.dp_nonindexed(4, first, 1);
    backend_mt.kickoff(false);
    ASSERT_EQ(on.device.stream->updates.size(), 1u);
    EXPECT_EQ(on.device.stream->updates[0].offset, 0u);
    EXPECT_EQ(on.device.stream->updates[0].length, 48u);
    EXPECT_EQ(on.device.stream->bytes()[12], 0xAB);
    EXPECT_EQ(backend_mt.committed_offset(), 48u);
}

TEST(render_stream, a_reservation_past_the_staging_block_commits_first)
{
    recorder_on_double on;
    u32 first = 0;
    backend_mt.vb_lock(1000, 30, first);  // 30,000 bytes
    backend_mt.vb_unlock(1000, 30);
    // The start is rounded up from 30,000 to 30,016 and the end would be 33,216, past the staging
    // block. What was staged is uploaded first, up to 30,000 and without the gap.
    u8* at = static_cast<u8*>(backend_mt.vb_lock(100, 32, first));
    ASSERT_EQ(on.device.stream->updates.size(), 1u);
    EXPECT_EQ(on.device.stream->updates[0].length, 30000u);
    EXPECT_EQ(backend_mt.committed_offset(), 30000u);
    EXPECT_EQ(first, 30016u / 32);
    EXPECT_NE(at, nullptr);
    backend_mt.vb_unlock(100, 32);
}

TEST(render_stream, a_reservation_reaching_the_stream_end_starts_again_at_zero)
{
    recorder_on_double on;
    u32 first = 0;
    // Forty rounds end at 1,024,000 bytes. One more would end at 1,049,600, past the stream's
    // 0x100000 (1,048,576), so the next lock starts at zero and counts a new frame.
    for (int i = 0; i < 40; ++i) {
        backend_mt.vb_lock(800, 32, first);  // 25,600 bytes each
        backend_mt.vb_unlock(800, 32);
        backend_mt.dp_nonindexed(4, first, 1);
    }
    EXPECT_EQ(on.device.stream->frames, 0);
    backend_mt.vb_lock(800, 32, first);
    backend_mt.vb_unlock(800, 32);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(on.device.stream->frames, 1);
}

TEST(render_stream, a_large_reservation_maps_the_stream_directly)
{
    recorder_on_double on;
    u32 first = 0;
    backend_mt.vb_lock(1, 4, first);
    backend_mt.vb_unlock(1, 4);
    // At 64,000 bytes this goes past the staging block straight into the stream. The start is
    // rounded up from 4 to 32, so the first vertex is 1 and the end is 64,032. Unlocking commits
    // it at once, without a kickoff.
    void* at = backend_mt.vb_lock(2000, 32, first);
    ASSERT_EQ(on.device.stream->locks.size(), 1u);
    EXPECT_EQ(on.device.stream->updates.size(), 1u);  // the 4 bytes before it
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(at, on.device.stream->bytes() + 32);
    backend_mt.vb_unlock(2000, 32);
    EXPECT_EQ(on.device.stream->unlocks, 1);
    EXPECT_EQ(backend_mt.write_offset(), 64032u);
    EXPECT_EQ(backend_mt.committed_offset(), 64032u);
}

TEST(render_stream, reservations_the_stream_cannot_hold_are_refused)
{
    recorder_on_double on;
    support::log_capture log;
    struct request {
        u32 count;
        u32 stride;
    };
    // The first request is exactly as long as the stream, which is already too much. The second is
    // 2 to the power of 32 bytes, which would wrap to 0 in 32 bits. The third has no stride to
    // align to. Each refusal also sets first to 0.
    for (const request r : {request{0x100000 / 16, 16}, request{0x10000000, 16}, request{5, 0}}) {
        u32 first = 9;
        EXPECT_EQ(backend_mt.vb_lock(r.count, r.stride, first), nullptr) << r.count << " x " << r.stride;
        EXPECT_EQ(first, 0u);
    }
    EXPECT_TRUE(log.has_error("vertex reservation"));
    u32 first = 0;
    // One vertex less than the stream's length is the largest reservation of this stride that is
    // granted.
    EXPECT_NE(backend_mt.vb_lock(0x100000 / 16 - 1, 16, first), nullptr);
    backend_mt.vb_unlock(0x100000 / 16 - 1, 16);
}

TEST(render_stream, draw_squad_records_a_full_screen_triangle_from_the_stream)
{
    recorder_on_double on;
    on.device.names = {{on.device.stream->buffer(), "stream"}};
    // The recorder turns this into a vertex reservation, a geometry command and a draw, whereas
    // the raw draw_squad opcode reaches the device as a single call.
    backend_mt.draw_squad(0.5f);
    backend_mt.kickoff(false);
    EXPECT_EQ(on.device.calls, (std::vector<std::string>{"set_geometry 8 stream null", "draw_nonindexed 4 0 1"}));
    float triangle[9];
    std::memcpy(triangle, on.device.stream->bytes(), sizeof(triangle));
    // Three positions with the given depth. The corners (-1, -1), (3, -1) and (-1, 3) cover the
    // whole square from -1 to 1, because the long side passes through (1, 1).
    const float expected[9] = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(triangle[i], expected[i]);
}

} // namespace
