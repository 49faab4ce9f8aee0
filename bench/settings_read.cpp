// Reading a clock's settings at its start from large settings files: the
// keys the clock reads, through one IniFileReader (one parse of the file) and
// through IniFile (the file read and parsed at every key), against the
// baseline of reading the file once with std::ifstream.
//   settings_read [folder]   (the files are kept there; default: a new
//                             folder under /tmp, removed at the end)
// The per-key reads of the 64 MiB file take minutes and are left out unless
// CLOCKKIT_BENCH_ALL=1.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/ini.h"

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Time(const std::function<void()>& f) {
  const double start = NowMs();
  f();
  return NowMs() - start;
}

// Filler sections up to `bytes`, each with `keys` keys, and the clock's two
// sections at the end, where a reader scanning from the top finds them last.
std::string SettingsText(size_t bytes, int keys) {
  std::string t;
  t.reserve(bytes + 4096);
  for (size_t n = 0; t.size() < bytes; ++n) {
    t += "[Other" + std::to_string(n) + "]\r\n";
    for (int k = 0; k < keys; ++k) t += "Key" + std::to_string(k) + "=some value of the filler\r\n";
  }
  t += "[CONFIG]\r\nLeft=120\r\nTop=40\r\nBlendValue=200\r\nNTP_Host0=ntp.example\r\n";
  t += "[ALARM]\r\nHour=7\r\nMin=45\r\nWAVE1=0\r\n";
  return t;
}

// The keys the clock reads at its start, as LoadClockSettings reads them;
// returns a checksum of the values so that nothing is optimised away.
template <typename Ini>
long ReadClockKeys(const Ini& ini) {
  long sum = ini.ReadInteger("CONFIG", "Left", 0) + ini.ReadInteger("CONFIG", "Top", 0);
  sum += ini.ReadBool("CONFIG", "Transparent", false) + ini.ReadBool("CONFIG", "Stay_on_Top", false);
  sum += ini.ReadInteger("CONFIG", "BlendValue", 128) + ini.ReadBool("CONFIG", "NTP_Active", false);
  for (int i = 0; i < 10; ++i) sum += long(ini.ReadString("CONFIG", "NTP_Host" + std::to_string(i), "").size());
  for (const char* k : {"HHMMEnable", "HourEnable", "HalfEnable", "HourJihou"}) sum += ini.ReadBool("ALARM", k, false);
  sum += ini.ReadInteger("ALARM", "Hour", 12) + ini.ReadInteger("ALARM", "Min", 0);
  sum += long(ini.ReadString("ALARM", "Message", "").size()) + ini.ReadInteger("ALARM", "WAVE1", 1);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "";
  if (folder.empty()) {
    char name[] = "/tmp/settings_read.XXXXXX";
    if (!mkdtemp(name)) return 1;
    folder = name;
  }
  const bool all = std::getenv("CLOCKKIT_BENCH_ALL") != nullptr;
  const long expected = 120 + 40 + 200 + 11 + 7 + 45;
  std::printf("%-24s %10s %14s %14s %8s %14s\n", "file", "size", "ifstream (ms)", "one pass (ms)", "ratio",
              "per key (ms)");
  const struct {
    const char* name;
    const char* file;
    size_t bytes;
    int keys;
    bool perKey;
  } files[] = {{"8 MiB", "8MiB.ini", 8u << 20, 20, true},
                  {"64 MiB", "64MiB.ini", 64u << 20, 20, all},
                  {"200,000 sections", "200000sections.ini", 0, 1, true}};
  for (const auto& f : files) {
    std::string text = SettingsText(f.bytes, f.keys);
    if (f.bytes == 0) {
      text.clear();
      for (int n = 0; n < 200000; ++n) text += "[S" + std::to_string(n) + "]\r\nk=v\r\n";
      text += SettingsText(0, 0);
    }
    const std::string path = folder + "/" + f.file;
    std::ofstream(path, std::ios::binary) << text;
    text.clear();
    text.shrink_to_fit();

    const double baseline = Time([&] {
      std::ifstream in(path, std::ios::binary);
      const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (all.empty()) std::abort();
    });
    long sum = 0;
    const double onePass = Time([&] { sum = ReadClockKeys(platform::IniFileReader(path)); });
    if (sum != expected) std::fprintf(stderr, "wrong values (%ld)\n", sum);
    double perKey = -1;
    if (f.perKey) {
      perKey = Time([&] { sum = ReadClockKeys(platform::IniFile(path)); });
      if (sum != expected) std::fprintf(stderr, "wrong values (%ld)\n", sum);
    }
    struct stat st {};
    stat(path.c_str(), &st);
    char perKeyText[32] = "-";
    if (perKey >= 0) std::snprintf(perKeyText, sizeof perKeyText, "%.0f", perKey);
    std::printf("%-24s %9.1fM %14.1f %14.1f %8.2f %14s\n", f.name, double(st.st_size) / (1 << 20), baseline, onePass,
                onePass / baseline, perKeyText);
    if (argc <= 1) std::remove(path.c_str());
  }
  if (argc <= 1) rmdir(folder.c_str());
  return 0;
}
