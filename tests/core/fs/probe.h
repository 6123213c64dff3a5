#pragma once
// Test work items for the streaming server: they note every stage call with
// the name of the thread it ran on, can hold a stage until the test lets it
// go, and count their deletions.

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/fs/streaming.h"
#include "core/threading/mutex.h"
#include "core/threading/thread.h"

namespace streaming_test {

enum stage { at_download, at_decompress, at_process, at_commit, stage_count };

inline std::string current_thread_name()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// What the items of one test did.
struct journal {
    struct call {
        int item;
        stage at;
        std::string thread;
    };

    void note(int item, stage at)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back({item, at, current_thread_name()});
        if (at == at_commit && std::this_thread::get_id() != main_thread)
            commits_off_main++;
    }
    // The items in the order they passed `at`.
    std::vector<int> order(stage at)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<int> items;
        for (const call& c : calls)
            if (c.at == at)
                items.push_back(c.item);
        return items;
    }
    // The threads that ran `at`, one entry per call.
    std::vector<std::string> threads(stage at)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> names;
        for (const call& c : calls)
            if (c.at == at)
                names.push_back(c.thread);
        return names;
    }
    int count(stage at) { return int(order(at).size()); }

    std::mutex lock;
    std::vector<call> calls;
    std::thread::id main_thread = std::this_thread::get_id();
    int commits_off_main = 0;
    std::atomic<int> deleted{0};
};

// Holds an item in a stage: the item says when it got there and waits until
// the test opens the gate.
struct gate {
    void pass()
    {
        reached.signal();
        opened.wait();
    }
    threading::semaphore reached;
    threading::semaphore opened;
};

class probe_item : public streaming::wi {
public:
    probe_item(journal& log, int id) : m_log(log), m_id(id) {}
    ~probe_item() override { m_log.deleted++; }

    probe_item* hold_at(stage at, gate& g)
    {
        m_gates[at] = &g;
        return this;
    }
    probe_item* out_of_order()
    {
        m_ooo = true;
        return this;
    }

    void _download() override { visit(at_download); }
    void _decompress() override { visit(at_decompress); }
    bool need_ooo_process() override { return m_ooo; }
    void process() override { visit(at_process); }
    void commit() override { visit(at_commit); }

private:
    void visit(stage at)
    {
        m_log.note(m_id, at);
        if (m_gates[at])
            m_gates[at]->pass();
    }

    journal& m_log;
    int m_id;
    bool m_ooo = false;
    gate* m_gates[stage_count] = {};
};

// Polls until `done` holds; the server's threads make progress meanwhile.
template <class Condition>
void wait_until(Condition done)
{
    while (!done())
        threading::yield(1);
}

} // namespace streaming_test
