#pragma once
// The whole engine in a test process (vediroz_initialize to
// vediroz_destroy), headless, over a temporary content root that the test
// writes first, with a user data folder of its own inside the root. Drive
// it with engine_frames.h.
//
//   static support::engine_session s_engine;      // in SetUpTestSuite:
//   ASSERT_TRUE(s_engine.start(write_content));
//   ...                                            // in TearDownTestSuite:
//   s_engine.stop();
//
// SDL stays initialised after stop: whether its video libraries must stay
// loaded for the leak check is the binary's choice (sdl_video_leaks.h,
// gl_leaks.h).

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/fs/os_file.h"
#include "support/engine_frames.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/entrypoint.h"

namespace support {

class engine_session {
public:
    // Gets the root's path, ending in '/'; false when it could not write.
    using content_writer = std::function<bool(const std::string& root)>;

    // False, with nothing started, when the content could not be written.
    bool start(const content_writer& write_content)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        m_root.emplace();
        setenv("XDG_DATA_HOME", (m_root->path() + "data").c_str(), 1);
        if (!write_content(m_root->path()))
            return false;
        vfs::set_bundle_folder(m_root->path().c_str());
        vediroz_initialize();
        m_started = true;
        return true;
    }

    // "quit", the frames that carry it out, the engine's destruction and
    // the root's removal.
    void stop()
    {
        if (m_started) {
            console()->execute("quit");
            frames(3);
            vediroz_destroy();
            m_started = false;
        }
        m_root.reset();
    }

private:
    std::optional<temp_folder> m_root;
    bool m_started = false;
};

} // namespace support
