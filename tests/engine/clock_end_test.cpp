// The end of a running clock: closing the window ends what its workers are
// doing (a ringing alarm, a synchronisation waiting for its server) and waits
// for them; after a termination signal with the window's thread stuck, the
// end watch writes the settings the window last recorded, once, and ends the
// program.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "../alarm/alarm_fakes.h"
#include "../sntp/ntp_test_support.h"
#include "clock_fixture.h"
#include "composition.h"
#include "engine/alarm.h"
#include "engine/end_watch.h"

namespace {

using namespace std::chrono_literals;

// A clock window with the real workers (sound, synchronisation).
std::unique_ptr<engine::TFormMain> OpenWithWorkers(fixture::ClockFixture& f) {
  engine::ClockEnvironment env;
  env.Now = [&f] { return f.now; };
  return std::make_unique<engine::TFormMain>(env);
}

void RunEventsFor(std::chrono::milliseconds ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms.count()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A termination signal while this thread (the window's) does not return to
// the event loop: whether the end watch ended the program.
bool EndedAfterASignal(engine::TFormMain& w) {
  std::atomic<bool> ended{false};
  engine::EndWatch watch([&] { ended = true; });
  watch.Watch(&w);
  watch.Signalled();
  const auto start = std::chrono::steady_clock::now();
  while (!ended && std::chrono::steady_clock::now() - start < 3s) std::this_thread::sleep_for(10ms);
  return ended;
}

}  // namespace

TEST(ClockEnd, ClosingStopsARingingAlarmAndWaitsForIt) {
  auto device = std::make_shared<alarmtest::RecordingSoundDevice>();
  device->holdPlays = true;
  const auto previous = platform::SetSoundDevice(device);
  {
    fixture::ClockFixture f;
    f.WriteSettings("[ALARM]\r\nWAVE1=1\r\n");
    f.WriteClock(composition::CrossingClock());
    auto w = OpenWithWorkers(f);
    ASSERT_EQ(w->StartupError(), "");
    engine::StartAlarmRing(*w);
    ASSERT_TRUE(device->WaitUntilPlaying());
    w->close();
    // The ring ended before the close returned.
    EXPECT_EQ(w->AlarmBusy, 0);
    EXPECT_TRUE(engine::WaitForAlarmRings(0ms));
    const auto plays = device->Events(alarmtest::SoundEvent::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].stopped);
  }
  platform::SetSoundDevice(previous);
}

TEST(ClockEnd, ClosingEndsASynchronisationWaitingForItsServer) {
  std::promise<void> asked;
  sntptest::FakeNtpServer server(sntptest::SilentServer(asked));
  fixture::ClockFixture f;
  f.WriteSettings("[CONFIG]\r\nNTP_Host0=127.0.0.1\r\n[ALARM]\r\nWAVE1=0\r\n");
  f.WriteClock(composition::CrossingClock());
  auto w = OpenWithWorkers(f);
  ASSERT_EQ(w->StartupError(), "");
  w->IdSNTP1.Port = server.Port();  // it would wait 10 s for an answer
  w->HandOffs().StartNtpSync();
  ASSERT_EQ(asked.get_future().wait_for(5s), std::future_status::ready);
  const auto start = std::chrono::steady_clock::now();
  w->close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(w->NtpSyncRunning, 0);
  RunEventsFor(50ms);
  // The run ended without a result: the settings hold the one of the close.
  EXPECT_NE(f.ReadSettings().find("NTP_Result=OFF"), std::string::npos) << f.ReadSettings();
}

// The window's thread records its settings at each tick, then is stuck (this
// test's thread does not return to the event loop) when the signal comes.
TEST(ClockEnd, AStuckWindowThreadEndsWithTheSettingsItRecorded) {
  fixture::ClockFixture f;
  f.WriteSettings("[CONFIG]\r\nLeft=5\r\nTop=6\r\n[ALARM]\r\nWAVE1=0\r\n");
  f.WriteClock(composition::CrossingClock());
  auto w = f.Open();
  ASSERT_EQ(w->StartupError(), "");
  w->PM_O->setChecked(true);  // a tick every 100 ms
  w->Start();
  w->WindowLeft = 40;
  w->WindowTop = 50;
  RunEventsFor(300ms);
  EXPECT_TRUE(EndedAfterASignal(*w));
  const std::string ini = f.ReadSettings();
  EXPECT_NE(ini.find("Left=40\r\nTop=50\r\n"), std::string::npos) << ini;
}

TEST(ClockEnd, SettingsWrittenAtTheCloseAreNotWrittenAgain) {
  fixture::ClockFixture f;
  f.WriteSettings(fixture::kNoSound);
  f.WriteClock(composition::CrossingClock());
  auto w = f.Open();
  ASSERT_EQ(w->StartupError(), "");
  w->PM_O->setChecked(true);
  w->Start();
  RunEventsFor(300ms);
  // The close wrote the settings; the window's thread is stuck after it.
  w->close();
  f.WriteSettings("[CONFIG]\r\nLeft=1\r\n");
  EXPECT_TRUE(EndedAfterASignal(*w));
  EXPECT_EQ(f.ReadSettings(), "[CONFIG]\r\nLeft=1\r\n");
}

TEST(ClockEnd, TheWatchEndsNothingWhenTheProgramLeaves) {
  std::atomic<bool> ended{false};
  {
    engine::EndWatch watch([&] { ended = true; }, 200ms);
    watch.Signalled();
    watch.Leave();
  }
  EXPECT_FALSE(ended);
}
