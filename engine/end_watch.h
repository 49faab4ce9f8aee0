// Ending the program after a termination signal (SIGTERM, SIGINT, SIGHUP)
// when the window's thread cannot. That thread closes the window, which
// writes the settings, and leaves main; should it be stuck (a blocking call),
// the watch writes the settings as that thread last recorded them, unless
// they were written at the end already, and ends the program within a
// second of the signal.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace engine {

class TFormMain;

class EndWatch {
 public:
  // end ends the program; the default flushes the output and exits with
  // status 0 at once.
  explicit EndWatch(std::function<void()> end = {},
                    std::chrono::milliseconds grace = std::chrono::milliseconds(500));
  // Leave(), then the watch is gone.
  ~EndWatch();
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;

  // The window whose settings are written (null: none yet).
  void Watch(TFormMain* window) { window_ = window; }
  // A termination signal came; safe in a signal handler. Unless the
  // program leaves within the grace time, the watch writes and ends it.
  void Signalled() { sem_post(&wake_); }
  // The program is leaving main: the watch's thread ends.
  void Leave();

 private:
  void Run();

  sem_t wake_;
  std::atomic<bool> leaving_{false};
  std::atomic<TFormMain*> window_{nullptr};
  std::function<void()> end_;
  std::chrono::milliseconds grace_;
  std::thread thread_;
};

}  // namespace engine
