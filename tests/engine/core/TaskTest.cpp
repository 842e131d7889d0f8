/*
 * Tests tasks: how a result, a failure or an abandoned source reaches the coroutine that waits,
 * and on which thread it goes on. A task's body runs at once when called, up to its first
 * unfinished wait. Results set on the main thread resume the waiter directly, while those from
 * another thread go through the engine's main-thread queue, which RunFrame empties. Worker threads
 * are joined before their effects are checked, except where the test is about the frame waiting
 * for them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/Task.h"

namespace eng {
namespace {

Task<int> AddLater(Task<int> a, int b) {
    const int value = co_await a;
    co_return value + b;
}

Task<void> WaitThenMark(bool& marked) {
    co_await Task<>::Delay(0.5f);
    marked = true;
}

Task<int> Fails() {
    throw std::runtime_error("no fill");
    // Never reached, but it makes the function a coroutine, so the exception is stored in the task
    // instead of leaving the call.
    co_return 0;
}

Task<std::string> Catches(Task<int> t) {
    try {
        // Waiting on a failed task throws its stored exception here.
        co_await t;
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::string("no error");
}

class TaskTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(TaskTest, CompletionSourceResumesWaiters) {
    TaskCompletionSource<int> source;
    Task<int> sum = AddLater(source.task(), 2);
    EXPECT_FALSE(sum.IsCompleted());
    // Resumes AddLater inside this call, so the sum is ready without a frame: 40 + 2.
    source.SetResult(40);
    ASSERT_TRUE(sum.IsCompleted());
    EXPECT_EQ(sum.Result(), 42);
    // A second result is refused and leaves the first in place.
    EXPECT_FALSE(source.TrySetResult(1));
}

TEST_F(TaskTest, WorkFromAnotherThreadContinuesOnTheMainThread) {
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    // The coroutine reads its captures through the lambda object, so the lambda is kept in a local
    // that outlives the task.
    auto observe = [&](Task<int> t) -> Task<void> {
        co_await t;
        resumedOn = std::this_thread::get_id();
    };
    Task<void> done = observe(source.task());
    std::thread worker([&] { source.SetResult(7); });
    worker.join();
    EXPECT_FALSE(done.IsCompleted()); // waits for the main-thread queue
    engine.RunFrame(0.016f);
    EXPECT_TRUE(done.IsCompleted());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(TaskTest, DelayCountsRealTimeAndFailuresReachTheCaller) {
    bool marked = false;
    Task<void> t = WaitThenMark(marked);
    engine.time().SetTimeScale(0.0f);
    // 29 frames are 0.483 s, short of the 0.5 s delay; three more make 0.533 s. The time scale of
    // 0 must not hold it up.
    for (int i = 0; i < 29; ++i) engine.RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(marked);
    for (int i = 0; i < 3; ++i) engine.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(marked);

    Task<std::string> caught = Catches(Fails());
    EXPECT_EQ(caught.Result(), "no fill");
    EXPECT_TRUE(Fails().IsFaulted());
}

TEST_F(TaskTest, SwitchToMainThreadFromAWorker) {
    std::thread::id ranOn;
    auto hop = [&]() -> Task<void> {
        co_await SwitchToMainThread{&engine.mainThread()};
        ranOn = std::this_thread::get_id();
    };
    // Filled in by the worker, so that the body starts on that thread and has a real switch to
    // make.
    std::optional<Task<void>> task;
    std::thread worker([&] { task.emplace(hop()); });
    worker.join();
    engine.RunFrame(0.016f);
    ASSERT_TRUE(task->IsCompleted());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(TaskTest, AbandonedTasksFreeTheirWaitersWithoutResumingThem) {
    auto held = std::make_shared<int>(0);
    bool resumed = false;
    // Captures nothing: what it needs is passed in and lives in the coroutine's frame, so the
    // count on held tells whether that frame still exists.
    auto waiter = [](Task<int> inner, std::shared_ptr<int> keep, bool& resumedFlag) -> Task<void> {
        co_await inner;
        resumedFlag = true;
        (void)keep;
    };
    Task<void> outer;
    {
        TaskCompletionSource<int> source;
        Task<int> inner = source.task();
        outer = waiter(inner, held, resumed);
        // One reference here and one in the waiting coroutine.
        EXPECT_EQ(held.use_count(), 2);
    } // the last source goes unfinished
    EXPECT_EQ(held.use_count(), 1) << "the waiting coroutine was not freed";
    EXPECT_FALSE(resumed);
    // The outer task ends with TaskCanceled although its body was never resumed.
    ASSERT_TRUE(outer.IsFaulted());
    EXPECT_THROW(outer.Result(), TaskCanceled);

    // Work posted for a frame that never comes is freed with the engine's queue.
    auto queued = std::make_shared<int>(0);
    {
        Engine shortLived;
        shortLived.mainThread().Post([queued] {});
    }
    EXPECT_EQ(queued.use_count(), 1);
}

TEST_F(TaskTest, LockstepFramesWaitForPromisedWork) {
    for (const bool lockstep : {true, false}) {
        SCOPED_TRACE(lockstep ? "lockstep" : "free running");
        engine.mainThread().SetLockstep(lockstep);
        std::atomic<bool> ran{false};
        // A promise that work will be posted; it counts as expected until it is used or dropped.
        MainThreadQueue::Ticket ticket = engine.mainThread().Expect();
        EXPECT_EQ(engine.mainThread().expected(), 1);
        std::thread worker([&ran, t = std::move(ticket)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            t.Post([&ran] { ran = true; });
        });
        // In lockstep this frame blocks until the ticket is used, about 100 ms, and runs the work
        // itself. Otherwise it returns while the worker still sleeps.
        engine.RunFrame(0.016f);
        EXPECT_EQ(ran.load(), lockstep);
        worker.join();
        // After the join the work is surely queued, so this frame runs it in the free-running
        // case.
        engine.RunFrame(0.016f);
        EXPECT_TRUE(ran.load());
        EXPECT_EQ(engine.mainThread().expected(), 0);
    }
    // A ticket dropped unused releases its frame too.
    engine.mainThread().SetLockstep(true);
    { MainThreadQueue::Ticket unused = engine.mainThread().Expect(); }
    // If the dropped ticket were still counted, this lockstep frame would go on waiting for it.
    engine.RunFrame(0.016f);
    EXPECT_EQ(engine.mainThread().expected(), 0);
}

} // namespace
} // namespace eng
