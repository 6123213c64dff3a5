#pragma once
// sun_renderer: the sun's shadow cascades, a member of crender. The
// cascades come with the sun-shadow work; so far it holds nothing.
//
// Threads: main thread.

namespace urender {

class sun_renderer {};

} // namespace urender
