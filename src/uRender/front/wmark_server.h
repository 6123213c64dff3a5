#pragma once
// wmark_server: wall marks and bullet marks, created with a level's render
// data. The marks come with the wall-mark work.
//
// Threads: main thread; marks are added under the server's own lock.

namespace urender {

class wmark_server {};

} // namespace urender
