#pragma once
// wmark_slot: the loaded level's wall-mark server as the renderer holds it.
// The level's load makes the server and its unload drops it; bullet jobs
// and the game threads add marks from any thread, and the frame's pass
// draws them on the main thread. All four meet under the slot's one lock,
// so an add in progress holds the unload back, and an add after it finds
// no server instead of a destroyed one.
//
// Threads: any. The pass holds the lock for the whole wall-mark pass;
// make and drop build and destroy a server outside it.

#include <memory>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"

class gather_context;
class uobject;

namespace urender {

class wmark_server;

class wmark_slot {
public:
    wmark_slot();
    ~wmark_slot();
    wmark_slot(const wmark_slot&) = delete;
    wmark_slot& operator=(const wmark_slot&) = delete;

    // A new server, with no marks, in place of the one held.
    void make();
    // The server goes once no add or pass is in it.
    void drop();

    // To the server; nothing without one.
    void add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                        const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra);
    void unload_static();
    void render(gather_context& context);

    // The server held now, null without a level (for the tests: it may go
    // as soon as this returns).
    wmark_server* server() const { return m_server.get(); }

private:
    // Swaps `made` in and answers the server it replaced.
    std::unique_ptr<wmark_server> exchange(std::unique_ptr<wmark_server> made);

    threading::mutex m_lock{"render::wmark_server"};
    std::unique_ptr<wmark_server> m_server;
};

} // namespace urender
