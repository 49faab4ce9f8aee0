/*
 * Builds and runs the hand designer's main window: a grid of hand-set thumbnails, an upper picture
 * with the selected set's three hands, an edit view of one hand, sliders for the selected point,
 * and spin edits for the point number and the centre size. HandSets is the one model; the grid's
 * Row selects a set, the checked radio button a hand in it, and SpinEditPoint a 1-based point of
 * that hand. Control changes flow into TrackBarVChange, which writes sliders, centre and symmetry
 * back into the set and redraws; StringGridHandClick goes the other way, loading a set into the
 * controls under SuppressNextChange so loading does not write back. Sets are read from the hands
 * file at start and written by File/Save, with cut, copy and paste for whole sets and single
 * hands.
 */
#include "handdesigner/form_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "handdesigner/plotting.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "platform/system.h"

namespace designer {

namespace {

constexpr imaging::Colour kFrameRed = imaging::RGB(255, 0, 0);

engine::HandSet DefaultSet() {
  engine::HandSet set;
  // Each hand starts as the one point {0, 1}, the same value PM2XClick leaves after cutting a
  // hand.
  set.Hour = set.Minute = set.Second = {{0, 1}};
  set.CenterSize = 0;
  set.Symmetrical = true;
  return set;
}

QFont DesignerFont() {
  // The window's 12-pixel P-Gothic face, mapped to the installed Japanese font.
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  return font;
}

// A label at (left, top) showing its text from there, as wide as the text
// unless a width is given, as high as one line.
void PlaceLabel(QLabel* label, int left, int top, int width = 0) {
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const QSize hint = label->sizeHint();
  label->setGeometry(left, top, width > 0 ? width : hint.width(), hint.height());
}

// The hourglass for the life of a command.
struct WaitCursor {
  // The destructor restores the cursor also when the command throws, as it may in SaveHandsFile.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The controls exist before FormCreate, which fills them and loads the hands file.
TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  CreateComponents();
  FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateComponents() {
  setWindowTitle(QStringLiteral("Spirrel"));
  setFont(DesignerFont());

  MainMenu1 = menuBar();
  MenuF = MainMenu1->addMenu(QStringLiteral("File(&F)"));
  MenuFS = MenuF->addAction(QStringLiteral("Save(&S)"));
  N1 = MenuF->addSeparator();
  MenuFX = MenuF->addAction(QStringLiteral("Exit(&X)"));

  Panel1 = new QWidget(this);
  // The panel is fixed; the window adds the menu bar's height to it further down.
  Panel1->setFixedSize(585, 481);
  setCentralWidget(Panel1);

  PopupMenu1 = new QMenu(this);
  PM1X = PopupMenu1->addAction(QStringLiteral("Cut(&X)"));
  PM1C = PopupMenu1->addAction(QStringLiteral("Copy(&C)"));
  PM1V = PopupMenu1->addAction(QStringLiteral("Paste(&V)"));
  PopupMenu2 = new QMenu(this);
  PM2X = PopupMenu2->addAction(QStringLiteral("Cut(&X)"));
  PM2C = PopupMenu2->addAction(QStringLiteral("Copy(&C)"));
  PM2V = PopupMenu2->addAction(QStringLiteral("Paste(&V)"));

  StringGridHand = new TStringGrid(Panel1);
  StringGridHand->setGeometry(12, 16, 153, 377);
  StringGridHand->PopupMenu = PopupMenu1;

  Image1 = new TImage(256, 128, Panel1);
  Image1->move(208, 24);
  Image2 = new TImage(256, 128, Panel1);
  Image2->move(208, 168);
  Image2->PopupMenu = PopupMenu2;
  // A picture made anew for another pixel ratio is white; RedrawViews draws the selected set again
  // or clears both pictures.
  for (TImage* image : {Image1, Image2}) image->OnRescale = [this] { RedrawViews(); };

  TrackBarH = new QSlider(Qt::Horizontal, Panel1);
  TrackBarH->setGeometry(200, 304, 273, 25);
  TrackBarH->setRange(0, 255);
  TrackBarH->setPageStep(10);
  TrackBarH->setTickPosition(QSlider::NoTicks);

  TrackBarV = new QSlider(Qt::Vertical, Panel1);
  TrackBarV->setGeometry(472, 160, 25, 145);
  TrackBarV->setRange(0, 127);
  TrackBarV->setInvertedAppearance(true);  // 0 at the top, like the picture's y
  TrackBarV->setInvertedControls(true);
  TrackBarV->setPageStep(10);
  TrackBarV->setTickPosition(QSlider::NoTicks);

  SpeedButtonCTR = new QToolButton(Panel1);
  SpeedButtonCTR->setGeometry(504, 224, 23, 22);
  SpeedButtonCTR->setText(QStringLiteral("0"));
  QFont bold = DesignerFont();
  bold.setBold(true);
  SpeedButtonCTR->setFont(bold);
  SpeedButtonCTR->setAutoRaise(false);  // a raised button, not a flat one

  GroupBox1 = new QGroupBox(QStringLiteral("Hands"), Panel1);
  GroupBox1->setGeometry(472, 24, 81, 129);
  RB_M = new QRadioButton(QStringLiteral("Minute"), GroupBox1);
  RB_M->setGeometry(10, 26, 66, 20);
  RB_M->setChecked(true);
  RB_H = new QRadioButton(QStringLiteral("Hour"), GroupBox1);
  RB_H->setGeometry(10, 60, 66, 20);
  RB_S = new QRadioButton(QStringLiteral("Second"), GroupBox1);
  RB_S->setGeometry(10, 94, 66, 20);

  // Labels show their text from their top-left corner, as wide as the text
  // (the point label as wide as the room up to the check box).
  LabelPoint = new QLabel(QStringLiteral("Radian 0.000 ; Length 0.000%"), Panel1);
  PlaceLabel(LabelPoint, 208, 336, 400 - 208);
  CB_Sym = new QCheckBox(QStringLiteral("Symmetrical"), Panel1);
  CB_Sym->setGeometry(400, 336, 100, CB_Sym->sizeHint().height());
  CB_Sym->setChecked(true);
  Label1 = new QLabel(QStringLiteral("Point number"), Panel1);
  PlaceLabel(Label1, 208, 360);
  SpinEditPoint = new TSpinEdit(Panel1);
  SpinEditPoint->setGeometry(288, 360, 57, 26);
  SpinEditPoint->SetMinValue(0);
  SpinEditPoint->SetMaxValue(1);
  SpinEditPoint->SetValue(0);
  Label2 = new QLabel(QStringLiteral("Center"), Panel1);
  PlaceLabel(Label2, 368, 360);
  SpinEditCenter = new TSpinEdit(Panel1);
  SpinEditCenter->setGeometry(416, 360, 49, 26);
  SpinEditCenter->SetMinValue(0);
  SpinEditCenter->SetMaxValue(100);
  SpinEditCenter->SetValue(0);

  ButtonNewP = new QPushButton(QStringLiteral("Insert new point"), Panel1);
  ButtonNewP->setGeometry(208, 408, 137, 25);
  ButtonDelP = new QPushButton(QStringLiteral("Delete point"), Panel1);
  ButtonDelP->setGeometry(208, 440, 137, 25);
  ButtonNewH = new QPushButton(QStringLiteral("Insert new hands"), Panel1);
  ButtonNewH->setGeometry(16, 408, 137, 25);
  ButtonDelH = new QPushButton(QStringLiteral("Delete hands"), Panel1);
  ButtonDelH->setGeometry(16, 440, 137, 25);

  // Right-aligned labels: their texts are set at start (PlaceVersionLabels).
  LabelVer1 = new QLabel(Panel1);
  LabelVer1->setAlignment(Qt::AlignRight | Qt::AlignTop);
  LabelVer2 = new QLabel(Panel1);
  LabelVer2->setAlignment(Qt::AlignRight | Qt::AlignTop);
  const QString purple = QStringLiteral("color: #800080;");
  LabelVer1->setStyleSheet(purple);
  LabelVer2->setStyleSheet(purple);

  // The panel plus the menu bar, so the 481-pixel panel is not squeezed.
  setFixedSize(585, 481 + MainMenu1->sizeHint().height());

  // Events.
  StringGridHand->OnClick = [this] { StringGridHandClick(); };
  StringGridHand->OnDrawCell = [this](int col, int row, const imaging::Rect& rect, imaging::Canvas& canvas) {
    StringGridHandDrawCell(col, row, rect, canvas);
  };
  // Both sliders, the symmetry box and the centre edit all lead to TrackBarVChange, which stores
  // every one of them; only the point number has its own handler.
  connect(TrackBarH, &QSlider::valueChanged, this, [this] { TrackBarVChange(); });
  connect(TrackBarV, &QSlider::valueChanged, this, [this] { TrackBarVChange(); });
  connect(CB_Sym, &QCheckBox::toggled, this, [this] { TrackBarVChange(); });
  SpinEditCenter->OnChange = [this] { TrackBarVChange(); };
  SpinEditPoint->OnChange = [this] { SpinEditPointChange(); };
  connect(SpeedButtonCTR, &QToolButton::clicked, this, [this] { SpeedButtonCTRClick(); });
  connect(RB_M, &QRadioButton::clicked, this, [this] { RB_MClick(); });
  connect(RB_H, &QRadioButton::clicked, this, [this] { RB_HClick(); });
  connect(RB_S, &QRadioButton::clicked, this, [this] { RB_SClick(); });
  connect(ButtonNewP, &QPushButton::clicked, this, [this] { ButtonNewPClick(); });
  connect(ButtonDelP, &QPushButton::clicked, this, [this] { ButtonDelPClick(); });
  connect(ButtonNewH, &QPushButton::clicked, this, [this] { ButtonNewHClick(); });
  connect(ButtonDelH, &QPushButton::clicked, this, [this] { ButtonDelHClick(); });
  connect(MenuFS, &QAction::triggered, this, [this] { MenuFSClick(); });
  connect(MenuFX, &QAction::triggered, this, [this] { MenuFXClick(); });
  connect(PM1X, &QAction::triggered, this, [this] { PM1XClick(); });
  connect(PM1C, &QAction::triggered, this, [this] { PM1CClick(); });
  connect(PM1V, &QAction::triggered, this, [this] { PM1VClick(); });
  connect(PM2X, &QAction::triggered, this, [this] { PM2XClick(); });
  connect(PM2C, &QAction::triggered, this, [this] { PM2CClick(); });
  connect(PM2V, &QAction::triggered, this, [this] { PM2VClick(); });

  // Centred on the screen.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

// ---- start-up and selection ----

void TFormMain::FormCreate() {
  LabelVer1->setText(QStringLiteral("Hand designer"));
  LabelVer2->setText(QStringLiteral("version 0.20"));
  PlaceVersionLabels();
  // The grid ends as far above the set buttons as it starts below the panel top: 408 - 2 × 16 =
  // 376 pixels high.
  StringGridHand->setGeometry(StringGridHand->x(), StringGridHand->y(), 153,
                              ButtonNewH->y() - 2 * StringGridHand->y());
  std::string program = platform::ProgramFileName();
  const size_t slash = program.find_last_of('/');
  // A program path without a slash falls back to the current folder.
  ProgramFolder = platform::IncludeTrailingSeparator(slash == std::string::npos ? "." : program.substr(0, slash));
  const platform::HandsFileLocation hands = platform::LocateHandsFile();
  HandsReadFile = hands.ReadFrom;
  HandsWriteFolder = hands.WriteFolder;
  // An empty location means no hands file was found; the grid keeps its single empty row.
  if (!HandsReadFile.empty()) LoadHandsFile();
  // ClearViews below paints with BackColor, so the colours are set first.
  LineColor = imaging::RGB(0, 0, 0);
  BackColor = imaging::RGB(255, 255, 255);
  ClearViews();
  // With no sets the editing controls are off; ButtonNewH stays enabled so one can be added.
  if (HandSets.empty()) EnableEditing(false);
  StringGridHandClick();
}

void TFormMain::PlaceVersionLabels() {
  // The version line starts at (455, 456); the about line above it, from
  // about (442, 440), ends at the same right edge.
  const QSize ver = LabelVer2->sizeHint();
  LabelVer2->setGeometry(455, 456, ver.width(), ver.height());
  const int right = LabelVer2->x() + LabelVer2->width();
  const QSize about = LabelVer1->sizeHint();
  LabelVer1->setGeometry(right - about.width(), 440, about.width(), about.height());
}

engine::HandSet* TFormMain::CurrentSet() {
  const int row = StringGridHand->Row();
  // The grid always has at least one row, so with no sets row 0 gives null; every caller checks
  // for that.
  if (row < 0 || size_t(row) >= HandSets.size()) return nullptr;
  return &HandSets[size_t(row)];
}

engine::HandPolygon* TFormMain::CurrentHand() {
  engine::HandSet* set = CurrentSet();
  if (!set) return nullptr;
  // A state with no button checked falls through to the second hand.
  if (RB_H->isChecked()) return &set->Hour;
  if (RB_M->isChecked()) return &set->Minute;
  return &set->Second;
}

void TFormMain::StringGridHandClick() {
  engine::HandSet* set = CurrentSet();
  if (!set) return;
  // Setting the centre edit and the check box fires their change signals into TrackBarVChange; the
  // flag makes it skip once, so the previous set's sliders are not stored into the newly selected
  // set. It is set before each control because each change consumes it, and cleared after because
  // an unchanged control fires nothing.
  SuppressNextChange = true;
  SpinEditCenter->SetValue(engine::RoundHalfEven((long double)set->CenterSize * 100.0L));
  SuppressNextChange = true;
  CB_Sym->setChecked(set->Symmetrical);
  SuppressNextChange = false;
  // Runs the checked hand's handler, which loads its point count and current point into the spin
  // edit and sliders and ends in a redraw.
  if (RB_M->isChecked())
    RB_MClick();
  else if (RB_H->isChecked())
    RB_HClick();
  else if (RB_S->isChecked())
    RB_SClick();
  // The selected row's cell carries the red frame.
  DrawSetThumbnail(StringGridHand->Row());
}

void TFormMain::ChooseHand(engine::HandPolygon& polygon) {
  // The hand's point count becomes the top of the point number's range.
  SpinEditPoint->SetMaxValue(int(polygon.size()));
  ShowPointNumberAfterHandChange();
}

void TFormMain::FitPointNumber(int points) {
  SpinEditPoint->SetMaxValue(points);
  // Lowering the value reaches SpinEditPointChange through OnChange; otherwise the handler is
  // called directly to show the point now at that number.
  if (SpinEditPoint->Value() > SpinEditPoint->MaxValue())
    SpinEditPoint->SetValue(SpinEditPoint->MaxValue());
  else
    SpinEditPointChange();
}

void TFormMain::ShowPointNumberAfterHandChange() {
  const int n = SpinEditPoint->Value();
  // Point 0 (the spin edit's start value) selects the first point; a number past the hand's end
  // selects its last, e.g. point 5 on a 3-point hand shows point 3.
  if (n == 0)
    SpinEditPoint->SetValue(1);
  else if (n > SpinEditPoint->MaxValue())
    SpinEditPoint->SetValue(SpinEditPoint->MaxValue());
  else
    SpinEditPointChange();
}

void TFormMain::RB_HClick() {
  if (engine::HandSet* set = CurrentSet()) ChooseHand(set->Hour);
}

void TFormMain::RB_MClick() {
  if (engine::HandSet* set = CurrentSet()) ChooseHand(set->Minute);
}

void TFormMain::RB_SClick() {
  if (engine::HandSet* set = CurrentSet()) ChooseHand(set->Second);
}

void TFormMain::SpinEditPointChange() {
  // Formed in 64 bits: a typed number may be the smallest integer.
  const long long k = (long long)SpinEditPoint->Value() - 1;
  const engine::HandPolygon* hand = CurrentHand();
  int x = 0, y = 0;
  // A number outside the hand puts the sliders at 0, 0; TrackBarVChange then stores no point.
  if (hand && k >= 0 && static_cast<unsigned long long>(k) < hand->size()) {
    const imaging::Point p = SlidersFromPoint((*hand)[size_t(k)]);
    x = p.X;
    y = p.Y;
  }
  // setValue with an unchanged value emits no valueChanged, so the label and views are refreshed
  // directly.
  if (x == TrackBarH->value() && y == TrackBarV->value()) {
    TrackBarVChange();
  } else {
    // Each setValue that moves its slider emits valueChanged: when both move, the first call
    // stores the new x with the old y and the second overwrites that point with both new values.
    TrackBarH->setValue(x);
    TrackBarV->setValue(y);
  }
}

void TFormMain::TrackBarVChange() {
  // A one-shot skip, set by StringGridHandClick while it loads a set into the controls.
  if (SuppressNextChange) {
    SuppressNextChange = false;
    return;
  }
  const int n = SpinEditPoint->Value();
  // Point 0 or a negative typed number edits nothing and leaves the label as it was.
  if (n < 1) return;
  engine::HandSet* set = CurrentSet();
  if (!set) return;
  const engine::HandPoint point = PointFromSliders(TrackBarH->value(), TrackBarV->value());
  engine::HandPolygon* hand = CurrentHand();
  // A typed number beyond the hand's end stores no point, but centre and symmetry are still stored
  // below.
  if (size_t(n - 1) < hand->size()) (*hand)[size_t(n - 1)] = point;
  // The edit shows hundredths: 25 stores 0.25.
  set->CenterSize = double((long double)SpinEditCenter->Value() / 100.0L);
  set->Symmetrical = CB_Sym->isChecked();
  char label[96];
  // For example angle 1.5708 and length 0.5 give Radian1.5708; Length 50.00%.
  std::snprintf(label, sizeof label, "Radian%.4f; Length %.2f%%", point.Angle, point.Length * 100.0);
  LabelPoint->setText(QString::fromUtf8(label));
  // Redraws both pictures and the set's grid cell.
  RefreshViews(StringGridHand->Row());
}

// The edit view's centre row; when the slider moves, valueChanged stores the point.
void TFormMain::SpeedButtonCTRClick() { TrackBarV->setValue(EditCenterY); }

// ---- point commands ----

void TFormMain::ButtonNewPClick() {
  engine::HandPolygon* hand = CurrentHand();
  if (!hand) return;
  // The new point goes before index number, i.e. after point number: 0 puts it first, and on a
  // 3-point hand number 2 inserts it as point 3.
  const int number = SpinEditPoint->Value();
  if (number < 0 || size_t(number) > hand->size()) return;
  hand->insert(hand->begin() + number, engine::HandPoint{0, 0});
  // The range is raised first so number + 1 is not clamped; the value change then loads the new
  // point into the sliders.
  SpinEditPoint->SetMaxValue(int(hand->size()));
  SpinEditPoint->SetValue(number + 1);
}

void TFormMain::ButtonDelPClick() {
  engine::HandPolygon* hand = CurrentHand();
  if (!hand) return;
  const int number = SpinEditPoint->Value();
  // The first point always stays; 0 or a negative number removes nothing.
  if (number <= 1) {
    platform::MessageDlg("Point not removable.", platform::MsgType::Information, platform::mbOK, this);
    return;
  }
  if (hand->empty()) return;
  // A typed number beyond the last point removes the last point.
  const size_t k = std::min(size_t(number - 1), hand->size() - 1);
  hand->erase(hand->begin() + long(k));
  // The range shrinks to the new count, and a number past the end moves back to the last point.
  FitPointNumber(int(hand->size()));
}

// ---- set commands and clipboards ----

void TFormMain::ButtonNewHClick() {
  const int r = StringGridHand->Row();
  // The new set is inserted at the selected row, so it takes that row and the old set moves down;
  // with no sets row 0 gives the front.
  const size_t at = std::min(size_t(std::max(r, 0)), HandSets.size());
  HandSets.insert(HandSets.begin() + long(at), DefaultSet());
  StringGridHand->SetRowCount(int(HandSets.size()));
  EnableEditing(true);
  // The row number is unchanged, so OnClick did not fire; the new set is loaded into the controls
  // here.
  StringGridHandClick();
}

void TFormMain::ButtonDelHClick() {
  const int r = StringGridHand->Row();
  if (r < 0 || size_t(r) >= HandSets.size()) return;
  HandSets.erase(HandSets.begin() + r);
  // SetRowCount already pulls a row past the end back to the last one without OnClick; SetRow
  // raises OnClick only for a change of row, so the explicit StringGridHandClick below loads
  // whichever set now holds the row.
  StringGridHand->SetRowCount(int(HandSets.size()));
  if (HandSets.empty()) EnableEditing(false);
  if (size_t(r) < HandSets.size())
    StringGridHand->SetRow(r);
  else if (r > 0)
    StringGridHand->SetRow(r - 1);
  // Rows below the deleted set shifted up, so every cell is repainted, not just the selected one.
  StringGridHand->viewport()->update();
  StringGridHandClick();
}

void TFormMain::PM1CClick() {
  const engine::HandSet* set = CurrentSet();
  if (!set) return;
  // A copy: later edits of the set leave the clipboard as it was.
  SetClipboard = *set;
}

void TFormMain::PM1XClick() {
  if (!CurrentSet()) return;
  PM1CClick();
  ButtonDelHClick();
}

void TFormMain::PM1VClick() {
  // Paste inserts a fresh default set at the selected row and then fills it; an empty hand in the
  // clipboard leaves that hand's one-point default.
  ButtonNewHClick();
  engine::HandSet* set = CurrentSet();
  if (!set) return;
  if (!SetClipboard.Hour.empty()) set->Hour = SetClipboard.Hour;
  if (!SetClipboard.Minute.empty()) set->Minute = SetClipboard.Minute;
  if (!SetClipboard.Second.empty()) set->Second = SetClipboard.Second;
  set->CenterSize = SetClipboard.CenterSize;
  set->Symmetrical = SetClipboard.Symmetrical;
  // Loads the pasted values into the controls and redraws.
  StringGridHandClick();
}

void TFormMain::PM2CClick() {
  const engine::HandPolygon* hand = CurrentHand();
  if (!hand) return;
  HandClipboard = *hand;
}

void TFormMain::PM2XClick() {
  engine::HandPolygon* hand = CurrentHand();
  if (!hand) return;
  PM2CClick();
  *hand = {{0, 1}};
  // The cut hand is left as the one-point default rather than empty, so point 1 still exists and
  // the range becomes 1..1.
  FitPointNumber(1);
}

void TFormMain::PM2VClick() {
  engine::HandPolygon* hand = CurrentHand();
  if (!hand) return;
  // With nothing copied yet the hand stays as it is.
  if (!HandClipboard.empty()) *hand = HandClipboard;
  FitPointNumber(int(hand->size()));
}

// ---- file ----

void TFormMain::LoadHandsFile() {
  // A file that is there but cannot be read would otherwise look like a file
  // without sets.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(HandsFileName(), ec) || !std::ifstream(HandsFileName(), std::ios::binary)) {
    FileIdentity id;
    // The unreadable file's identity is kept so SaveHandsFile can refuse to overwrite that same
    // file.
    if (IdentifyFile(HandsFileName(), id)) UnreadHandsFile = id;
    platform::MessageBoxWithCaption("Cannot read the hands file " + HandsFileName() + ".", "Spirrel",
                                    platform::MsgType::Error, platform::mbOK, this);
    return;
  }
  HandSets = ReadHandsFile(HandsFileName());
  // With no sets read the grid keeps one empty row, and FormCreate then turns editing off.
  StringGridHand->SetRowCount(int(HandSets.size()));
  if (HandSets.empty()) return;
  EnableEditing(true);
  StringGridHand->SetRow(0);
  StringGridHandClick();
}

void TFormMain::SaveHandsFile() {
  // The refusal holds only while the file found unreadable at start is still the same file; once
  // it is moved or replaced, saving goes ahead.
  FileIdentity now;
  if (UnreadHandsFile && IdentifyFile(HandsFileName(), now) && now == *UnreadHandsFile)
    throw std::runtime_error("Nothing was saved: the hands file " + HandsFileName() +
                             " could not be read at start, and saving would replace it. Move it away (or make it "
                             "readable and start Spirrel again), then save");
  WaitCursor wait;
  // The user's data folder of an installed designer may not exist yet; a
  // folder that cannot be made fails the write below.
  std::error_code ec;
  // A failure to create the folders lands in ec and is not reported here; the program's own folder
  // is never created.
  if (HandsWriteFolder != ProgramFolder) std::filesystem::create_directories(HandsWriteFolder, ec);
  WriteHandsFile(SavedHandsFileName(), BackupFileName(), HandSets);
  HandsReadFile = SavedHandsFileName();
}

void TFormMain::MenuFSClick() {
  try {
    SaveHandsFile();
  } catch (const std::exception& e) {
    // Any error of the save, the refusal above included, is shown in a message box instead of
    // leaving the handler.
    platform::MessageBoxWithCaption(platform::WithPeriod(e.what()), "Spirrel", platform::MsgType::Error, platform::mbOK, this);
  }
}

void TFormMain::MenuFXClick() { close(); }

// ---- views ----

void TFormMain::PlotHourHand(imaging::Canvas& canvas, int cx, int cy, int rx, int ry, int set) {
  // The index is not checked here; callers pass a row inside HandSets.
  const engine::HandSet& s = HandSets[size_t(set)];
  PlotHand(canvas, s.Hour, s.Symmetrical, cx, cy, rx, ry, kHandFill, LineColor);
}

void TFormMain::PlotMinuteHand(imaging::Canvas& canvas, int cx, int cy, int rx, int ry, int set) {
  const engine::HandSet& s = HandSets[size_t(set)];
  PlotHand(canvas, s.Minute, s.Symmetrical, cx, cy, rx, ry, kHandFill, LineColor);
}

void TFormMain::PlotSecondHand(imaging::Canvas& canvas, int cx, int cy, int rx, int ry, int set) {
  const engine::HandSet& s = HandSets[size_t(set)];
  // The second hand is filled with its own colour, kSecondFill.
  PlotHand(canvas, s.Second, s.Symmetrical, cx, cy, rx, ry, kSecondFill, LineColor);
}

void TFormMain::PlotCenterDisc(imaging::Canvas& canvas, int cx, int cy, int rx, int ry, int set) {
  PlotDisc(canvas, HandSets[size_t(set)].CenterSize, cx, cy, rx, ry, LineColor);
}

void TFormMain::DrawEditView() {
  imaging::Canvas& c = Image2->Canvas();
  c.brush.Color = BackColor;
  // The view is cleared and shown first, so with no set it stays blank.
  c.FillRect({0, 0, Image2->Picture.Width(), Image2->Picture.Height()});
  Image2->update();
  engine::HandSet* set = CurrentSet();
  if (!set) return;
  const int row = StringGridHand->Row();
  // After the change handler has stored these two values they already agree
  // with the controls; a number being typed (also one beyond the range) is
  // left as it stands.
  CB_Sym->setChecked(set->Symmetrical);
  const int center = engine::RoundHalfEven((long double)set->CenterSize * 100.0L);
  if (SpinEditCenter->Value() != center) SpinEditCenter->SetValue(center);
  // The control changes above may have redrawn the view already; draw the
  // set as it stands now.
  set = CurrentSet();
  if (!set) return;
  c.brush.Color = BackColor;
  c.FillRect({0, 0, Image2->Picture.Width(), Image2->Picture.Height()});
  // Only the hand chosen by the radio buttons is drawn here, with the centre disc over it.
  if (RB_H->isChecked())
    PlotHourHand(c, EditCenterX, EditCenterY, EditRadius, EditRadius, row);
  else if (RB_M->isChecked())
    PlotMinuteHand(c, EditCenterX, EditCenterY, EditRadius, EditRadius, row);
  else
    PlotSecondHand(c, EditCenterX, EditCenterY, EditRadius, EditRadius, row);
  PlotCenterDisc(c, EditCenterX, EditCenterY, EditRadius, EditRadius, row);
  Image2->update();
}

void TFormMain::RefreshViews(int set) {
  // An out-of-range set, such as the grid's empty row, draws nothing.
  if (set < 0 || size_t(set) >= HandSets.size()) return;
  imaging::Canvas& c = Image1->Canvas();
  c.brush.Color = BackColor;
  c.FillRect({0, 0, Image1->Picture.Width(), Image1->Picture.Height()});
  // The set's minute, hour and second hands, each with its centre disc, at heights 32, 64 and 96
  // on the same centre x.
  PlotMinuteHand(c, EditCenterX, 32, EditRadius, EditRadius, set);
  PlotCenterDisc(c, EditCenterX, 32, EditRadius, EditRadius, set);
  PlotHourHand(c, EditCenterX, 64, EditRadius, EditRadius, set);
  PlotCenterDisc(c, EditCenterX, 64, EditRadius, EditRadius, set);
  PlotSecondHand(c, EditCenterX, 96, EditRadius, EditRadius, set);
  PlotCenterDisc(c, EditCenterX, 96, EditRadius, EditRadius, set);
  Image1->update();
  DrawEditView();
  // Only schedules the grid cell's repaint; the grid's Render draws it through
  // StringGridHandDrawCell.
  DrawSetThumbnail(set);
}

void TFormMain::DrawSetThumbnail(imaging::Canvas& canvas, const imaging::Rect& rect, int row) {
  const int width = StringGridHand->DefaultColWidth;
  // With the default 128-pixel column: 0.3 × 128 = 38.4 gives centre x 38, and 0.65 × 128 = 83.2
  // gives radius 83.
  const int cx = engine::RoundHalfEven((long double)width * 0.3L);
  const int r = engine::RoundHalfEven((long double)width * 0.65L);
  canvas.brush.Color = BackColor;
  canvas.FillRect(rect);
  // The three hands stand 16 pixels apart from the cell's top, as in the upper picture.
  PlotMinuteHand(canvas, cx, rect.Top + 16, r, r, row);
  PlotCenterDisc(canvas, cx, rect.Top + 16, r, r, row);
  PlotHourHand(canvas, cx, rect.Top + 32, r, r, row);
  PlotCenterDisc(canvas, cx, rect.Top + 32, r, r, row);
  PlotSecondHand(canvas, cx, rect.Top + 48, r, r, row);
  PlotCenterDisc(canvas, cx, rect.Top + 48, r, r, row);
  // The frame marks the selected row; SetRow invalidates both the old and the new row, so the
  // frame moves with the selection.
  if (row == StringGridHand->Row()) {
    canvas.pen.Color = kFrameRed;
    canvas.pen.Width = 1;
    canvas.FrameOutline(rect);
  }
}

void TFormMain::DrawSetThumbnail(int row) { StringGridHand->InvalidateRow(row); }

void TFormMain::StringGridHandDrawCell(int col, int row, const imaging::Rect& rect, imaging::Canvas& canvas) {
  // The grid's single row while there are no sets is left blank.
  if (row >= 0 && size_t(row) < HandSets.size()) DrawSetThumbnail(canvas, rect, row);
}

void TFormMain::EnableEditing(bool on) {
  // ButtonNewH and the grid stay enabled, so a set can always be added or selected.
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, ButtonNewP, ButtonDelP, SpinEditPoint, SpinEditCenter,
                                                     CB_Sym, SpeedButtonCTR, TrackBarV, TrackBarH, ButtonDelH})
    w->setEnabled(on);
  if (!on) ClearViews();
}

void TFormMain::RedrawViews() {
  // Called after a picture was made anew for another pixel ratio.
  if (CurrentSet())
    RefreshViews(StringGridHand->Row());
  else
    ClearViews();
}

void TFormMain::ClearViews() {
  for (TImage* image : {Image1, Image2}) {
    image->Canvas().brush.Color = BackColor;
    image->Canvas().FillRect({0, 0, image->Picture.Width(), image->Picture.Height()});
    image->update();
  }
}

}  // namespace designer
