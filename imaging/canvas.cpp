/*
 * Draws on a Bitmap: each shape call checks its rectangle or points and then paints through Paint,
 * which uses the painter of a running Batch or else a QPainter on a QImage view of the bitmap's
 * pixels, kept while their address, size and format stay the same. Draw instead copies pixels
 * directly, after turning a palette destination into 24 bits.
 */
#include "imaging/bitmap.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

QString MapFontName(const std::string& name) {
  // The Japanese Windows UI fonts map to the installed Japanese P-Gothic.
  if (name.empty() || name == "ＭＳ Ｐゴシック" || name == "MS UI Gothic" || name == "ＭＳ ゴシック" ||
      name == "MS Sans Serif")
    return QStringLiteral("IPAPGothic");
  return QString::fromStdString(name);
}

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace


Canvas::Canvas(Bitmap& owner) : bmp_(owner) {}
Canvas::~Canvas() = default;

// A palette bitmap drops its view because AsQImage converts it into a new buffer; scale maps
// logical coordinates to device pixels.
template <class F>
void Canvas::Paint(F&& f) {
  if (open_) {
    f(*open_);
    return;
  }
  if (bmp_.Empty()) return;
  if (bmp_.GetPixelFormat() != PixelFormat::pf24bit && bmp_.GetPixelFormat() != PixelFormat::pf32bit)
    view_.reset();  // AsQImage converts the pixels first
  const QImage::Format format =
      bmp_.GetPixelFormat() == PixelFormat::pf32bit ? QImage::Format_RGB32 : QImage::Format_BGR888;
  if (!view_ || view_->constBits() != bmp_.ScanLine(0) || view_->width() != bmp_.Width() ||
      view_->height() != bmp_.Height() || view_->format() != format)
    view_ = std::make_unique<QImage>(bmp_.AsQImage());
  QPainter p(view_.get());
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  if (scale_ != 1) p.scale(scale_, scale_);
  f(p);
}

namespace {
void SetupPen(QPainter& p, const Pen& pen) {
  QPen qp(ToQColor(pen.Color));
  // 0 = cosmetic one-pixel pen; on a scaled canvas, one logical pixel.
  const bool scaled = p.transform().type() != QTransform::TxNone;
  // Width 1 on an unscaled painter becomes Qt's cosmetic width 0; with scale 2 it is one logical
  // pixel, two device pixels.
  qp.setWidth(pen.Width <= 1 && !scaled ? 0 : std::max(1, pen.Width));
  qp.setJoinStyle(Qt::MiterJoin);
  p.setPen(qp);
}
void SetupBrush(QPainter& p, const Brush& b) {
  if (b.Clear)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(ToQColor(b.Color));
}
}  // namespace

void Canvas::FillRect(const Rect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // The brush colour is used even when Clear is set.
  Paint([&](QPainter& p) { p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), ToQColor(brush.Color)); });
}

void Canvas::FrameOutline(const Rect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  Paint([&](QPainter& p) {
    SetupPen(p, pen);
    p.setBrush(Qt::NoBrush);
    // One less than the width, because Qt's one-pixel outline of a w-wide rectangle spans w + 1
    // columns.
    p.drawRect(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
  });
}

void Canvas::Ellipse(const Rect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  Paint([&](QPainter& p) {
    SetupPen(p, pen);
    SetupBrush(p, brush);
    p.drawEllipse(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
  });
}

// A nested Batch reuses the open painter; open_ is cleared on an exception so no later call uses a
// destroyed painter.
void Canvas::Batch(const std::function<void()>& shapes) {
  if (open_) {
    shapes();
    return;
  }
  Paint([&](QPainter& p) {
    open_ = &p;
    try {
      shapes();
    } catch (...) {
      open_ = nullptr;
      throw;
    }
    open_ = nullptr;
  });
}

void Canvas::Polygon(const std::vector<Point>& pts) {
  if (pts.empty()) return;
  Paint([&](QPainter& p) {
    SetupPen(p, pen);
    SetupBrush(p, brush);
    QPolygon poly;
    poly.reserve(qsizetype(pts.size()));
    for (const auto& pt : pts) poly << QPoint(pt.X, pt.Y);
    p.drawPolygon(poly);
    // A one-pixel outline leaves out the end pixel of some of its lines,
    // which can be a vertex (a hand's tip): every vertex is drawn.
    if (pen.Width <= 1) p.drawPoints(poly);
  });
}

void Canvas::Draw(int x, int y, const Bitmap& src) {
  if (src.Empty() || bmp_.Empty()) return;
  if (bmp_.format_ != PixelFormat::pf24bit && bmp_.format_ != PixelFormat::pf32bit)
    bmp_.SetPixelFormat(PixelFormat::pf24bit);
  // Clips src to the destination: x = -5 with src width 20 on a 10-wide bitmap copies source
  // columns 5 to 14.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(bmp_.Width(), x + src.Width()), y1 = std::min(bmp_.Height(), y + src.Height());
  // 24-bit pairs copy whole rows; other pairs go pixel by pixel through colours.
  if (bmp_.format_ == PixelFormat::pf24bit && src.format_ == PixelFormat::pf24bit) {
    for (int yy = y0; yy < y1; ++yy)
      if (x1 > x0) std::memcpy(bmp_.ScanLine(yy) + 3 * size_t(x0), src.ScanLine(yy - y) + 3 * size_t(x0 - x), 3 * size_t(x1 - x0));
    return;
  }
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) bmp_.SetPixelColour(xx, yy, src.PixelColour(xx - x, yy - y));
}

static QFont MakeFont(const Font& f) {
  QFont qf(MapFontName(f.Name));
  // Pixel size is at least 1, with antialiasing off.
  qf.setPixelSize(std::max(1, f.Height));
  qf.setBold(f.Bold);
  qf.setItalic(f.Italic);
  qf.setStyleStrategy(QFont::NoAntialias);
  return qf;
}

void Canvas::TextCentred(const Rect& r, const std::string& utf8) {
  Paint([&](QPainter& p) {
    p.setFont(MakeFont(font));
    p.setPen(ToQColor(font.Color));
    // Clipping keeps text longer than r inside it.
    p.setClipRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    p.drawText(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), Qt::AlignCenter | Qt::TextSingleLine,
               QString::fromStdString(utf8));
  });
}

}  // namespace imaging
