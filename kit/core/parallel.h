// Work spread over the thread pool: the pieces are taken in turn by the pool's threads and the
// calling thread, which returns when every piece is done.
#pragma once

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define KIT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIT_THREAD_SANITIZER 1
#endif
#endif
#ifdef KIT_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace kit {

namespace detail {
// Set while a pool thread works for runOnPool.
inline thread_local bool inPoolWork = false;

// A pool thread's share of the work. The pool hands it over through Qt's mutex, which the thread
// sanitizer does not see (Qt is not instrumented): without the marks below, everything the caller
// wrote before handing the share over (this object among it) would look unsynchronised to the pool
// thread. They mark that hand-over alone, so a race of the work itself is still reported.
template <typename Take> class PoolShare final : public QRunnable {
public:
    PoolShare(const Take &take, std::latch &done) : take_(take), done_(done) {
#ifdef KIT_THREAD_SANITIZER
        __tsan_release(this);
#endif
    }
    void run() override {
#ifdef KIT_THREAD_SANITIZER
        __tsan_acquire(this); // before the first read of this object
#endif
        inPoolWork = true;
        take_();
        inPoolWork = false;
        done_.count_down();
    }

private:
    const Take take_; // a copy: the pool thread reads nothing of the caller's own frame
    std::latch &done_;
};
} // namespace detail

// Calls work(i) for each i in [0, count) on at most `threads` threads (the calling one among them).
// A failure in any piece stops the pieces not yet begun and is raised here once every thread is done.
// Called from inside a piece, it works on the calling thread alone: pool threads waiting for helpers
// that only pool threads could run would wait for ever.
template <typename Work> void runOnPool(int count, int threads, const Work &work) {
    // What the threads share lies on the heap: the calling thread's stack is used again by its next
    // calls while a pool thread may still be finishing its share of this one.
    struct Shared {
        std::atomic<int> next{0};
        std::exception_ptr failure;
        std::mutex failureLock;
        std::latch done;
        explicit Shared(int helpers) : done(helpers) {}
    };
    const int helpers = detail::inPoolWork ? 0 : std::max(0, std::min(threads, count) - 1);
    const auto shared = std::make_unique<Shared>(helpers);
    const auto take = [s = shared.get(), &work, count] {
        try {
            for (int i; (i = s->next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            s->next = count;
            const std::lock_guard<std::mutex> hold(s->failureLock);
            if (!s->failure)
                s->failure = std::current_exception();
        }
    };
    for (int k = 0; k < helpers; ++k)
        QThreadPool::globalInstance()->start(new detail::PoolShare<decltype(take)>(take, shared->done));
    take(); // the calling thread takes its share
    shared->done.wait();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace kit
