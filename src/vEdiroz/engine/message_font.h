#pragma once
// ushell::message_font: a font as the engine shell holds it for its
// on-screen message (cengine::show_message). The renderer's fonts
// (urender::font) are the only ones that draw: the shell only keeps the
// font alive for the message's drawer (the renderer's system UI, which
// takes it as its own font) and never calls it, so the counted base and a
// virtual destructor are all it declares; the last counted pointer to one
// deletes the font through that destructor.
//
// Threads: counted like any intrusive_base (atomic counts).

#include "core/memory/intrusive_ptr.h"

namespace ushell {

class message_font : public gtl::intrusive_base {
public:
    virtual ~message_font() = default;

protected:
    message_font() = default;
    message_font(const message_font&) = default;
    message_font& operator=(const message_font&) = default;
};

} // namespace ushell
