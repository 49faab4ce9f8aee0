/*
 * Implements the designer's one-column grid, spin edit and picture widgets on top of Qt's scroll
 * area, spin box and plain widget. The grid keeps its top row in the vertical scroll bar's value,
 * and both painting and mouse hit testing place a row from that value and a row pitch of
 * DefaultRowHeight plus one grid line. Painting renders the visible client area into an
 * imaging::Bitmap at device pixels, with the owner's OnDrawCell drawing each cell, and then hands
 * the bitmap to QPainter. The spin edit keeps no number: it reads its value from the line edit's
 * text on each call. The picture widget rebuilds its bitmap whenever the device pixel ratio no
 * longer matches.
 */
#include "handdesigner/controls.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace designer {

// ---- TStringGrid ----

namespace {
constexpr imaging::Colour kGridWindow = imaging::RGB(255, 255, 255);
constexpr imaging::Colour kGridLine = imaging::RGB(192, 192, 192);
}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The bar is always shown, so ClientSize can take its hinted width off before the grid is first
  // shown.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollBar();
}

void TStringGrid::SetRowCount(int rows) {
  // A zero or negative count becomes one row, so Row() always names a row; the selected row is
  // pulled inside the count before the scroll range is recomputed.
  rowCount_ = std::max(1, rows);
  if (row_ >= rowCount_) row_ = rowCount_ - 1;
  UpdateScrollBar();
  viewport()->update();
}

void TStringGrid::SetRow(int row) {
  // Out-of-range requests are clamped rather than refused, so keyPressEvent can pass row_ plus or
  // minus VisibleRows() unchecked, e.g. PageDown on the last page lands on the last row.
  row = std::clamp(row, 0, rowCount_ - 1);
  // Reselecting the current row raises no OnClick here; mousePressEvent raises it itself for a
  // click on the selected row.
  if (row == row_) return;
  const int old = row_;
  row_ = row;
  // Scrolling comes first, so the two InvalidateRow calls compute their rectangles against the new
  // top row.
  MakeVisible(row_);
  InvalidateRow(old);
  InvalidateRow(row_);
  if (OnClick) OnClick();
}

int TStringGrid::TopRow() const { return verticalScrollBar()->value(); }

QSize TStringGrid::ClientSize() const {
  if (isVisible()) return viewport()->size();
  // Before the grid is first shown its viewport is not laid out yet: take
  // the size from the grid's own.
  const int frame = frameWidth();
  // Each dimension is kept at least 1, so VisibleRows and Render's bitmap never work with a zero
  // size.
  return {std::max(1, width() - 2 * frame - verticalScrollBar()->sizeHint().width()),
          std::max(1, height() - 2 * frame)};
}

// Only whole rows count: with the default 64-pixel rows (pitch 65) a 376-pixel-high client area
// gives 5; never below 1, so paging always moves.
int TStringGrid::VisibleRows() const { return std::max(1, ClientSize().height() / RowPitch()); }

void TStringGrid::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // The bar's value is the top row; its maximum lets the last row reach the bottom, e.g. 12 rows
  // with 5 visible scroll over 0..7.
  bar->setRange(0, std::max(0, rowCount_ - VisibleRows()));
  bar->setPageStep(VisibleRows());
}

void TStringGrid::MakeVisible(int row) {
  QScrollBar* bar = verticalScrollBar();
  // Scrolls by the least amount: a row above the view becomes the top row, a row below becomes the
  // bottom one (row 9 with 5 visible rows gives top row 5).
  if (row < bar->value())
    bar->setValue(row);
  else if (row >= bar->value() + VisibleRows())
    bar->setValue(row - VisibleRows() + 1);
}

imaging::Rect TStringGrid::CellRect(int col, int row) const {
  // Rows above the top row get negative tops; row 3 with top row 1 spans 130 to 194 at the default
  // height.
  const int top = (row - TopRow()) * RowPitch();
  const int left = col * (DefaultColWidth + GridLineWidth);
  return {left, top, left + DefaultColWidth, top + DefaultRowHeight};
}

void TStringGrid::InvalidateRow(int row) {
  const imaging::Rect r = CellRect(0, row);
  // Widened by the grid line so the right and bottom lines, which lie outside CellRect, are
  // repainted too.
  viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left + GridLineWidth, r.Bottom - r.Top + GridLineWidth));
}

imaging::Bitmap TStringGrid::Render() {
  // Drawn at the screen's device pixels, in logical coordinates.
  const double scale = devicePixelRatioF();
  const int w = ClientSize().width(), h = ClientSize().height();
  // Logical size times the device ratio gives the bitmap's pixel size; the canvas scale then lets
  // all drawing stay in logical coordinates.
  const int dw = qRound(w * scale), dh = qRound(h * scale);
  imaging::Bitmap out(dw, dh);
  imaging::Canvas& c = out.GetCanvas();
  c.SetScale(scale);
  c.brush.Color = kGridWindow;
  c.FillRect({0, 0, w, h});
  const int first = TopRow();
  for (int row = first; row < rowCount_; ++row) {
    const imaging::Rect r = CellRect(0, row);
    // Rows are laid out downward from the top row; the first one whose top lies below the client
    // area ends the loop.
    if (r.Top >= h) break;
    c.brush.Color = kGridLine;
    // The grid lines sit just right of and below the cell, one GridLineWidth thick.
    c.FillRect({r.Right, r.Top, r.Right + GridLineWidth, r.Bottom + GridLineWidth});
    c.FillRect({r.Left, r.Bottom, r.Right + GridLineWidth, r.Bottom + GridLineWidth});
    if (!OnDrawCell) continue;
    // Each cell is drawn on a scratch picture and only its own rectangle is
    // taken over, so a drawing never spills into the neighbouring cells.
    imaging::Bitmap scratch(dw, dh);
    scratch.GetCanvas().SetScale(scale);
    scratch.GetCanvas().brush.Color = kGridWindow;
    scratch.GetCanvas().FillRect(r);
    OnDrawCell(0, row, r, scratch.GetCanvas());
    // The cell's rectangle in device pixels, clipped to the bitmap; each scan line is copied at
    // three bytes per pixel, as the lines are addressed here.
    const int y0 = std::max(0, qRound(r.Top * scale)), y1 = std::min(dh, qRound(r.Bottom * scale));
    const int x0 = std::max(0, qRound(r.Left * scale)), x1 = std::min(dw, qRound(r.Right * scale));
    for (int y = y0; y < y1; ++y)
      std::copy(scratch.ScanLine(y) + 3 * x0, scratch.ScanLine(y) + 3 * x1, out.ScanLine(y) + 3 * x0);
  }
  return out;
}

void TStringGrid::paintEvent(QPaintEvent*) {
  imaging::Bitmap picture = Render();
  QImage image = picture.ToQImage();
  // The same ratio as Render's scale, so the device-pixel bitmap is drawn at the viewport's
  // logical size.
  image.setDevicePixelRatio(devicePixelRatioF());
  QPainter p(viewport());
  p.drawImage(0, 0, image);
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Integer division turns the y position into a row offset from the top row; a click below the
  // last row is ignored.
  const int row = TopRow() + int(e->position().y()) / RowPitch();
  if (row < 0 || row >= rowCount_) return;
  // A click on the selected row still raises OnClick, which SetRow alone would not.
  if (row != row_)
    SetRow(row);
  else if (OnClick)
    OnClick();
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up: SetRow(row_ - 1); break;
    case Qt::Key_Down: SetRow(row_ + 1); break;
    case Qt::Key_PageUp: SetRow(row_ - VisibleRows()); break;
    case Qt::Key_PageDown: SetRow(row_ + VisibleRows()); break;
    case Qt::Key_Home: SetRow(0); break;
    case Qt::Key_End: SetRow(rowCount_ - 1); break;
    // Other keys go to the base class, so keys not handled here keep their default behaviour.
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* e) {
  if (PopupMenu) PopupMenu->exec(e->globalPos());
}

void TStringGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The visible row count depends on the height, so the scroll range and page step follow every
  // resize.
  UpdateScrollBar();
}

// Render draws from TopRow, so any scroll repaints the whole viewport instead of moving pixels.
void TStringGrid::scrollContentsBy(int, int) { viewport()->update(); }

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setKeyboardTracking(true);
  lineEdit()->setText(QStringLiteral("0"));
  lastText_ = lineEdit()->text();
  // OnChange fires only when the text differs from the last one seen.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == lastText_) return;
    lastText_ = text;
    if (OnChange) OnChange();
  });
}

int TSpinEdit::Checked(int v) const {
  // Equal bounds, as the default 0 and 0, mean no range: any number passes unchanged.
  if (max_ == min_) return v;
  return std::clamp(v, min_, max_);
}

int TSpinEdit::Value() const {
  const QString t = lineEdit()->text().trimmed();
  bool ok = false;
  const int v = t.toInt(&ok);
  // Empty or non-numeric text, such as a lone minus sign, reads as MinValue.
  return ok ? v : min_;
}

void TSpinEdit::SetValue(int v) {
  // Setting the text it already holds would only move the cursor.
  const QString text = QString::number(Checked(v));
  if (text != lineEdit()->text()) lineEdit()->setText(text);
}

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps) {
  // Summed in 64 bits and clamped, so stepping up from INT_MAX stays at INT_MAX instead of
  // wrapping; SetValue then applies the range.
  const long long v = (long long)Value() + steps;
  SetValue(int(std::clamp<long long>(v, INT_MIN, INT_MAX)));
}

// Only ASCII digits and a sign in the first place pass; the empty text and a lone sign are
// accepted too and read as MinValue.
QValidator::State TSpinEdit::validate(QString& input, int&) const {
  for (int i = 0; i < input.size(); ++i) {
    const QChar c = input[i];
    if (c.isDigit() && c.unicode() < 128) continue;
    if ((c == u'-' || c == u'+') && i == 0) continue;
    return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

void TSpinEdit::focusOutEvent(QFocusEvent* e) {
  QAbstractSpinBox::focusOutEvent(e);
  const int v = Value();
  // The text is rewritten only when out of range, so an in-range typed number keeps its form and
  // raises no OnChange.
  if (Checked(v) != v) SetValue(v);
}

// ---- TImage ----

TImage::TImage(int width, int height, QWidget* parent) : QWidget(parent), Picture(width, height) {
  setFixedSize(width, height);
  MatchDeviceScale();
}

bool TImage::MatchDeviceScale() {
  const double scale = devicePixelRatioF();
  const int w = qRound(width() * scale), h = qRound(height() * scale);
  // Nothing changes while size and scale match, so the picture survives ordinary repaints.
  if (Picture.Width() == w && Picture.Height() == h && Canvas().Scale() == scale) return false;
  // The new picture is white and the old drawing is lost, which is why paintEvent then asks the
  // owner through OnRescale.
  Picture = imaging::Bitmap(w, h);
  Canvas().SetScale(scale);
  Canvas().brush.Color = imaging::RGB(255, 255, 255);
  Canvas().FillRect({0, 0, width(), height()});
  return true;
}

void TImage::paintEvent(QPaintEvent*) {
  // The scale is checked on each paint, and OnRescale redraws into a fresh picture before it is
  // converted below.
  if (MatchDeviceScale() && OnRescale) OnRescale();
  QImage image = Picture.ToQImage();
  image.setDevicePixelRatio(Canvas().Scale());
  QPainter p(this);
  p.drawImage(0, 0, image);
}

void TImage::contextMenuEvent(QContextMenuEvent* e) {
  if (PopupMenu) PopupMenu->exec(e->globalPos());
}

}  // namespace designer
