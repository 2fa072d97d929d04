// Tasks run side by side: all of them run, and the error a batch reports is
// its first failing task's, whatever the threads' timing.
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

TEST(RunAll, RunsEveryTaskOnceAndWaitsForAll)
{
    std::vector<std::atomic<int>> hits(40);
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < hits.size(); ++i)
        tasks.push_back([&, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 4)));
            ++hits[i];
        });
    runAll(tasks);
    for (const auto &h : hits)
        EXPECT_EQ(h.load(), 1);
    runAll({});
}

TEST(RunAll, ReportsTheFirstFailureInListOrderAfterAllEnded)
{
    // The later task fails first in time; the earlier one's error is thrown,
    // and the slow task has ended before the call returns.
    std::atomic<bool> slowDone{false};
    std::vector<std::function<void()>> tasks = {
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            throw std::runtime_error("first");
        },
        [] { throw std::runtime_error("second"); },
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            slowDone = true;
        },
    };
    try {
        runAll(tasks);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "first");
    }
    EXPECT_TRUE(slowDone.load());
}

// Batches started from inside a batch's tasks, while every worker thread
// may be busy, and many short batches one after the other (helpers that
// come after their batch has ended) all finish with every task run once.
TEST(RunAll, NestedAndBackToBackBatchesFinish)
{
    std::atomic<int> inner{0};
    std::vector<std::function<void()>> outer;
    for (int i = 0; i < 32; ++i)
        outer.push_back([&] {
            std::vector<std::function<void()>> tasks;
            for (int k = 0; k < 20; ++k)
                tasks.push_back([&] {
                    std::vector<std::function<void()>> leaves(3, [&] { ++inner; });
                    runAll(leaves);
                });
            runAll(tasks);
        });
    runAll(outer);
    EXPECT_EQ(inner.load(), 32 * 20 * 3);

    int total = 0;
    for (int round = 0; round < 500; ++round) {
        std::vector<int> done(5, 0);
        std::vector<std::function<void()>> tasks;
        for (std::size_t k = 0; k < done.size(); ++k)
            tasks.push_back([&done, k] { done[k] = 1; });
        runAll(tasks);
        for (int d : done)
            total += d;
    }
    EXPECT_EQ(total, 500 * 5);
}

TEST(StartTask, GivesTheResultOrTheError)
{
    EXPECT_EQ(startTask<int>([] { return 7; }).get(), 7);
    auto f = startTask<void>([] { throw std::logic_error("bad"); });
    EXPECT_THROW(f.get(), std::logic_error);
}

// Records on which thread and in which order it was destroyed.
struct Tracked {
    std::vector<int> *order;
    std::thread::id *where;
    int n;
    Tracked(std::vector<int> *o, std::thread::id *w, int n) : order(o), where(w), n(n) {}
    Tracked(Tracked &&other) noexcept : order(other.order), where(other.where), n(other.n) { other.order = nullptr; }
    ~Tracked()
    {
        if (!order)
            return;
        order->push_back(n);
        *where = std::this_thread::get_id();
    }
};

TEST(DisposeLater, DestroysOnAnotherThreadInTheOrderGiven)
{
    std::vector<int> order;
    std::thread::id where;
    for (int i = 0; i < 5; ++i)
        disposeLater(Tracked(&order, &where, i));
    waitForDisposals();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(where, std::this_thread::get_id());
    waitForDisposals(); // nothing pending: returns at once
}

} // namespace
} // namespace kv
