#pragma once
// The texture cache: fixed pools of device textures ("slots") in four
// sizes, through which streamable textures stream.
//
// Every streamable texture gets a 64 x 64 slot the moment it is first
// drawn, filled with its average colour (or the level's prefetched image).
// Once per frame the texture that most deserves a bigger slot is promoted
// one size up and the one that least deserves the bigger slot steps down
// into the smaller slot, the two exchanging slots (texture_server.h: update
// and update_layer). The bigger size's data is read from the texture's slot
// file (slot_files.h) on the streaming threads and uploaded by receive() on
// the main thread. Deserving is the effective priority: the texture's
// decaying priority (rtexture.h), a quarter for type-1 textures below 1.
//
// Two caches, DXT1 and DXT5, each of four layers:
//   layer 0: 16 slots of 2048, full chain    layer 2: 210 slots of 512, full chain
//   layer 1: 57 slots of 1024, full chain    layer 3: 576 (DXT1) or 408 (DXT5) of 64, one level
// Device textures are made once (allocate) and never resized; only the
// occupants move. allocate makes each slot's device texture bare (a name and
// its parameters): the staging copy and the OpenGL storage of a slot are
// made when a texture first fills it (ogl_tex.h), so slots that no texture
// has reached cost no memory.
//
// Threads: slot choice, binding, the passes and receive() run on the main
// thread under global_shading_mutex. The work items download and decode on
// the streaming threads, touching only their own buffers and the layer's
// constant size and format; they commit on the main thread.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "uRender/backend/textures/rtexture.h"

namespace textures {

class layer;

class cslot {
public:
    rtexture* occupant() const { return m_occupant.get(); }
    urender::ogl_tex* device_texture() const { return m_texture.get(); }
    bool busy() const { return m_busy != 0; }
    u16 size() const { return m_size; }
    u16 occupant_size() const { return m_occupant_size; }

    // The slot's occupant becomes the texture (null empties it), which
    // takes the slot and its device texture.
    void connect(rtexture* texture);
    // The occupant lets go of the slot: its device texture and slot are
    // cleared and the slot is free.
    void drop(rtexture* occupant);

private:
    friend class layer;

    rtexture_ref m_occupant;
    urender::texture_ref m_texture;
    u32 m_busy = 0;
    u16 m_size = 0;
    u16 m_occupant_size = 0;
};

// Effective priority of a texture now (real-time milliseconds).
float effective_priority(const rtexture& texture, u32 now);
// Of a slot's occupant; 0 for an empty slot.
float effective_priority(const cslot& slot, u32 now);

class layer {
public:
    layer(u32 slot_count, u32 size, bool alpha, u32 kind);
    // Lets go of the occupants first: a texture whose last reference is its
    // slot then dies while the slot is still whole (at process exit, with
    // the server).
    ~layer();
    layer(const layer&) = delete;
    layer& operator=(const layer&) = delete;

    // The slots' device textures: size x size, the layer's format, a full
    // chain for kinds 1 and 2.
    void allocate();
    void deallocate();
    // Data for the pending transfer arrived (null: missing or undecodable).
    // Main thread.
    void receive(const gtl::intrusive_ptr<vfs::ireader>& reader, const str_shared& name);

    u32 slot_count() const { return m_slots.size(); }
    cslot& slot(u32 index) { return m_slots[index]; }
    u32 size() const { return m_size; }
    bool alpha() const { return m_alpha != 0; }
    u32 kind() const { return m_kind; }
    bool pending() const { return m_transfer_target != nullptr; }
    float waiting_priority() const { return m_waiting_priority; }

    // The first free-most slot: the lowest effective priority among those
    // not busy (the first of equals); null when every slot is busy.
    cslot* weakest(u32 now);
    // The promotion candidate for `target`: highest effective priority above
    // the threshold among the slots not busy whose occupant fills the
    // target's size and sits in a slot of this layer's size at most.
    cslot* strongest_for(const layer& target, float threshold, u32 now, float& value);
    // Starts a transfer from a slot of the smaller layer into one of this.
    void begin_transfer(cslot& source, cslot& target);
    void set_waiting_priority(float p) { m_waiting_priority = p; }

private:
    void cancel_transfer();
    void end_transfer();
    // The arrived data into the target slot; false when it is shorter than
    // the slot's layout.
    bool upload(const vfs::reader_base& data, const str_shared& name);

    u_vector<cslot> m_slots;
    u32 m_size;
    u8 m_alpha;
    u32 m_kind;
    float m_waiting_priority = 0;
    cslot* m_transfer_source = nullptr;
    cslot* m_transfer_target = nullptr;
};

class cache {
public:
    explicit cache(bool alpha);
    static constexpr u32 layer_count = 4;
    layer& operator[](u32 index) { return *m_layers[index]; }

private:
    layer m_2048;
    layer m_1024;
    layer m_512;
    layer m_64;
    layer* m_layers[layer_count] = {&m_2048, &m_1024, &m_512, &m_64};
};

// Queues the streaming work item for the layer's pending transfer: `name`
// is the slot file's content path.
void stream_texture(const str_shared& name, layer* target);

// A slot's data: the slot file read (and unpacked: LZ4, or crunch for names
// ending in 'c') on the streaming threads, handed to the layer on commit.
class wi_texture_can_fail final : public streaming::wi {
public:
    wi_texture_can_fail(const str_shared& name, layer* target) : wi(name), m_layer(target) {}
    void _download() override;
    void _decompress() override;
    void commit() override;

private:
    layer* m_layer;
    bool m_crunch = false;
};

// A whole DDS texture of a texture that does not stream.
class texture_streamer final : public streaming::wi {
public:
    texture_streamer(const str_shared& path, rtexture* texture) : wi(path), m_texture(texture) {}
    ~texture_streamer() override;
    void commit() override;

private:
    rtexture_ref m_texture;
};

} // namespace textures
