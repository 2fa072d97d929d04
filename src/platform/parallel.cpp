// Work spread over threads.
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <exception>
#include <thread>

namespace kv {

void runAll(const std::vector<std::function<void()>> &tasks)
{
    const std::size_t n = tasks.size();
    if (n == 0)
        return;
    std::vector<std::exception_ptr> errors(n);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            try {
                tasks[i]();
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(n, cores) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break; // fewer threads: the ones running take the rest
        }
    }
    work();
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

namespace paralleldetail {
namespace {

// The thread that destroys what disposeLater is given. It is made on first
// use and, at the program's end, destroys what is still queued before it
// stops.
class Disposer {
public:
    Disposer()
    {
        try {
            worker = std::thread([this] { run(); });
        } catch (const std::system_error &) {
        }
    }
    ~Disposer()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }
    void put(std::unique_ptr<Disposable> object)
    {
        if (!worker.joinable())
            return; // object is destroyed here, by the caller's thread
        {
            std::lock_guard<std::mutex> lock(m);
            queue.push_back(std::move(object));
            ++handed;
        }
        wake.notify_all();
    }
    void waitUntilEmpty()
    {
        std::unique_lock<std::mutex> lock(m);
        const unsigned long long target = handed;
        done.wait(lock, [&] { return destroyed >= target; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty())
                return; // stopping, nothing left
            std::unique_ptr<Disposable> next = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
            ++destroyed;
            done.notify_all();
        }
    }

    std::mutex m;
    std::condition_variable wake, done;
    std::deque<std::unique_ptr<Disposable>> queue;
    unsigned long long handed = 0, destroyed = 0;
    bool stopping = false;
    std::thread worker;
};

Disposer &disposer()
{
    static Disposer d;
    return d;
}

} // namespace

void dispose(std::unique_ptr<Disposable> object) { disposer().put(std::move(object)); }

} // namespace paralleldetail

void waitForDisposals() { paralleldetail::disposer().waitUntilEmpty(); }

} // namespace kv
