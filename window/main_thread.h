#pragma once
// Work handed to the main (Tk) thread from any thread.
//
// Tcl lets only its own thread touch the interpreter, so worker threads post
// closures here; they run on the main thread in posting order, one after the
// other, between the toolkit's other events (also inside the nested loop of a
// modal box). A worker that needs a value from the window (an entry's text, a
// tick) uses call_on_main_thread and waits for the answer.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillon {

// Makes the calling thread the main thread and starts accepting posts.
void start_main_thread_queue();
// Stops accepting posts and drops those not yet run; a caller waiting in
// call_on_main_thread then gets std::future_error (a broken promise).
void stop_main_thread_queue();
// True on the thread that called start_main_thread_queue.
bool on_main_thread();

// Runs `fn` on the main thread after everything posted before it; returns at
// once, also on the main thread itself. Dropped when the queue is stopped. An
// exception from `fn` goes to the toolkit's background-error report.
void post_to_main_thread(std::function<void()> fn);

// Runs `fn` on the main thread and returns its result (directly when called on
// the main thread). Rethrows the exception of `fn`; throws std::future_error
// when the queue stops before `fn` ran.
template <class F>
auto call_on_main_thread(F&& fn) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if (on_main_thread()) return fn();
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> answer = promise->get_future();
  // The closure owns the only reference: dropping it breaks the promise.
  post_to_main_thread([promise = std::move(promise), task = std::forward<F>(fn)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        task();
        promise->set_value();
      } else {
        promise->set_value(task());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return answer.get();
}

// Starts `fn` on a detached worker thread that never keeps the process alive;
// an exception escaping `fn` ends that worker silently.
void start_daemon_thread(std::function<void()> fn);
// How many of those workers have not ended yet (tests wait for none).
int daemon_threads_running();

}  // namespace quillon
