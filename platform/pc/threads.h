#pragma once
// Threads of a program's own work (the converter's reads and dithering).
// They start with the asynchronous signals blocked, so that every signal
// reaches the main thread: its handlers put the terminal back, and it is
// the thread whose waits a signal must cut short. Faults (a crash) still
// reach the thread that caused them.
#include <functional>
#include <thread>

namespace platform {

// Starts `body` on a new thread; throws std::system_error when no thread
// can be made.
std::thread startWorkerThread(std::function<void()> body);

// The cores this process may run on (its CPU affinity), at least 1.
int usableCores();

}  // namespace platform
