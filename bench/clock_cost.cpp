// Starts a program on the current X display and waits for its first frame:
// the first moment a pixel of the screen row y inside [x, x + w) is no longer
// what the bare desktop showed there (the black root of Xvfb -br, or what a
// compositing manager paints for it). Prints the program's process
// id and the time from its start to that frame; the program keeps running.
//   clock_cost <x> <y> <w> <program> [arguments...]
// bench/clock_cost.sh runs it under Xvfb.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QImage Row(QScreen* s, int x, int y, int w) {
  return s->grabWindow(0, x, y, w, 1).toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the row is of one colour, as a bare desktop's is.
bool Plain(const QImage& row) {
  const auto* p = reinterpret_cast<const QRgb*>(row.constScanLine(0));
  for (int i = 1; i < row.width(); ++i)
    if (p[i] != p[0]) return false;
  return row.width() > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: clock_cost <x> <y> <w> <program> [arguments...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]);
  // Qt takes X options such as -geometry out of its arguments, so it is
  // given none of the program's.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage bare = screen ? Row(screen, x, y, w) : QImage();
  if (!screen || !Plain(bare)) {
    std::fprintf(stderr, "clock_cost: the screen row is not bare before the start\n");
    return 1;
  }
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    _exit(127);
  }
  while (Row(screen, x, y, w) == bare) {
    if (NowMs() - t0 > 10000) {
      std::fprintf(stderr, "clock_cost: no frame within 10 s\n");
      std::printf("%d -1\n", int(pid));
      return 1;
    }
    usleep(500);
  }
  std::printf("%d %.1f\n", int(pid), NowMs() - t0);
  return 0;
}
