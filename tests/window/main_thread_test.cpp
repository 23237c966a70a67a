// Work posted to the main thread from other threads.
#include "window/main_thread.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quillon {
namespace {

// Runs the thread's Tcl events until `done` holds.
template <class F>
bool serve_until(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class MainThreadTest : public ::testing::Test {
 protected:
  // An interpreter gives this thread Tcl's event queue and notifier.
  void SetUp() override {
    Tcl_FindExecutable(nullptr);
    interp_ = Tcl_CreateInterp();
    start_main_thread_queue();
  }
  void TearDown() override {
    stop_main_thread_queue();
    Tcl_DeleteInterp(interp_);
  }
  Tcl_Interp* interp_ = nullptr;
};

TEST_F(MainThreadTest, PostsRunInTheOrderOfEachThread) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 2000;
  std::vector<std::vector<int>> seen(kThreads);  // touched on this thread only
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&seen, t] {
      for (int i = 0; i < kPosts; ++i) post_to_main_thread([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(serve_until([&] {
    for (const auto& list : seen)
      if (list.size() < kPosts) return false;
    return true;
  }));
  for (const auto& list : seen) {
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(list[i], i);
  }
}

TEST_F(MainThreadTest, AWorkerWaitsForItsAnswer) {
  const std::thread::id main_id = std::this_thread::get_id();
  std::atomic<bool> done = false;
  int answer = 0;
  std::thread worker([&] {
    answer = call_on_main_thread([&] { return std::this_thread::get_id() == main_id ? 42 : -1; });
    done = true;
  });
  ASSERT_TRUE(serve_until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer, 42);
  // On the main thread itself the function runs at once.
  EXPECT_EQ(call_on_main_thread([] { return 7; }), 7);
}

TEST_F(MainThreadTest, AnExceptionReachesTheWaitingWorker) {
  std::atomic<bool> done = false;
  bool caught = false;
  std::thread worker([&] {
    try {
      call_on_main_thread([]() -> int { throw std::runtime_error("no entry"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  ASSERT_TRUE(serve_until([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(caught);
}

TEST_F(MainThreadTest, StoppingBreaksTheWaitOfAWorker) {
  std::atomic<bool> broken = false;
  std::thread worker([&] {
    try {
      call_on_main_thread([] { return 1; });
    } catch (const std::future_error&) {
      broken = true;
    }
  });
  // The main thread does not serve its queue; the stop drops the queued call
  // (or refuses it, when the worker posts after the stop).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop_main_thread_queue();
  worker.join();
  EXPECT_TRUE(broken);
  bool ran = false;
  post_to_main_thread([&] { ran = true; });
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillon
