/*
 * Provides the widgets that the main window is built from. TImage holds a positioned picture and
 * caches its conversion to a QImage, and TImagePanel and TPicturePanel paint their images,
 * redrawing only the area Qt asks for. TStringGrid is a one-column grid that draws its rows
 * through OnDrawCell into an off-screen bitmap, with a scroll bar whose value is its top row.
 * TPicturePanel hands each mouse event to the outline shape, the picture or itself, whichever lies
 * under the pointer. The control hit by a press is kept until the release. TPageControl shows one
 * page at a time beside tabs on its right edge, and its programmatic_ flag keeps tab changes made
 * by code from reaching OnChange.
 */
#include "maker/maker_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>

namespace maker {

namespace {

QColor ToQColor(imaging::Colour c) { return QColor(imaging::RedOf(c), imaging::GreenOf(c), imaging::BlueOf(c)); }

// Draws the part of the image inside `area` (view coordinates). The part
// inside `view` is converted for the screen, once per change of the picture.
// The picture view does not clip its picture to the image's rectangle.
void PaintImage(QPainter& p, const TImage& im, const QRect& area, const QRect& view, bool clip = true) {
  if (!im.Visible || im.Picture.Empty()) return;
  const QRect pic = im.PictureRect();
  // The picture view passes clip = false, so its picture may extend past the TImage box.
  const QRect bounds = clip ? pic.intersected(QRect(im.Left, im.Top, im.Width, im.Height)) : pic;
  const QRect part = bounds.intersected(area);
  if (part.isEmpty()) return;
  QPoint origin;
  // The cache is asked for everything visible (the view plus the paint area), not only the dirty
  // part, so later partial repaints can reuse it.
  const QImage& img = im.Shown(bounds.intersected(view.united(area)).translated(-pic.topLeft()), origin);
  // The source point is converted to picture coordinates and then to cache coordinates. For
  // example, a picture at (10, 20), a part starting at (15, 25) and a cache origin of (0, 0) read
  // the cache from (5, 5).
  p.drawImage(part.topLeft(), img, QRect(part.topLeft() - pic.topLeft() - origin, part.size()));
}

// Grey on the top and left and white on the bottom and right give a sunken edge.
void PaintBevel(QPainter& p, const QRect& r) {
  p.setPen(QColor(128, 128, 128));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(QColor(255, 255, 255));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

// Override cursors stack in Qt, so nested BusyCursor objects each undo only their own push.
BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

imaging::Canvas& TImage::Canvas() {
  // An empty picture is created at the image's box size, at least 1 x 1.
  if (Picture.Empty()) Picture = imaging::Bitmap(std::max(Width, 1), std::max(Height, 1), imaging::PixelFormat::pf24bit);
  // The image is marked changed before the canvas is handed out, since the caller draws on it only
  // after this returns.
  Changed();
  return Picture.Own().GetCanvas();
}

const imaging::Bitmap& TImage::Pic() const {
  // Callers always get a reference; when there is no solid picture it is a shared empty bitmap.
  static const imaging::Bitmap none;
  const imaging::Bitmap* b = Picture.Solid();
  return b ? *b : none;
}

QRect TImage::PictureRect() const {
  int x = Left, y = Top;
  if (Center) {
    // Centring uses integer division. For example, a box 100 wide and a picture 41 wide give an
    // offset of 59 / 2 = 29.
    x += (Width - Picture.Width()) / 2;
    y += (Height - Picture.Height()) / 2;
  }
  return QRect(x, y, Picture.Width(), Picture.Height());
}

const QImage& TImage::Shown(const QRect& area, QPoint& origin) const {
  Converted& c = shown_;
  const LayerPicture& pic = Picture;
  const bool same = c.version == version_ && c.pixels == pic.Identity() && c.width == pic.Width() &&
                    c.height == pic.Height() && c.transparent == Transparent;
  // The cache is rebuilt when the picture, its size, its version or its transparency changed, or
  // when the cached area does not cover the request.
  if (!same || !c.area.contains(area)) {
    // With an unchanged picture the cached area only grows, so parts converted before stay valid.
    const QRect keep = same ? c.area.united(area) : area;
    // Every pixel is opaque or wholly transparent (0), so the premultiplied
    // format holds the same bytes and is drawn without a conversion.
    // Every pixel is written below, so the previous image's memory serves
    // again when the size and format stay (the preview's hands change every
    // second; fresh memory costs a page fault per 4 KiB).
    const QImage::Format format = Transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage img =
        c.image.size() == keep.size() && c.image.format() == format ? std::move(c.image) : QImage(keep.size(), format);
    const bool bgr = pic.GetPixelFormat() == imaging::PixelFormat::pf24bit;
    // Transparent: the colour of the bottom-left pixel is left out. (Read
    // only then: of a picture still being decoded it is the last row in.)
    const imaging::Colour k = Transparent ? pic.PixelColour(0, pic.Height() - 1) : 0;
    // The alpha byte is masked off so the key compares colour only. Matching pixels below become
    // 0, which is fully transparent.
    const QRgb key = qRgb(imaging::RedOf(k), imaging::GreenOf(k), imaging::BlueOf(k)) & 0x00FFFFFF;
    for (int y = 0; y < keep.height(); ++y) {
      auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
      if (bgr) {
        // The common case as tight loops over runs of the row's bytes.
        for (int x = 0; x < keep.width();) {
          int n = 0;
          // Row gives a run of n pixels stored as 3 bytes each from this point on. The run is cut
          // to the width still needed.
          const uint8_t* s = pic.Row(keep.left() + x, keep.top() + y, n);
          n = std::min(n, keep.width() - x);
          QRgb* o = d + x;
          if (Transparent) {
            for (int i = 0; i < n; ++i, s += 3) {
              // The 24-bit rows are stored blue, green, red, hence the reversed byte order.
              const QRgb v = qRgb(s[2], s[1], s[0]);
              o[i] = (v & 0x00FFFFFF) == key ? 0 : v;
            }
          } else {
            for (int i = 0; i < n; ++i, s += 3) o[i] = qRgb(s[2], s[1], s[0]);
          }
          x += n;
        }
        continue;
      }
      // Other pixel formats take the slower per-pixel read.
      for (int x = 0; x < keep.width(); ++x) {
        const imaging::Colour c = pic.PixelColour(keep.left() + x, keep.top() + y);
        const QRgb v = qRgb(imaging::RedOf(c), imaging::GreenOf(c), imaging::BlueOf(c));
        d[x] = Transparent && (v & 0x00FFFFFF) == key ? 0 : v;
      }
    }
    c.version = version_;
    c.pixels = pic.Identity();
    c.width = pic.Width();
    c.height = pic.Height();
    c.transparent = Transparent;
    c.area = keep;
    c.image = std::move(img);
  }
  // The origin is the cache's top-left in picture coordinates. The caller subtracts it to index
  // the returned image.
  origin = c.area.topLeft();
  return c.image;
}

// Every paint fills its whole area, so Qt need not clear the background first.
TImagePanel::TImagePanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// Composes the whole panel off-screen (at least 1 x 1) with the same layers as a paint.
QImage TImagePanel::Render() const {
  QImage out(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  out.fill(ToQColor(Color));
  QPainter p(&out);
  for (const TImage* im : Images) PaintImage(p, *im, out.rect(), out.rect());
  PaintBevel(p, out.rect().adjusted(0, 0, -1, -1));
  return out;
}

void TImagePanel::UpdateImages(std::initializer_list<const TImage*> images) {
  // Only each image's own box is scheduled for repainting.
  for (const TImage* im : images) update(QRect(im->Left, im->Top, im->Width, im->Height));
}

void TImagePanel::paintEvent(QPaintEvent* e) {
  // Only the part to repaint is composed, as Render composes the whole.
  const QRect r = e->rect().intersected(rect());
  if (r.isEmpty()) return;
  QPainter p(this);
  p.setClipRect(r);
  p.fillRect(r, ToQColor(Color));
  for (const TImage* im : Images) PaintImage(p, *im, r, rect());
  // The bevel is always drawn, but the clip keeps it to the dirty area.
  PaintBevel(p, rect().adjusted(0, 0, -1, -1));
}

void TColorPanel::SetColor(imaging::Colour c) {
  // The top byte is dropped, so only red, green and blue are kept.
  color_ = c & 0x00FFFFFF;
  update();
}

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(color_));
  PaintBevel(p, rect().adjusted(0, 0, -1, -1));
}

TStringGrid::TStringGrid(QWidget* parent) : QWidget(parent) {
  bar_ = new QScrollBar(Qt::Vertical, this);
  connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
    // The scroll bar's value is the top row, so scrolling redraws the rows.
    topRow_ = v;
    Repaint();
  });
  setFocusPolicy(Qt::StrongFocus);
}

void TStringGrid::SetRowCount(int n) {
  rowCount_ = std::max(1, n);
  if (row_ >= rowCount_) row_ = rowCount_ - 1;
  // A top row past the end is pulled back so the last page is full. With 3 rows and 10 visible
  // rows, the top row becomes 0.
  if (topRow_ > rowCount_ - 1) topRow_ = std::max(0, rowCount_ - VisibleRows());
  UpdateScrollBar();
  dirty_ = true;
  update();
}

void TStringGrid::SetRow(int r) {
  row_ = std::clamp(r, 0, rowCount_ - 1);
  const int vis = std::max(1, VisibleRows());
  if (row_ < topRow_) topRow_ = row_;
  // The view scrolls just enough to show the row. With a top row of 0, 5 visible rows and row 7,
  // the top row becomes 3.
  if (row_ >= topRow_ + vis) topRow_ = row_ - vis + 1;
  UpdateScrollBar();
  dirty_ = true;
  update();
}

int TStringGrid::VisibleRows() const {
  const int step = DefaultRowHeight + GridLineWidth;
  // Counts only whole rows, with at least one, even in a grid too short to fit any.
  return step > 0 ? std::max(1, height() / step) : 1;
}

void TStringGrid::UpdateScrollBar() {
  // The blocker stops setValue from emitting valueChanged, which would otherwise repaint once
  // again.
  const QSignalBlocker block(bar_);
  bar_->setRange(0, std::max(0, rowCount_ - VisibleRows()));
  bar_->setPageStep(VisibleRows());
  bar_->setValue(topRow_);
}

imaging::Rect TStringGrid::CellRect(int col, int row) const {
  // Rows outside the view give an empty rectangle. The loops in Repaint stop at the first such
  // rectangle.
  if (col != 0 || row < topRow_ || row >= rowCount_) return {};
  const int top = (row - topRow_) * (DefaultRowHeight + GridLineWidth);
  if (top >= std::max(height(), 1)) return {};
  return imaging::Rect{0, top, DefaultColWidth, top + DefaultRowHeight};
}

void TStringGrid::Repaint() {
  // The guard keeps a repaint started from within OnDrawCell from beginning a second pass.
  if (painting_) return;
  painting_ = true;
  dirty_ = false;
  // The bitmap leaves room for the scroll bar on the right.
  const int w = std::max(1, width() - bar_->sizeHint().width()), h = std::max(1, height());
  if (canvas_.Width() != w || canvas_.Height() != h) canvas_ = imaging::Bitmap(w, h, imaging::PixelFormat::pf24bit);
  auto& c = canvas_.GetCanvas();
  c.brush = imaging::Brush{};
  c.brush.Color = 0x00FFFFFF;
  c.FillRect({0, 0, w, h});
  c.brush.Color = FixedColor;
  for (int r = topRow_; r < rowCount_; ++r) {
    const imaging::Rect cell = CellRect(0, r);
    if (cell.Bottom <= cell.Top) break;
    // Each cell and the grid line below it are first filled with FixedColor; the vertical line
    // follows. OnDrawCell then paints over the cell in the second loop.
    c.FillRect({0, cell.Top, std::min(w, DefaultColWidth + GridLineWidth), cell.Bottom + GridLineWidth});
    c.FillRect({DefaultColWidth, cell.Top, DefaultColWidth + GridLineWidth, cell.Bottom});
  }
  for (int r = topRow_; r < rowCount_; ++r) {
    const imaging::Rect cell = CellRect(0, r);
    if (cell.Bottom <= cell.Top) break;
    if (OnDrawCell) OnDrawCell(0, r, cell);
  }
  painting_ = false;
  update();
}

void TStringGrid::ClickRow(int row) {
  SetRow(row);
  if (OnClick) OnClick();
  // The repaint after OnClick shows whatever the handler changed.
  Repaint();
}

void TStringGrid::paintEvent(QPaintEvent*) {
  // The bitmap is rebuilt only when marked dirty or when the widget's size no longer matches it.
  if (dirty_ || canvas_.Empty() || canvas_.Width() != std::max(1, width() - bar_->sizeHint().width()) ||
      canvas_.Height() != std::max(1, height()))
    Repaint();
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, canvas_.ToQImage());
}

void TStringGrid::resizeEvent(QResizeEvent*) {
  const int bw = bar_->sizeHint().width();
  bar_->setGeometry(width() - bw, 0, bw, height());
  UpdateScrollBar();
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
  const int step = DefaultRowHeight + GridLineWidth;
  const int y = int(e->position().y()), x = int(e->position().x());
  // Clicks to the right of the column are ignored.
  if (step <= 0 || x >= DefaultColWidth) return;
  // For example, rows of 20 plus a line of 1 give a step of 21; y = 45 with a top row of 3 hits
  // row 5.
  const int r = topRow_ + y / step;
  if (r < rowCount_) ClickRow(r);
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
  // The arrow keys move the current row as a click on the row would.
  if (e->key() == Qt::Key_Down && row_ + 1 < rowCount_) ClickRow(row_ + 1);
  else if (e->key() == Qt::Key_Up && row_ > 0) ClickRow(row_ - 1);
  else QWidget::keyPressEvent(e);
}

void TStringGrid::wheelEvent(QWheelEvent* e) {
  // Each wheel event scrolls one row, whatever its size. The scroll bar keeps the value within its
  // range.
  bar_->setValue(bar_->value() + (e->angleDelta().y() < 0 ? 1 : -1));
}

TPicturePanel::TPicturePanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held.
  setMouseTracking(false);
}

QImage TPicturePanel::Render() const {
  QImage out(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  QPainter p(&out);
  Compose(p, out.rect());
  return out;
}

void TPicturePanel::Compose(QPainter& p, const QRect& area) const {
  const QRect all(0, 0, std::max(width(), 1), std::max(height(), 1));
  p.fillRect(area, palette().color(QPalette::Window));
  if (Picture) PaintImage(p, *Picture, area, all, false);
  if (Shape && Shape->Visible && Shape->Width > 0 && Shape->Height > 0) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen around a rectangle one pixel smaller keeps the outline inside Width x Height.
    QRect r(Shape->Left, Shape->Top, Shape->Width - 1, Shape->Height - 1);
    if (Shape->Circle) {
      const int s = std::min(Shape->Width, Shape->Height);
      // A circle uses a square of the shorter side, centred in the box. For example, a 40 x 30 box
      // gives a side of 30 placed 5 pixels in.
      r = QRect(Shape->Left + (Shape->Width - s) / 2, Shape->Top + (Shape->Height - s) / 2, s - 1, s - 1);
    }
    p.drawEllipse(r);
  }
  PaintBevel(p, all.adjusted(0, 0, -1, -1));
}

// Only the part to repaint is composed, straight onto the panel.
void TPicturePanel::paintEvent(QPaintEvent* e) {
  const QRect r = e->rect().intersected(rect());
  if (r.isEmpty()) return;
  QPainter p(this);
  p.setClipRect(r);
  Compose(p, r);
}

const void* TPicturePanel::ControlAt(int x, int y) const {
  // The shape lies on top, so it is tested first.
  if (Shape && Shape->Visible && x >= Shape->Left && y >= Shape->Top && x < Shape->Left + Shape->Width &&
      y < Shape->Top + Shape->Height)
    return Shape;
  // The picture is hit over its own pixel size, not the TImage box.
  if (Picture && !Picture->Picture.Empty() && x >= Picture->Left && y >= Picture->Top &&
      x < Picture->Left + Picture->Picture.Width() && y < Picture->Top + Picture->Picture.Height())
    return Picture;
  // Points on neither the shape nor the picture go to the panel itself, with panel coordinates.
  return this;
}

void TPicturePanel::ToLocal(const void* c, int& x, int& y) const {
  if (c == Shape) {
    x -= Shape->Left;
    y -= Shape->Top;
  } else if (c == Picture) {
    x -= Picture->Left;
    y -= Picture->Top;
  }
}

void TPicturePanel::mousePressEvent(QMouseEvent* e) {
  int x = int(e->position().x()), y = int(e->position().y());
  // The pressed control is kept so that moves and the release reach it, with its own coordinates,
  // even when the pointer leaves it.
  captured_ = ControlAt(x, y);
  ToLocal(captured_, x, y);
  if (Shape && captured_ == Shape) setToolTip(QString::fromStdString(Shape->Hint));
  if (OnMouseDown) OnMouseDown(captured_, e->button(), x, y);
  update();
}

void TPicturePanel::mouseMoveEvent(QMouseEvent* e) {
  int x = int(e->position().x()), y = int(e->position().y());
  const void* c = captured_ ? captured_ : ControlAt(x, y);
  ToLocal(c, x, y);
  if (OnMouseMove) OnMouseMove(c, x, y);
  if (Shape) setToolTip(Shape->Visible ? QString::fromStdString(Shape->Hint) : QString());
  update();
}

void TPicturePanel::mouseReleaseEvent(QMouseEvent* e) {
  int x = int(e->position().x()), y = int(e->position().y());
  const void* c = captured_ ? captured_ : ControlAt(x, y);
  // The capture is cleared before the callback runs.
  captured_ = nullptr;
  ToLocal(c, x, y);
  if (OnMouseUp) OnMouseUp(c, e->button(), x, y);
  update();
}

TPageControl::TPageControl(QWidget* parent) : QWidget(parent) {
  bar_ = new QTabBar(this);
  bar_->setShape(QTabBar::RoundedEast);
  bar_->setExpanding(false);
  connect(bar_, &QTabBar::currentChanged, this, [this](int i) {
    // Index changes made by code, and the -1 of an empty bar, do not change the page or call
    // OnChange.
    if (programmatic_ || i < 0) return;
    active_ = i;
    Arrange();
    if (OnChange) OnChange();
  });
}

QWidget* TPageControl::AddPage(const QString& caption) {
  auto* page = new QWidget(this);
  pages_.push_back(page);
  programmatic_ = true;
  // Adding a tab may change the current index. The flag keeps that from reaching the handler, and
  // setCurrentIndex restores the active page.
  bar_->addTab(caption);
  bar_->setCurrentIndex(active_);
  programmatic_ = false;
  Arrange();
  return page;
}

QWidget* TPageControl::ActivePage() const { return pages_.empty() ? nullptr : pages_[size_t(active_)]; }

void TPageControl::SetActivePage(QWidget* page) {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  // An unknown page is ignored. This call never reaches OnChange; SelectTab does.
  active_ = int(it - pages_.begin());
  programmatic_ = true;
  bar_->setCurrentIndex(active_);
  programmatic_ = false;
  Arrange();
}

void TPageControl::SelectTab(int index) {
  if (index < 0 || index >= PageCount()) return;
  SetActivePage(pages_[size_t(index)]);
  if (OnChange) OnChange();
}

QRect TPageControl::PageRect() const {
  const int bw = bar_->sizeHint().width();
  return QRect(0, 0, std::max(0, width() - bw), height());
}

void TPageControl::resizeEvent(QResizeEvent*) { Arrange(); }

void TPageControl::Arrange() {
  const QRect r = PageRect();
  // The tab bar takes the width to the right of the page area.
  bar_->setGeometry(r.width(), 0, width() - r.width(), height());
  for (size_t i = 0; i < pages_.size(); ++i) {
    // Every page shares the same rectangle; only the active one is visible.
    pages_[i]->setGeometry(r);
    pages_[i]->setVisible(int(i) == active_);
  }
}

}  // namespace maker
