#pragma once
// The start-up that both processes run before anything else.
#include <functional>

namespace quillon {

enum class ProcessRole { window, service };

// True when an argument is exactly "--background".
bool has_background_flag(int argc, char** argv);

// Data folder, error log, deferred-update folder, program path and settings, in
// this order. Throws on any failure; the caller ends the process with status 1.
ProcessRole run_startup(int argc, char** argv);

// The start-up, then `work` for the process's role; returns work's exit status,
// or 1 when an error escapes either, after report_fatal_error has told it.
int start_and_run(int argc, char** argv, const std::function<int(ProcessRole)>& work);

// Ends the process at once with `status`, after flushing the logs and standard
// streams, without waiting for worker threads that may be blocked in a request.
[[noreturn]] void exit_process(int status);

}  // namespace quillon
