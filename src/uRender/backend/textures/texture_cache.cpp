/*
 * Moves textures between slots of 64, 512, 1024 and 2048 texels, one set of layers for each block
 * format. A texture enters a 64 slot through bind2cache; update then looks for textures worth a
 * larger slot, marks the two slots busy and queues the file. When the file arrives, receive swaps
 * the two occupants and uploads the pixels, so a promotion is also the other texture's demotion.
 * Slot changes made here by binding, updating, prefetching and receiving happen under
 * global_shading_mutex. Textures that cannot be streamed bypass the slots and are read whole from
 * their DDS file.
 */
#include "uRender/backend/textures/texture_cache.h"

#include <cstring>

#include <squish.h>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/textures/dds_file.h"
#include "uRender/backend/textures/level_textures.h"
#include "uRender/backend/textures/slot_files.h"
#include "uRender/backend/textures/texture_server.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"

namespace textures {

namespace {

using shading_lock = threading::scoped_lock<threading::mutex>;

float decayed(const rtexture& texture, u32 now)
{
    // The same falloff as rtexture::apply_normal, but only read: the stored priority and time do
    // not change.
    return texture.priority() / (float(now - texture.priority_time()) / 1000.0f + 1.0f);
}

u32 block_bytes(bool alpha) { return alpha ? 16 : 8; }

// Bytes of one level of edge `edge` in a slot.
u32 slot_level_bytes(u32 edge, bool alpha)
{
    const u32 e = edge < 4 ? 4 : edge;
    return e * e / (alpha ? 1 : 2);
}

u32 log2_of(u32 value)
{
    // Rounds down. 512 gives 9, so a loop up to and including it covers the ten levels from 512 to
    // 1.
    u32 bits = 0;
    while (value > 1) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

} // namespace

// ---- slots ----

void cslot::connect(rtexture* texture)
{
    // The previous occupant is not told, so callers drop it or connect it elsewhere.
    m_occupant = texture;
    m_occupant_size = 0;
    if (!texture)
        return;
    texture->set_device_texture(m_texture.get(), this);
    const handle_def& description = *texture->description();
    // The shorter edge counts: a 1024 x 512 texture is recorded as 512 and is not a candidate for
    // a 1024 slot.
    m_occupant_size = u16(description.width() < description.height() ? description.width() : description.height());
}

void cslot::drop(rtexture* occupant)
{
    // A texture that no longer occupies this slot must not empty it for the one that does.
    if (m_occupant.get() != occupant)
        return;
    occupant->set_device_texture(nullptr, nullptr);
    m_occupant_size = 0;
    m_occupant.reset();
}

float effective_priority(const rtexture& texture, u32 now)
{
    const float e = decayed(texture, now);
    // The test uses the stored priority, not the decayed one. For type 1, a priority of 0.8 set a
    // second ago counts as 0.1 instead of 0.4, while 1.2 of the same age keeps its full 0.6.
    return texture.description()->type() == 1 && texture.priority() < 1 ? e * 0.25f : e;
}

float effective_priority(const cslot& slot, u32 now)
{
    return slot.occupant() ? effective_priority(*slot.occupant(), now) : 0.0f;
}

// ---- layers ----

layer::layer(u32 slot_count, u32 size, bool alpha, u32 kind)
    : m_size(size), m_alpha(alpha ? 1 : 0), m_kind(kind)
{
    // A layer refused its slots stays empty: nothing is ever promoted into it.
    grown(m_slots.resize(slot_count), "texture cache layer");
}

layer::~layer()
{
    // Occupants are dropped so that none keeps a pointer to a slot that is going away.
    for (cslot& slot : m_slots)
        if (rtexture* occupant = slot.occupant())
            slot.drop(occupant);
}

void layer::allocate()
{
    urender::texture_dims dims;
    dims.width = dims.height = m_size;
    dims.mipmapped = m_kind != 0;
    for (cslot& slot : m_slots) {
        slot.m_texture = backend_OGL.create_mutable_texture(m_alpha, dims, nullptr);
        slot.m_size = u16(m_size);
    }
}

void layer::deallocate()
{
    for (cslot& slot : m_slots) {
        if (rtexture* occupant = slot.occupant())
            slot.drop(occupant);
        slot.m_texture.reset();
        slot.m_busy = 0;
    }
    // A file still on its way finds no transfer when it arrives, and receive ignores it.
    m_transfer_source = m_transfer_target = nullptr;
}

cslot* layer::weakest(u32 now)
{
    cslot* best = nullptr;
    float lowest = 0;
    for (cslot& slot : m_slots) {
        if (slot.busy())
            continue;
        const float e = effective_priority(slot, now);
        // The first slot that is not busy is taken whatever its value; ties keep the earlier slot.
        // The result is null when all are busy.
        if (!best || e < lowest) {
            best = &slot;
            lowest = e;
        }
    }
    return best;
}

cslot* layer::strongest_for(const layer& target, float threshold, u32 now, float& value)
{
    cslot* best = nullptr;
    // Starting from the threshold means a candidate has to beat it, not just equal it.
    value = threshold;
    for (cslot& slot : m_slots) {
        rtexture* occupant = slot.occupant();
        if (slot.busy() || !occupant || slot.occupant_size() < target.size() || !occupant->slot() ||
            occupant->slot()->size() > m_size)
            continue;
        const float e = effective_priority(*occupant, now);
        if (e > value) {
            best = &slot;
            value = e;
        }
    }
    return best;
}

void layer::begin_transfer(cslot& source, cslot& target)
{
    m_transfer_source = &source;
    m_transfer_target = &target;
    // Busy slots are passed over by weakest and strongest_for, so neither side can join a second
    // transfer. The pair is recorded on the receiving layer, although the source slot belongs to
    // the smaller one.
    source.m_busy = target.m_busy = 1;
}

void layer::cancel_transfer()
{
    end_transfer();
}

void layer::end_transfer()
{
    if (m_transfer_source)
        m_transfer_source->m_busy = 0;
    if (m_transfer_target)
        m_transfer_target->m_busy = 0;
    m_transfer_source = m_transfer_target = nullptr;
}

void layer::receive(const gtl::intrusive_ptr<vfs::ireader>& reader, const str_shared& name)
{
    shading_lock hold(global_shading_mutex);
    if (!m_transfer_source || !m_transfer_target)
        return;
    // No data, from a failed read or a crunch file that did not fit: both occupants stay where
    // they are and the slots become available again.
    if (!reader) {
        cancel_transfer();
        return;
    }
    // upload steps through the data by computed offsets without looking at its length, so a short
    // file must stop here. A 1024 slot without alpha needs 524288 bytes.
    if (u32(reader->size()) < slot_data_size(m_size, m_alpha)) {
        rlog("!A texture '%s' has %d bytes, its slot needs %u", name.c_str(), reader->size(),
             slot_data_size(m_size, m_alpha));
        cancel_transfer();
        return;
    }
    cslot& source = *m_transfer_source;
    cslot& target = *m_transfer_target;
    // Both occupants are held before the swap, because each connect overwrites one of them. An
    // empty target slot leaves the source slot empty.
    const rtexture_ref promoted = source.m_occupant;
    const rtexture_ref evicted = target.m_occupant;
    source.connect(evicted.get());
    target.connect(promoted.get());
    // connect only changed which device texture each one shows; the pixels have yet to follow.
    upload(*reader, name);
    end_transfer();
}

bool layer::upload(const vfs::reader_base& data, const str_shared&)
{
    urender::ogl_tex* target = m_transfer_target->device_texture();
    urender::ogl_tex* source = m_transfer_source->device_texture();
    if (!target || !source)
        return false;
    if (m_kind == 2) {
        // The target's lower levels take the promoted image from the smaller
        // slot; the smaller slot takes the evicted one, a size down.
        for (u32 d = 1; d <= log2_of(m_size); ++d)
            backend_OGL.load_surface_from_surface(target, d, source, d - 1, true);
        backend_OGL.load_surface_from_RAM(target, 0, 0, data.data(), slot_level_bytes(m_size, m_alpha));
        return true;
    }
    // Level 3 of a 512 slot is 64 x 64, just what the evicted texture needs in its new slot. It
    // has to be copied before the file overwrites the target.
    backend_OGL.load_surface_from_surface(source, 0, target, 3, false);
    u32 at = 0;
    for (u32 level = 0; level <= log2_of(m_size); ++level) {
        const u32 bytes = slot_level_bytes(m_size >> level, m_alpha);
        backend_OGL.load_surface_from_RAM(target, level, 0, data.data() + at, bytes);
        at += bytes;
    }
    return true;
}

// The last argument of each layer is its kind: 2 reads the top level from the file and exchanges
// the rest with the smaller slot, 1 reads all ten levels, and 0 has no mip chain and is no
// promotion's target.
cache::cache(bool alpha)
    : m_2048(16, 2048, alpha, 2), m_1024(57, 1024, alpha, 2), m_512(210, 512, alpha, 1),
      m_64(alpha ? 408 : 576, 64, alpha, 0)
{
}

// ---- work items ----

void stream_texture(const str_shared& name, layer* target)
{
    if (g_streamer)
        g_streamer->add(new wi_texture_can_fail(name, target));
}

void wi_texture_can_fail::_download()
{
    // Told by the path's last letter, which update_layer adds: ".1024c" against ".1024".
    m_crunch = m_name.size() && m_name.c_str()[m_name.size() - 1] == 'c';
    wi::_download();
}

void wi_texture_can_fail::_decompress()
{
    // A crunch file stored packed is unpacked first.
    wi::_decompress();
    if (!m_crunch || !m_reader)
        return;
    // A null result still goes on to commit, where receive cancels the transfer.
    m_reader = unpack_crn_slot(m_reader->data(), u32(m_reader->size()), m_layer->size(), m_layer->alpha(),
                               m_name.c_str());
}

void wi_texture_can_fail::commit() { m_layer->receive(m_reader, m_name); }

texture_streamer::~texture_streamer() = default;

void texture_streamer::commit()
{
    // Comes before every early return, so that each unstreamed_queued() in bind2cache is matched
    // even when the file fails.
    gres_texture()->unstreamed_ended();
    if (!m_reader)
        return;
    dds::header header;
    const char* error = nullptr;
    const vfs::ireader& file = *m_reader;
    if (!dds::read_dds_header(file.data(), u64(file.size()), header, error)) {
        rlog("!A texture '%s': %s", m_name.c_str(), error);
        return;
    }
    urender::texture_dims dims;
    dims.width = header.width;
    dims.height = header.height;
    dims.mipmapped = header.levels != 1;
    // A file with fewer levels than the full chain: a texture of the full
    // chain would stay incomplete (and sample black) without the rest.
    dims.levels = header.levels;
    urender::texture_ref device = backend_OGL.create_mutable_texture(header.format, dims, nullptr);
    if (!device)
        return;
    // Nothing reads a file's texture back from its staging copy, which goes
    // once every level is uploaded: the levels are written first and
    // uploaded after, so that the copy is made once.
    device->drop_staging_when_uploaded();
    // The levels follow the header without gaps. Each edge halves down to 1 on its own, so 8 x 2
    // goes on as 4 x 1, 2 x 1 and 1 x 1.
    const u8* at = file.data() + dds::header_size;
    u32 width = header.width, height = header.height;
    for (u32 level = 0; level < header.levels; ++level) {
        const u32 bytes = u32(dds::level_size(header.format, width, height));
        device->s_write(0, level, 0, at, bytes);
        at += bytes;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    for (u32 level = 0; level < header.levels; ++level)
        device->s_upload(0, level);
    m_texture->set_device_texture(device.get(), nullptr);
    m_texture->set_loaded_kb(u32(file.size()) / 1024);
}

// ---- the server's streaming operations ----

void server::bind2cache(rtexture* texture)
{
    // prefetch already holds this mutex when its load() arrives here, so the same thread takes it
    // twice.
    shading_lock hold(global_shading_mutex);
    rtexture* placeholder = get_placeholder(*texture);
    const handle_def& description = *texture->description();
    if (!description.streamable()) {
        // The placeholder's surface is shown until the file has been read.
        if (placeholder)
            texture->gpu_resources_copy(*placeholder);
        if (g_allow_unstreamed) {
            texture->set_flags(texture->flags() | rtexture::flag_unstreamed);
            char path[vfs::path_size];
            sz_printf(path, sizeof(path), "content\\textures\\%s.dds", description.name.c_str());
            if (g_streamer) {
                unstreamed_queued();
                g_streamer->add(new texture_streamer(str_shared(path), texture));
            }
        } else {
            rlog("#!! forbidden non streamable texture: %s", description.name.c_str());
            // The alias adds a frame, so apply_load goes on to choose apply_seq.
            texture->copy_surface(create_texture("invalid").get());
        }
        return;
    }
    layer& small = (description.format() == 1 ? m_dxt5 : m_dxt1)[3];
    const u32 now = texture_real_ms();
    cslot* slot = small.weakest(now);
    if (!slot)
        return;
    if (rtexture* occupant = slot->occupant()) {
        // Keeps the occupant alive while reload takes it out of the slot. The drop after it covers
        // those that reload leaves alone, and does nothing when the slot was already left.
        const rtexture_ref keep(occupant);
        occupant->reload();
        slot->drop(occupant);
    }
    slot->connect(texture);
    // The small addition lifts a texture of priority 0 above an empty slot, so weakest prefers
    // free slots to one just filled.
    texture->set_priority(effective_priority(*texture, now) + 0.0000001f, now);
    fill_first_level(*texture, *slot, description);
}

// Level 0 of a new 64 slot: the prefetched image when one of the slot's
// format is waiting, else the description's average colour in every block.
void server::fill_first_level(rtexture&, cslot& slot, const handle_def& description)
{
    urender::ogl_tex* device = slot.device_texture();
    const bool alpha = device ? device->format() == 1 : description.format() == 1;
    const u32 bytes = alpha ? 4096 : 2048;
    const u8* image = m_prefetch && m_prefetch_alpha == alpha ? m_prefetch : nullptr;
    // Cleared even when the format did not match, so that an image cannot end up in another
    // texture's slot.
    m_prefetch = nullptr;
    if (!device)
        return;
    if (image) {
        backend_OGL.load_surface_from_RAM(device, 0, 0, image, bytes);
        return;
    }
    const u32 c = description.average_color;
    u8 texels[64];
    // The colour is packed with alpha on top and squish takes red, green, blue, alpha: 0xFF804020
    // becomes 80 40 20 FF.
    for (u32 i = 0; i < 16; ++i) {
        texels[i * 4] = u8(c >> 16);
        texels[i * 4 + 1] = u8(c >> 8);
        texels[i * 4 + 2] = u8(c);
        texels[i * 4 + 3] = u8(c >> 24);
    }
    u8 block[16];
    squish::Compress(texels, block, (alpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit);
    u8 level[4096];
    // A 64 x 64 level is 256 blocks in either format, each a copy of the one compressed above.
    for (u32 at = 0; at < bytes; at += block_bytes(alpha))
        std::memcpy(level + at, block, block_bytes(alpha));
    backend_OGL.load_surface_from_RAM(device, 0, 0, level, bytes);
}

void server::update()
{
    const s32 state = engine.state();
    if (state == cengine::state_running || state == cengine::state_waiting)
        generate();
    if (g_commonflags & commonflags::loading)
        return;
    shading_lock hold(global_shading_mutex);
    cache& a = m_dxt1;
    cache& b = m_dxt5;
    const bool p1 = update_layer(a[3], a[2], 0);
    const bool p2 = update_layer(b[3], b[2], 0);
    // While a promotion out of either 64 layer is under way, the larger layers accept only
    // priorities above 15, so getting textures out of the smallest slots comes first.
    const float t = p1 || p2 ? 15.0f : 0.0f;
    const bool p3 = update_layer(a[2], a[1], t);
    const bool p4 = update_layer(b[2], b[1], t);
    const float u = p1 || p2 || p3 || p4 ? 15.0f : 0.0f;
    update_layer(a[1], a[0], u);
    update_layer(b[1], b[0], u);
}

bool server::update_layer(layer& source, layer& target, float threshold)
{
    // One transfer at a time for each target layer; a pending one counts as activity for the
    // thresholds in update.
    if (target.pending())
        return true;
    const u32 now = texture_real_ms();
    float candidate_value = 0;
    cslot* candidate = source.strongest_for(target, threshold, now, candidate_value);
    if (!candidate)
        return false;
    source.set_waiting_priority(candidate_value);
    cslot* victim = target.weakest(now);
    if (!victim)
        return false;
    if ((g_commonflags & commonflags::loading_screen) && candidate_value < 0.001f)
        return false;
    const float victim_value = effective_priority(*victim, now);
    // The candidate must win by more than 5%, which keeps near equals from trading places: against
    // a victim at 2.0 it needs more than 2.1. An empty slot counts as 0 and gives way to anything
    // above that.
    if (!(candidate_value > victim_value + 0.05f * victim_value))
        return false;
    target.begin_transfer(*candidate, *victim);
    const handle_def& description = *candidate->occupant()->description();
    char path[vfs::path_size];
    // Built from the description's name, so textures that share a description read the same files.
    sz_printf(path, sizeof(path), "content\\textures\\%s.%u%s", candidate->occupant()->handle_name().c_str(),
              target.size(), description.is_crn() ? "c" : "");
    stream_texture(str_shared(path), &target);
    return true;
}

void server::prefetch(const char* level_folder)
{
    char path[vfs::path_size];
    sz_printf(path, sizeof(path), "%slevel.textures", level_folder);
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
    if (!file)
        return;
    shading_lock hold(global_shading_mutex);
    level_textures list;
    const bool whole = read_level_textures(*file, list);
    if (list.version == 0)
        rlog("* textures::prefetch %d", list.count);
    if (!whole && list.version == 0)
        rlog("! textures::prefetch: '%s' ends early", path);
    u32 counts[2] = {};
    const u32 now = texture_real_ms();
    for (const prefetch_entry& entry : list.entries) {
        const rtexture_ref texture = create_texture(entry.name.c_str());
        // Set before load(), which ranks the texture by it. It lies below the 0.001 that
        // update_layer asks for during the loading screen, so a prefetch alone causes no promotion
        // then.
        texture->set_priority(0.0001f, now);
        if (!texture->slot()) {
            // Left here for fill_first_level, which load() reaches through bind2cache.
            m_prefetch = entry.image;
            m_prefetch_alpha = entry.alpha;
            texture->load();
        }
        ++counts[entry.alpha ? 1 : 0];
    }
    // load() can return without using the image, and the pointer must not outlast the list it came
    // from.
    m_prefetch = nullptr;
    rlog("* textures::prefetch %d:DXT1 %d:DXT5", counts[0], counts[1]);
}

} // namespace textures
