#include "window/main_thread.h"

#include <tcl.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/error_log.h"
#include "window/tk.h"

namespace quillon {
namespace {

// A Tcl event that carries one closure; Tcl frees the event, we free the closure.
struct PostedEvent {
  Tcl_Event header;  // must come first
  std::function<void()>* fn;
};

std::mutex g_mutex;  // fixes one order for posts from all threads
bool g_accepting = false;
Tcl_ThreadId g_main_id = nullptr;
std::atomic<std::thread::id> g_main_thread{};
std::atomic<int> g_daemons{0};

int run_posted(Tcl_Event* event, int) {
  auto* posted = reinterpret_cast<PostedEvent*>(event);
  std::unique_ptr<std::function<void()>> fn(posted->fn);
  posted->fn = nullptr;
  try {
    (*fn)();
  } catch (...) {
    tk::report_background_error(describe_current_exception());
  }
  return 1;
}

int drop_posted(Tcl_Event* event, ClientData) {
  if (event->proc != run_posted) return 0;
  auto* posted = reinterpret_cast<PostedEvent*>(event);
  delete posted->fn;  // a waiting caller sees a broken promise
  posted->fn = nullptr;
  return 1;
}

}  // namespace

void start_main_thread_queue() {
  std::lock_guard lock(g_mutex);
  g_main_id = Tcl_GetCurrentThread();
  g_main_thread = std::this_thread::get_id();
  g_accepting = true;
}

void stop_main_thread_queue() {
  {
    std::lock_guard lock(g_mutex);
    g_accepting = false;
  }
  if (on_main_thread()) Tcl_DeleteEvents(drop_posted, nullptr);
}

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void post_to_main_thread(std::function<void()> fn) {
  std::unique_lock lock(g_mutex);
  if (!g_accepting) {
    lock.unlock();
    return;  // `fn` is dropped here
  }
  auto* event = reinterpret_cast<PostedEvent*>(ckalloc(sizeof(PostedEvent)));
  event->header.proc = run_posted;
  event->header.nextPtr = nullptr;
  event->fn = new std::function<void()>(std::move(fn));
  Tcl_ThreadQueueEvent(g_main_id, &event->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(g_main_id);  // 8.6 does not wake the loop by itself
}

void start_daemon_thread(std::function<void()> fn) {
  ++g_daemons;
  std::thread([task = std::move(fn)] {
    try {
      task();
    } catch (...) {
    }
    --g_daemons;
  }).detach();
}

int daemon_threads_running() { return g_daemons; }

}  // namespace quillon
