#pragma once
// rtx_server_pc: the renderer's named render targets ("$pos", "$nrm", ...)
// and its combiner. crender creates it at start-up (_construct), brackets a
// context change with _reset_begin/_reset_end and opens and closes the
// post-process chain of the loader's frame (post_begin, post_end). The
// targets come with the render-target work; until then it holds none.
//
// Threads: main thread.

namespace urender {

class rtx_server_pc {
public:
    void _construct() {}
    void _destruct() {}
    void _reset_begin() {}
    void _reset_end() {}
    void post_begin() {}
    void post_end() {}
};

} // namespace urender
