// Work spread over threads.
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <exception>
#include <memory>
#include <thread>

namespace kv {

namespace {

// Threads kept for the batches of runAll, so that a batch does not pay for
// starting and ending threads (each start maps a stack, each end unmaps it
// and interrupts every other thread of the program to do so). Made on first
// use and never destroyed: a thread waiting for work does not hold up the
// program's end.
class Workers {
public:
    explicit Workers(std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            try {
                std::thread(&Workers::run, this).detach();
                ++count_;
            } catch (const std::system_error &) {
                break; // fewer threads
            }
        }
    }
    std::size_t count() const { return count_; }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t count_ = 0;
};

Workers &workers()
{
    static Workers *w = new Workers(coreCount() - 1);
    return *w;
}

// One runAll call. Helpers that come late (their batch already done, its
// caller gone) find no task left and touch nothing but this state, which
// they share.
struct Batch {
    const std::vector<std::function<void()>> *tasks = nullptr;
    std::size_t n = 0;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::size_t> next{0};
    std::mutex m;
    std::condition_variable idle;
    std::size_t active = 0; // helpers inside work()

    void work()
    {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            try {
                (*tasks)[i]();
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    }
};

thread_local bool serialHere = false;

} // namespace

SerialScope::SerialScope(bool serial) : previous(serialHere)
{
    serialHere = previous || serial;
}

SerialScope::~SerialScope() { serialHere = previous; }

bool SerialScope::active() { return serialHere; }

void runAll(const std::vector<std::function<void()>> &tasks)
{
    const std::size_t n = tasks.size();
    if (n == 0)
        return;
    if (serialHere) {
        std::exception_ptr first;
        for (const std::function<void()> &t : tasks) {
            try {
                t();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            std::rethrow_exception(first);
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->tasks = &tasks;
    batch->n = n;
    batch->errors.resize(n);
    // The caller works too; helpers join as worker threads come free. A
    // batch started from inside another one's task never waits for a helper
    // that has not begun: the caller takes every task nobody took, then waits
    // only for the helpers still running one.
    Workers &w = workers();
    const std::size_t helpers = std::min(n, w.count() + 1) - 1;
    for (std::size_t i = 0; i < helpers; ++i) {
        w.post([batch] {
            {
                std::lock_guard<std::mutex> lock(batch->m);
                ++batch->active;
            }
            batch->work();
            std::lock_guard<std::mutex> lock(batch->m);
            if (--batch->active == 0)
                batch->idle.notify_all();
        });
    }
    batch->work();
    {
        std::unique_lock<std::mutex> lock(batch->m);
        batch->idle.wait(lock, [&] { return batch->active == 0; });
    }
    for (const std::exception_ptr &e : batch->errors)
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

void dispose(std::unique_ptr<Disposable> object)
{
    if (serialHere)
        return; // object is destroyed here, by the caller's thread
    disposer().put(std::move(object));
}

} // namespace paralleldetail

std::size_t coreCount()
{
    // Asked once: the system answers by reading a file each time.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

void waitForDisposals() { paralleldetail::disposer().waitUntilEmpty(); }

} // namespace kv
