#pragma once
// The global engine of a test binary: created once, before the first test,
// over a temporary content root that `write_content` may fill first (it gets
// the root's path, ending in '/', and answers false when it could not
// write), and destroyed after the last test, with SDL and the root.
//
//   inline const auto* const s_engine = ::testing::AddGlobalTestEnvironment(
//       new support::engine_environment([](const std::string& root) { return write(root); }));
//
// Tests run headless: the offscreen video driver unless the environment
// names another, and the disk audio driver writing "audio.raw" in the root.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <SDL2/SDL.h>

#include "core/fs/os_file.h"
#include "support/disk_audio.h"
#include "support/temp_folder.h"
#include "vEdiroz/engine/cengine.h"

namespace support {

class engine_environment final : public ::testing::Environment {
public:
    using content_writer = std::function<bool(const std::string& root)>;

    explicit engine_environment(content_writer write_content = nullptr) : m_write_content(std::move(write_content)) {}

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_root.emplace();
        use_disk_audio(*m_root / "audio.raw");
        if (m_write_content) {
            ASSERT_TRUE(m_write_content(m_root->path()));
        }
        vfs::set_bundle_folder(m_root->path().c_str());
        engine.create();
        ASSERT_TRUE(engine.created());
    }
    void TearDown() override
    {
        engine.destroy();
        SDL_Quit();
        m_root.reset();
    }

private:
    content_writer m_write_content;
    std::optional<temp_folder> m_root;
};

} // namespace support
