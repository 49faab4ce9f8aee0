// The clock's settings file: section CONFIG (window, transparency, time
// synchronisation) and section ALARM (chimes and the set-time alarm).
#include <QAction>
#include <QThread>

#include <cstdio>

#include "engine/clock_window.h"
#include "platform/ini.h"

namespace engine {

void TFormMain::LoadClockSettings() {
  const platform::IniFileReader ini(ClockSettingsFile);  // one reading of the file for every key
  WindowLeft = ini.ReadInteger("CONFIG", "Left", 0);
  WindowTop = ini.ReadInteger("CONFIG", "Top", 0);
  ApplyPosition();
  PM_A->setChecked(ini.ReadBool("CONFIG", "Transparent", false));
  PM_T->setChecked(ini.ReadBool("CONFIG", "Stay_on_Top", false));
  // The blend level is forced into 0..255: a stored 300 becomes 255 and -5 becomes 0. It is read
  // before SetBlend runs at the end, so the blend uses the loaded value.
  AlphaBlendValue = std::clamp(ini.ReadInteger("CONFIG", "BlendValue", 128), 0, 255);
  PM_N->setChecked(ini.ReadBool("CONFIG", "NTP_Active", false));
  {
    // NtpHosts is shared with ConfigKeys, which copies it under the same mutex. This keeps that
    // copy from seeing a half-filled host list. The keys are NTP_Host0 to NTP_Host9.
    std::lock_guard<std::mutex> lock(resultMutex_);
    for (int i = 0; i < 10; ++i) NtpHosts[size_t(i)] = ini.ReadString("CONFIG", "NTP_Host" + std::to_string(i), "");
  }
  HHMMEnable = ini.ReadBool("ALARM", "HHMMEnable", false);
  HourEnable = ini.ReadBool("ALARM", "HourEnable", false);
  HalfEnable = ini.ReadBool("ALARM", "HalfEnable", false);
  HourJihou = ini.ReadBool("ALARM", "HourJihou", false);
  AlarmHour = int16_t(ini.ReadInteger("ALARM", "Hour", 12));
  AlarmMinute = int16_t(ini.ReadInteger("ALARM", "Min", 0));
  AlarmMessage = ini.ReadString("ALARM", "Message", "");
  AlarmSoundIndex = ini.ReadInteger("ALARM", "WAVE1", 1);

  AlphaBlend = PM_A->isChecked();
  SetBlend(AlphaBlend);
  // The result text starts as ON or OFF. ConfigKeys writes it back as NTP_Result, although loading
  // never reads that key.
  SetNtpResult(PM_N->isChecked() ? "ON" : "OFF");
}

// Builds the CONFIG section from the window place, the three mirrored menu checks, the blend
// level, the ten hosts and the NTP result. The hosts and result are copied under resultMutex_, so
// this can run while another thread sets them.
std::vector<platform::IniEntry> TFormMain::ConfigKeys() const {
  std::array<std::string, 10> hosts;
  std::string result;
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    hosts = NtpHosts;
    result = ntpResult_;
  }
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  std::vector<platform::IniEntry> keys = {{"Left", std::to_string(WindowLeft)},
                                          {"Top", std::to_string(WindowTop)},
                                          {"Transparent", flag(TransparentChecked)},
                                          {"Stay_on_Top", flag(StayOnTopChecked)},
                                          {"BlendValue", std::to_string(AlphaBlendValue)},
                                          {"NTP_Active", flag(NtpActiveChecked)}};
  for (int i = 0; i < 10; ++i) keys.push_back({"NTP_Host" + std::to_string(i), hosts[size_t(i)]});
  keys.push_back({"NTP_Result", result});
  return keys;
}

// Keeps the latest CONFIG snapshot for WriteRecordedConfig. Tick refreshes it every tick, and a
// save refreshes it before writing. recordMutex_ lets another thread read it while this thread
// assigns.
void TFormMain::RecordConfig(const std::vector<platform::IniEntry>& keys) {
  std::lock_guard<std::mutex> lock(recordMutex_);
  recordedConfig_ = keys;
}

void TFormMain::SaveClockConfig() {
  // Off the window's thread, the save is queued onto it and this call returns at once. There, an
  // error goes to stderr instead of through the event loop.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // FormClose sets closed_ and has already saved.
          if (closed_) return;  // written at the close already
          try {
            SaveClockConfig();
          } catch (const std::exception& e) {
            std::fprintf(stderr, "SNTP: %s\n", e.what());
          }
        },
        Qt::QueuedConnection);
    return;
  }
  std::vector<platform::IniEntry> keys = ConfigKeys();
  RecordConfig(keys);
  // saveMutex_ keeps the CONFIG, ALARM and final writes from rewriting the file at the same time.
  std::lock_guard<std::timed_mutex> writer(saveMutex_);
  // The whole section with one rewrite of the file.
  platform::IniFile(ClockSettingsFile).WriteSection("CONFIG", std::move(keys));
}

void TFormMain::WriteRecordedConfig(std::chrono::milliseconds wait) {
  // finalWritten_ is shared with FormClose, so only one final CONFIG write ever happens.
  if (finalWritten_.exchange(true)) return;
  // This waits at most `wait` for a save in progress. If the lock is not taken, it writes nothing.
  std::unique_lock<std::timed_mutex> writer(saveMutex_, wait);
  if (!writer.owns_lock()) return;
  std::vector<platform::IniEntry> keys;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    keys = recordedConfig_;
  }
  // Nothing recorded: the start-up did not get that far.
  if (!keys.empty()) platform::IniFile(ClockSettingsFile).WriteSection("CONFIG", std::move(keys));
}

void TFormMain::SaveAlarmSettings() {
  // Shares saveMutex_ with the CONFIG writes. The flags are stored as 1 or 0 and the hour and
  // minute as decimal numbers.
  std::lock_guard<std::timed_mutex> writer(saveMutex_);
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  platform::IniFile(ClockSettingsFile)
      .WriteSection("ALARM", {{"HourEnable", flag(HourEnable)},
                              {"HalfEnable", flag(HalfEnable)},
                              {"HHMMEnable", flag(HHMMEnable)},
                              {"HourJihou", flag(HourJihou)},
                              {"Hour", std::to_string(AlarmHour)},
                              {"Min", std::to_string(AlarmMinute)},
                              {"Message", AlarmMessage},
                              {"WAVE1", std::to_string(AlarmSoundIndex)}});
}

}  // namespace engine
