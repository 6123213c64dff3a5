#pragma once
// Lines noted on the engine's frame threads (by a test's script blocks) and
// read by the test between frames.

#include <mutex>
#include <string>
#include <vector>

namespace support {

class line_journal {
public:
    void add(std::string line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }
    // How many lines are exactly `line`.
    int count(const std::string& line)
    {
        int found = 0;
        for (const std::string& each : lines())
            found += each == line ? 1 : 0;
        return found;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace support
