// Work spread over threads: a task of its own, and a batch of independent
// tasks run side by side with their errors reported in the batch's order.
#pragma once

#include <functional>
#include <memory>
#include <future>
#include <system_error>
#include <type_traits>
#include <vector>

namespace kv {

// Work too small to gain from threads: while a SerialScope is active on a
// thread, the startTask, runAll and disposeLater calls made on that thread
// (and inside the tasks they run) do their work right there, one piece
// after the other, with the same results and errors. Scopes nest; a scope
// made with false leaves the thread as it was.
class SerialScope {
public:
    explicit SerialScope(bool serial = true);
    ~SerialScope();
    SerialScope(const SerialScope &) = delete;
    SerialScope &operator=(const SerialScope &) = delete;
    // True while a scope is active on the calling thread.
    static bool active();

private:
    bool previous;
};

// Runs f on a thread of its own (or right away when no thread can start, or
// inside a SerialScope); get() gives its result or throws its error.
template <typename R>
std::future<R> startTask(std::function<R()> f)
{
    if (!SerialScope::active()) {
        try {
            return std::async(std::launch::async, f);
        } catch (const std::system_error &) {
        }
    }
    std::promise<R> done;
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            done.set_value();
        } else {
            done.set_value(f());
        }
    } catch (...) {
        done.set_exception(std::current_exception());
    }
    return done.get_future();
}

// Runs every task, on up to as many threads as the machine has cores (the
// calling thread is one of them), and returns once all have ended. When
// tasks failed, the error of the first of them in the list's order is
// thrown, so that a batch reports the same error a run one after the other
// would, as long as the tasks do not depend on each other. Tasks are taken
// in the list's order: put the longest first.
void runAll(const std::vector<std::function<void()>> &tasks);

// The machine's cores (at least 1), as counted when first asked.
std::size_t coreCount();

// Destroys objects on a thread of its own, so that freeing a large
// structure (parsed rows, an index, the rows a table gave up) does not hold
// up the caller. Objects are destroyed in the order they were handed over,
// all of them before the program ends; when no thread can be started, right
// away. The object must not refer to anything the caller frees meanwhile.
class Disposable {
public:
    virtual ~Disposable() = default;
};

namespace paralleldetail {
template <typename T>
struct Held final : Disposable {
    explicit Held(T &&v) : value(std::move(v)) {}
    T value;
};
void dispose(std::unique_ptr<Disposable> object);
} // namespace paralleldetail

template <typename T>
void disposeLater(T &&object)
{
    static_assert(!std::is_lvalue_reference_v<T>, "disposeLater takes the object over: pass it with std::move");
    paralleldetail::dispose(std::make_unique<paralleldetail::Held<std::decay_t<T>>>(std::move(object)));
}

// Waits until every object handed to disposeLater so far is destroyed.
void waitForDisposals();

} // namespace kv
