/*
 * Plays a closed command block into the device. cb_replay walks the block from word 0 and hands
 * each position to replay_command, which decodes the opcode, makes the matching device call and
 * returns the command's length in words. That length alone moves the walk on, so each case must
 * return exactly what the recorder wrote, or operands would be read as opcodes. Nothing is
 * remembered here between commands: whatever persists, such as targets or matrices, is the
 * device's. The end word finishes the walk, while an unknown opcode or a block with no end word
 * goes to debug::backend.
 */
#include "uRender/backend/stream/backend_replay.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "core/log/debug.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"

namespace {

using urender::cbackend_base;
using urender::ogl_buffer;
using urender::ogl_resource;
using urender::ogl_tex;
using urender::try_reference;

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f.
float as_float(u32 word)
{
    return std::bit_cast<float>(word);
}

template <class T>
T* as_pointer(const u32* words)
{
    // The low half comes first, so the words 0x89ABCDEF, 0x00000001 give 0x189ABCDEF. Both halves
    // are widened before the shift, which would be undefined on 32 bits.
    const u64 value = u64(words[0]) | u64(words[1]) << 32;
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// Four floats at a position that need not be 16-byte aligned.
_vector as_vector(const u32* words)
{
    _vector v;
    // Copied because clear_color and set_constant_vector are recorded without pads, so their
    // floats can start at any word.
    std::memcpy(&v, words, sizeof(v));
    return v;
}

// `position` is a word index within the block, not a byte offset.
[[noreturn]] void unknown_command(u32 word, u32 position)
{
    char reason[96];
    std::snprintf(reason, sizeof(reason), "unknown render command 0x%08X at word %u", word, position);
    debug::backend(reason, __FILE__, __func__, __LINE__);
}

void call_delegate(const u32* words)
{
    // The delegate's object and function words, then the adjustment added
    // to the object.
    u64 parts[3];
    std::memcpy(parts, words, sizeof(parts));
    // Object 0x1000 with adjustment 8 becomes 0x1008. The delegate holds just the object and
    // function words, so the adjustment has to be folded in before the copy below.
    parts[0] += parts[2];
    backend_layer::call_delegate function;
    static_assert(sizeof(function) == 2 * sizeof(u64));
    std::memcpy(static_cast<void*>(&function), parts, sizeof(function));
    // An empty delegate is skipped; the walk still steps over its seven words.
    if (function)
        function();
}

void set_clipplanes(const u32* words, cbackend_base& device)
{
    // Clamped to the size of the local array. The caller computes the command's length from the
    // recorded count, not from this one.
    const u32 count = words[1] < rcmd::max_clipplanes ? words[1] : rcmd::max_clipplanes;
    _plane planes[rcmd::max_clipplanes];
    std::memcpy(static_cast<void*>(planes), words + 2, count * sizeof(_plane));
    device.set_clipplane(count, planes);
}

void set_rtargets(const u32* words, cbackend_base& device)
{
    // The references sit in named locals so that they last until the device call has returned.
    const auto c0 = try_reference(as_pointer<ogl_tex>(words + 1));
    const auto c1 = try_reference(as_pointer<ogl_tex>(words + 3));
    const auto c2 = try_reference(as_pointer<ogl_tex>(words + 5));
    const auto depth = try_reference(as_pointer<ogl_tex>(words + 7));
    device.set_rtargets(c0.get(), c1.get(), c2.get(), depth.get());
}

void set_geometry(const u32* words, cbackend_base& device)
{
    const auto vb = try_reference(as_pointer<ogl_buffer>(words + 2));
    const auto ib = try_reference(as_pointer<ogl_buffer>(words + 4));
    device.set_geometry(words[1], vb.get(), ib.get());
}

void copy_resource(const u32* words, cbackend_base& device)
{
    const auto destination = try_reference(as_pointer<ogl_resource>(words + 1));
    const auto source = try_reference(as_pointer<ogl_resource>(words + 3));
    device.copy_resource(destination.get(), source.get());
}

void query(const u32* words, cbackend_base& device, bool begin)
{
    const _occlusion_query* query = as_pointer<const _occlusion_query>(words + 1);
    _occlusion_query_server* server = device.query_server();
    // A null query, one without a slot or a device without a query server makes the command a
    // no-op.
    if (!query || !query->slot || !server)
        return;
    if (begin)
        server->i_begin(query->slot);
    else
        server->i_end(query->slot);
}

u32 primitive_of(u32 draw_word)
{
    // The mask drops the flag in bit 31: 0x84000002 and 0x04000002 both give primitive 4, and
    // count_of gives 2 for either.
    return (draw_word >> 24) & 0x7F;
}

u32 count_of(u32 draw_word)
{
    return draw_word & 0xFFFFFF;
}

// Decodes the command at `words`, calls the device and returns its length in
// words; 0 for the end word.
u32 replay_command(const u32* words, u32 position, cbackend_base& device)
{
    // May be null; the predicate and conditional commands are then stepped over without effect.
    _occlusion_query_server* queries = device.query_server();
    switch (words[0]) {
    case rcmd::end:
        return 0;
    // Pads are one-word commands of their own, so the walk steps over a run of them one at a time.
    case rcmd::pad:
    case rcmd::reserved_21:
    case rcmd::reserved_25:
    case rcmd::reserved_29:
        return 1;
    case rcmd::clear_color:
        device.clear_rtv(as_vector(words + 1));
        return 5;
    case rcmd::clear_depth_stencil:
        device.clear_dsv(as_float(words[1]), u8(words[2] & 0xFF));
        return 3;
    case rcmd::set_rtargets:
        set_rtargets(words, device);
        return 9;
    case rcmd::set_effect:
        device.set_effect(as_pointer<rshader>(words + 1), s32(words[3]));
        return 4;
    case rcmd::set_textures:
        device.set_textures(as_pointer<utextureset>(words + 1), as_float(words[3]));
        return 4;
    case rcmd::set_texture:
        // The key is passed as the address of its two words inside the block, not as a value.
        device.set_texture(words + 1, as_pointer<ogl_tex>(words + 3));
        return 5;
    case rcmd::set_clipplanes:
        set_clipplanes(words, device);
        // Two planes take 2 + 4 * 2 = 10 words.
        return 2 + 4 * words[1];
    case rcmd::clear_clipplanes:
        device.set_clipplane(0, nullptr);
        return 1;
    case rcmd::set_viewport:
        device.set_viewport(s32(words[1]), s32(words[2]), s32(words[3]), s32(words[4]), as_float(words[5]),
                            as_float(words[6]));
        return 7;
    case rcmd::set_filtering:
        device.set_filtering(s32(words[1]), as_float(words[2]));
        return 3;
    case rcmd::set_stencilref:
        device.set_stencilref(s32(words[1]));
        return 2;
    case rcmd::set_geometry:
        set_geometry(words, device);
        return 6;
    case rcmd::draw_instanced:
        // Word 6 packs the instance count in its low half and the instance size in its high half:
        // 0x00400003 is 3 instances of size 64.
        device.draw_instanced(primitive_of(words[1]), words[2], words[3], words[4], count_of(words[1]),
                              words[6] & 0xFFFF, words[5], words[6] >> 16, (words[1] >> 31) != 0);
        return 7;
    case rcmd::draw_indexed:
        device.draw_indexed(primitive_of(words[1]), words[2], words[3], words[4], count_of(words[1]));
        return 5;
    case rcmd::draw:
        device.draw_nonindexed(primitive_of(words[1]), words[2], count_of(words[1]));
        return 3;
    case rcmd::draw_squad:
        device.draw_squad(as_float(words[1]));
        return 2;
    case rcmd::set_w:
        // The matrix is read in place, which relies on the pads before the opcode. A set_p that
        // would start at word 24 gets three pads, putting its opcode at 27 and its payload at 28,
        // a multiple of 4.
        device.set_w(*reinterpret_cast<const matrix_43T*>(words + 1));
        return 13;
    case rcmd::set_v:
        device.set_v(*reinterpret_cast<const _matrix*>(words + 1));
        return 17;
    case rcmd::set_p:
        device.set_p(*reinterpret_cast<const _matrix*>(words + 1));
        return 17;
    case rcmd::set_constant_matrix:
        device.cvar_set_matrix(words[1] & 0xFF, *reinterpret_cast<const _matrix*>(words + 2));
        return 18;
    case rcmd::set_constant_vector:
        device.cvar_set_vector(words[1] & 0xFF, as_vector(words + 2));
        return 6;
    case rcmd::set_constant_array:
        // The rows are passed as a pointer into the block, without a copy. Three rows make a
        // command of 3 + 4 * 3 = 15 words.
        device.cvar_set_array(words[1] & 0xFF, reinterpret_cast<const _vector*>(words + 3), words[2]);
        return 3 + 4 * words[2];
    case rcmd::set_constant_int:
        device.cvar_set_int(words[1] & 0xFF, s32(words[2]));
        return 3;
    case rcmd::query_begin:
        query(words, device, true);
        return 3;
    case rcmd::query_end:
        query(words, device, false);
        return 3;
    case rcmd::predicate_begin:
        if (queries)
            queries->pred_begin(words[1]);
        return 2;
    case rcmd::predicate_end:
        if (queries)
            queries->pred_end(words[1]);
        return 2;
    case rcmd::conditional_begin:
        if (queries)
            queries->cond_begin(words[1]);
        return 2;
    case rcmd::conditional_end:
        if (queries)
            queries->cond_end();
        return 1;
    case rcmd::reserved_20:
        return 4;
    case rcmd::culling:
        // Exactly 1 enables culling and any other value disables it, unlike depth_range_switch,
        // where any nonzero value enables.
        device.enable_culling(words[1] == 1);
        return 2;
    case rcmd::copy_resource:
        copy_resource(words, device);
        return 5;
    case rcmd::call:
        call_delegate(words + 1);
        return 7;
    case rcmd::reserved_28:
        return 3;
    case rcmd::depth_range_switch:
        device.enable_depth_range(words[1] != 0);
        return 2;
    case rcmd::set_depth_range:
        device.set_depth_range(as_float(words[1]), as_float(words[2]));
        return 3;
    default:
        // Does not return: the length of an unknown command is unknown too, so the walk could not
        // find the next opcode.
        unknown_command(words[0], position);
    }
}

} // namespace

void cb_replay(const u32* block, cbackend_base& device)
{
    // Runs once per block, ahead of its first command.
    device.delayed_process();
    u32 position = 0;
    while (position < rcmd::block_words) {
        // Fetches 64 words (256 bytes) ahead. Near the block's end the address lies past it, which
        // is harmless because a prefetch does not fault.
        __builtin_prefetch(block + position + 64);
        const u32 length = replay_command(block + position, position, device);
        if (length == 0)
            return;
        position += length;
    }
    // Reached only when the walk gets to word 8,192 without meeting an end word.
    debug::backend("a render block without its end word", __FILE__, __func__, __LINE__);
}
