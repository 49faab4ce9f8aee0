/*
 * Runs a thread that sleeps on a semaphore until a signal posts it, then allows the grace time. If
 * the program has not left by then, the thread writes the watched window's recorded settings and
 * calls the end function. Leave posts the same semaphore with leaving_ set, so the thread returns
 * without writing.
 */
#include "engine/end_watch.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "engine/clock_window.h"

namespace engine {

EndWatch::EndWatch(std::function<void()> end, std::chrono::milliseconds grace)
    : end_(std::move(end)), grace_(grace) {
  if (!end_) end_ = [] {
    std::fflush(nullptr);
    _exit(0);
  };
  sem_init(&wake_, 0, 0);
  thread_ = std::thread([this] { Run(); });
}

EndWatch::~EndWatch() {
  Leave();
  sem_destroy(&wake_);
}

void EndWatch::Leave() {
  if (!thread_.joinable()) return;
  leaving_ = true;
  sem_post(&wake_);
  thread_.join();
}

void EndWatch::Run() {
  using namespace std::chrono_literals;
  // sem_wait is retried because it returns nonzero when a signal interrupts it.
  while (sem_wait(&wake_) != 0) {
  }
  const auto deadline = std::chrono::steady_clock::now() + grace_;
  while (!leaving_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  if (leaving_) return;
  if (TFormMain* window = window_.load()) {
    try {
      // An error from the write is reported, and the program still ends.
      window->WriteRecordedConfig(300ms);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  }
  end_();
}

}  // namespace engine
