#include "platform/layered_window.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/x11.h"

namespace platform {

namespace {
Qt::WindowFlags BaseFlags() { return Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint; }
}  // namespace

namespace {

using x11::Atom;

// The atoms of a window's property of type ATOM; empty when it has none.
std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  std::vector<xcb_atom_t> atoms;
  const auto r = x11::Own(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (r && r->type == XCB_ATOM_ATOM && r->format == 32) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    atoms.assign(data, data + xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t)));
  }
  return atoms;
}

// Adds skip-taskbar and skip-pager to the _NET_WM_STATE of a window that is
// not mapped yet; the window manager reads the property when it maps the
// window, and the toolkit adds its own states to what is there.
void AddSkipStates(QWidget* w) {
  xcb_connection_t* c = x11::Connection();
  if (!c) return;  // not on X11: nothing to set
  const xcb_window_t window = xcb_window_t(w->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skips[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE) return;
  std::vector<xcb_atom_t> atoms = AtomList(c, window, state);
  for (const xcb_atom_t a : skips)
    if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                      atoms.data());
}

// Sees the window's show event, which comes after its native window exists
// and before it is mapped.
class SkipStatesBeforeMap : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) AddSkipStates(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void KeepOffTaskbar(QWidget* w) {
  if (w->findChild<SkipStatesBeforeMap*>(QString(), Qt::FindDirectChildrenOnly)) return;
  w->installEventFilter(new SkipStatesBeforeMap(w));
}

void MakeToolWindow(QWidget* w, bool topmost) {
  w->setWindowFlags(BaseFlags() | (topmost ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
  w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  KeepOffTaskbar(w);
}

void SetTopmost(QWidget* w, bool topmost) {
  if (IsTopmost(w) == topmost) return;
  const Qt::WindowFlags flags = BaseFlags() | (topmost ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
  QWindow* native = w->windowHandle();
  if (!native) {
    w->setWindowFlags(flags);  // no native window yet: nothing to re-create
    return;
  }
  // setWindowFlags would hide the window and show it again (a window
  // manager then places it anew; the native window may be made anew). The
  // band of the existing window changes instead; the widget is told the
  // flags without acting on them.
  w->overrideWindowFlags(flags);
  native->setFlags(flags);
}

bool IsTopmost(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

std::optional<bool> WindowManagerKeepsOnTop() {
  xcb_connection_t* c = x11::Connection();
  if (!c) return std::nullopt;
  const xcb_screen_t* screen = x11::DefaultScreen(c);
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED"), above = Atom(c, "_NET_WM_STATE_ABOVE");
  if (!screen || supported == XCB_ATOM_NONE || above == XCB_ATOM_NONE) return std::nullopt;
  const std::vector<xcb_atom_t> atoms = AtomList(c, screen->root, supported);
  if (atoms.empty()) return std::nullopt;  // no window manager that says what it does
  return std::find(atoms.begin(), atoms.end(), above) != atoms.end();
}

namespace {

// The pixels of r in frame whose colour is not k, as a region.
QRegion NonKeyPixels(const QImage& frame, const QRect& r, QRgb k) {
  std::vector<QRect> runs;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    int x = r.left();
    const int end = r.right() + 1;
    while (x < end) {
      while (x < end && (row[x] & 0xFFFFFF) == k) ++x;
      const int start = x;
      while (x < end && (row[x] & 0xFFFFFF) != k) ++x;
      if (x > start) runs.emplace_back(start, y, x - start, 1);
    }
  }
  // Rows of single-row rectangles, each row's runs apart and in order, are
  // what a region is built from.
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), int(runs.size()));
  return region;
}

// Records in shown (a bit a pixel, rows of the frame's width one after
// another) which pixels of r are not k; true when any of them changed. The
// bits of a row are gathered a word at a time and each word is written once.
bool MarkShown(const QImage& frame, const QRect& r, QRgb k, std::vector<uint64_t>& shown) {
  bool changed = false;
  const size_t width = size_t(frame.width());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const QRgb* p = reinterpret_cast<const QRgb*>(frame.constScanLine(y)) + r.left();
    size_t i = size_t(y) * width + size_t(r.left());
    const size_t end = i + size_t(r.width());
    while (i < end) {
      const size_t w = i >> 6;
      const unsigned lo = unsigned(i & 63);
      const unsigned n = unsigned(std::min(end, (w + 1) << 6) - i);
      uint64_t bits = 0;
      for (unsigned j = 0; j < n; ++j) bits |= uint64_t((p[j] & 0xFFFFFF) != k) << (lo + j);
      const uint64_t m = (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1) << lo;
      changed |= ((shown[w] ^ bits) & m) != 0;
      shown[w] = (shown[w] & ~m) | bits;
      p += n;
      i += n;
    }
  }
  return changed;
}

// The shape goes to the native window alone: as a widget mask, the toolkit
// would also clip each repaint to the shape's hundreds of rectangles.
void SetShape(QWidget* w, const QRegion& shape) {
  if (!w->windowHandle()) w->winId();  // the native window, made before it is shown
  w->windowHandle()->setMask(shape);
}

}  // namespace

QRegion Shape(const QWidget* w) { return w->windowHandle() ? w->windowHandle()->mask() : QRegion(); }

bool ColourKeyShape::Apply(QWidget* w, const QImage& frame, const QRegion& changed, uint32_t key, bool enabled) {
  if (!enabled) {
    if (valid_ && !lastEnabled_) return false;
    SetShape(w, QRegion());
    valid_ = true;
    lastEnabled_ = false;
    return true;
  }
  const QImage img = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
  const QRect whole = img.rect();
  const bool full = !valid_ || !lastEnabled_ || img.width() != lastW_ || img.height() != lastH_;
  const QRgb k = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF) & 0xFFFFFF;
  QRegion visible;
  if (full) {
    visible = NonKeyPixels(img, whole, k);
    shown_.assign((size_t(img.width()) * size_t(img.height()) + 63) / 64, 0);
    MarkShown(img, whole, k, shown_);
  } else {
    const QRegion looked = changed & whole;
    if (looked.isEmpty()) return false;
    // Most changes leave every pixel on its side of the key (hands moving
    // over the picture): that is found pixel by pixel, without the region
    // arithmetic on the shape's hundreds of rectangles.
    bool moved = false;
    for (const QRect& r : looked) moved |= MarkShown(img, r, k, shown_);
    if (!moved) return false;
    visible = visible_ - looked;
    for (const QRect& r : looked) visible += NonKeyPixels(img, r, k);
  }
  visible_ = visible;
  valid_ = true;
  lastEnabled_ = true;
  lastW_ = img.width();
  lastH_ = img.height();
  // An empty mask means no mask at all to Qt, which would show the whole
  // window; a shape of one pixel just outside it shows nothing.
  SetShape(w, visible_.isEmpty() ? QRegion(-1, -1, 1, 1) : visible_);
  return true;
}

void SetAlphaBlend(QWidget* w, bool on, int value) {
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  w->setWindowOpacity(on ? value / 255.0 : 1.0);
}

}  // namespace platform
