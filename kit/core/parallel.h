// Work spread over the thread pool: the pieces are taken in turn by the pool's threads and the
// calling thread, which returns when every piece is done.
#pragma once

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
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

// What the threads of one runOnPool call share. The caller and each helper's share own it together,
// so it lives until the last of them lets go, however late the pool runs a helper.
struct PoolState {
    std::atomic<int> next{0}; // the next piece to take
    std::mutex lock;          // guards the members below
    std::condition_variable idle;
    std::exception_ptr failure;
    int taking = 0;      // helpers taking pieces now
    bool closed = false; // the caller is done with its share: a helper that begins now takes nothing
};

// How runOnPool starts a helper: on the global pool, which then owns it.
struct StartOnGlobalPool {
    void operator()(QRunnable *helper) const { QThreadPool::globalInstance()->start(helper); }
};

// A pool thread's share of the work. The pool hands it over through Qt's mutex, which the thread
// sanitizer does not see (Qt is not instrumented): without the marks below, everything the caller
// wrote before handing the share over (this object among it) would look unsynchronised to the pool
// thread. They mark that hand-over alone, so a race of the work itself is still reported.
template <typename Take> class PoolShare final : public QRunnable {
public:
    PoolShare(std::shared_ptr<PoolState> state, const Take &take) : state_(std::move(state)), take_(take) {
#ifdef KIT_THREAD_SANITIZER
        __tsan_release(this);
#endif
    }
    void run() override {
#ifdef KIT_THREAD_SANITIZER
        __tsan_acquire(this); // before the first read of this object
#endif
        {
            const std::lock_guard<std::mutex> hold(state_->lock);
            if (state_->closed)
                return; // the caller may have returned: its work is not to be touched
            ++state_->taking;
        }
        inPoolWork = true;
        take_();
        inPoolWork = false;
        const std::lock_guard<std::mutex> hold(state_->lock);
        if (--state_->taking == 0)
            state_->idle.notify_all();
    }

private:
    const std::shared_ptr<PoolState> state_;
    const Take take_; // a copy: the pool thread reads nothing of the caller's own frame
};
} // namespace detail

// Calls work(i) for each i in [0, count) on at most `threads` threads (the calling one among them).
// A failure in any piece stops the pieces not yet begun and is raised here once every thread that
// took pieces is done. A helper that cannot be started (its start throws) or that the pool runs only
// after the calling thread is done leaves its pieces to the threads that take them: the work is all
// done all the same, and a helper does not touch it once this returns.
// Called from inside a piece, it works on the calling thread alone: pool threads waiting for helpers
// that only pool threads could run would wait for ever.
// `start` hands a helper over to the pool, which owns it from then on; starting throws or takes it.
template <typename Work, typename Start = detail::StartOnGlobalPool>
void runOnPool(int count, int threads, const Work &work, const Start &start = {}) {
    const auto state = std::make_shared<detail::PoolState>();
    // Each helper's share holds a copy of the work as well: a pool thread reads nothing of the
    // caller's own frame.
    const auto take = [s = state.get(), work, count] {
        try {
            for (int i; (i = s->next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            s->next = count;
            const std::lock_guard<std::mutex> hold(s->lock);
            if (!s->failure)
                s->failure = std::current_exception();
        }
    };
    const int helpers = detail::inPoolWork ? 0 : std::max(0, std::min(threads, count) - 1);
    try {
        for (int k = 0; k < helpers; ++k) {
            auto share = std::make_unique<detail::PoolShare<decltype(take)>>(state, take);
            start(share.get());
            share.release(); // the pool's now
        }
    } catch (...) {
        // No more helpers: those started and the calling thread take every piece.
    }
    take(); // the calling thread takes its share
    std::unique_lock<std::mutex> hold(state->lock);
    state->closed = true;
    state->idle.wait(hold, [&] { return state->taking == 0; });
    hold.unlock();
    if (state->failure)
        std::rethrow_exception(state->failure);
}

} // namespace kit
