#pragma once
// How the halftone library starts the threads it works on. The job gives
// the way (the program's worker threads, which leave the signals to its main
// thread); a plain std::thread where none is given (tests, benchmarks).
#include <functional>
#include <thread>
#include <utility>

namespace halftone {

// Starts the body on a new thread; throws std::system_error when no thread
// can be made.
using StartThread = std::function<std::thread(std::function<void()>)>;

inline std::thread plainThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace halftone
