#pragma once
// Collects every log line while it lives, for tests that check what was
// reported. Log callbacks run on the logging thread, outside the log's lock:
// lines from several threads are collected under a lock of their own, and
// has() and has_error() take it too; read lines() directly only while no
// other thread logs.

#include <mutex>
#include <string>
#include <vector>

#include "core/log/log.h"

namespace support {

class log_capture {
public:
    log_capture()
    {
        lines().clear();
        log_add_callback(record);
    }
    ~log_capture() { log_rem_callback(record); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    void clear() { lines().clear(); }

    // A line holds `text`.
    bool has(const char* text) const
    {
        std::lock_guard<std::mutex> guard(mutex());
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The lines so far; any thread may be logging meanwhile.
    std::vector<std::string> copy() const
    {
        std::lock_guard<std::mutex> guard(mutex());
        return lines();
    }
    // How many lines hold `text`; any thread may be logging meanwhile.
    int count(const char* text) const
    {
        std::lock_guard<std::mutex> guard(mutex());
        int found = 0;
        for (const std::string& line : lines())
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    // An error line ("!" first); with `text`, one that holds it.
    bool has_error(const char* text = "") const
    {
        std::lock_guard<std::mutex> guard(mutex());
        for (const std::string& line : lines())
            if (!line.empty() && line[0] == '!' && line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex guard;
        return guard;
    }
    static void record(const char* line)
    {
        std::lock_guard<std::mutex> guard(mutex());
        lines().push_back(line);
    }
};

// The steps that the loader's progress lines name ("* [loader] progress
// ... - step"), in order.
inline std::vector<std::string> loader_steps(const std::vector<std::string>& lines)
{
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        const size_t at = line.find(" - ");
        if (line.rfind("* [loader] progress", 0) == 0 && at != std::string::npos)
            steps.push_back(line.substr(at + 3));
    }
    return steps;
}

} // namespace support
