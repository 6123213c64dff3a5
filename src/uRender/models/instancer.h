#pragma once
// instancer: instanced drawing of repeated models, created by crender at
// start-up. The drawing comes with the instancing work.
//
// Threads: main thread.

namespace urender {

class instancer {};

} // namespace urender
