// The resize and rotate dialogs, driven through their components.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "fake_host.h"
#include "imaging/bitmap_ops.h"
#include "maker/dialogs/form_pic_size.h"
#include "maker/dialogs/form_rotate.h"
#include "platform/message_box.h"
#include "tests/key_typing.h"
#include "tests/message_recorder.h"

using dialogtest::FakeHost;
using maker::TFormPicSize;
using maker::TFormRotate;

namespace {

// Builds a picture whose three channels vary with x, y and x*y, so different filters and sizes
// give different pixels; each product wraps in uint8_t, e.g. x = 7 gives 259 and so red 3.
imaging::Bitmap Pattern(int w, int h) {
  imaging::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixelColour(x, y, imaging::RGB(uint8_t(x * 37), uint8_t(y * 59), uint8_t(x * y)));
  return b;
}

// Pictures match only when their sizes agree and each scan line's first Width * 3 bytes are equal,
// three bytes per pixel, e.g. 21 bytes for a 7-pixel row; bytes past a row's last pixel are not
// compared.
bool SamePixels(const imaging::Bitmap& a, const imaging::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

// Sends the FocusOut event straight to the widget and synchronously, so the box's exit handler
// runs without a real focus change or an active window.
void LoseFocus(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

// Each test gets a fresh FakeHost, and every message box shown while it runs lands in messages_;
// recording_ is declared after messages_ so that it is built with a vector that already exists.
class PicSizeTest : public ::testing::Test {
 protected:
  // Opens the dialog as the main window's resize command does.
  void Open(TFormPicSize& f) {
    // The boxes start from the host's current work picture, so each call resets them; tests that
    // open the same dialog again depend on this.
    f.SpinEditNewW->SetValue(host_.work.Width());
    f.SpinEditNewH->SetValue(host_.work.Height());
    f.show();
  }

  FakeHost host_;
  std::vector<platform::MessageRecord> messages_;
  testsupport::RecordMessages recording_{messages_};
};

// One round of typing a number into one box and leaving it, with the picture's size and the value
// the other box must then hold.
struct AspectCase {
  int w, h;        // work picture
  bool widthBox;   // which box is typed in and left
  int typed;
  int expected;    // the other box afterwards
};

TEST_F(PicSizeTest, LeavingABoxKeepsTheAspectRatioRoundingHalvesAwayFromZero) {
  // Worked cases: 400 x 300 with height 301 gives width 301 * 400 / 300 = 401.33, so 401; 3 x 2
  // with height 1 gives 1.5, which becomes 2, away from zero.
  const AspectCase cases[] = {
      {400, 300, true, 200, 150},  {400, 300, false, 301, 401},  // 401.33
      {3, 2, true, 1, 1},          {3, 2, false, 1, 2},          // 0.667 and 1.5 (not 2 by halves-to-even)
      {2, 5, true, 1, 3},          {5, 2, false, 1, 3},          // 2.5 gives 3
      {100, 1, true, 10000, 100},  {1, 100, false, 10000, 100},
  };
  for (const AspectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.widthBox ? " width " : " height ") << c.typed);
    host_.work = imaging::Bitmap(c.w, c.h);
    // A new dialog for each case, so no value from the previous case is left in the boxes.
    TFormPicSize f(host_);
    Open(f);
    auto* typedBox = c.widthBox ? f.SpinEditNewW : f.SpinEditNewH;
    auto* otherBox = c.widthBox ? f.SpinEditNewH : f.SpinEditNewW;
    // Setting the line edit's text directly skips the box's own typing checks, so the exit handler
    // reads exactly this text.
    typedBox->Edit()->setText(QString::number(c.typed));
    LoseFocus(typedBox);  // the box's exit handler, as the focus leaves it
    EXPECT_EQ(otherBox->Value(), c.expected);
    EXPECT_EQ(typedBox->Value(), c.typed);
  }
}

TEST_F(PicSizeTest, ATypedNumberPastTheRangeBecomesItsEndInTheBox) {
  struct Case {
    const char* typed;
    int width, height;  // the boxes after leaving the width box
  } cases[] = {{"12000", 10000, 200}, {"99999999999", 10000, 200}, {"10000", 10000, 200}, {"9999", 9999, 200}};
  for (const auto& c : cases) {
    host_.work = imaging::Bitmap(1000, 20);
    TFormPicSize f(host_);
    Open(f);
    // Cleared first, so the typed digits replace the shown 1000 instead of joining it.
    f.SpinEditNewW->Edit()->clear();
    testsupport::TypeNumber(f.SpinEditNewW, QString::fromLatin1(c.typed));
    EXPECT_EQ(f.SpinEditNewW->Edit()->text().toStdString(), std::to_string(c.width)) << c.typed;
    LoseFocus(f.SpinEditNewW);
    EXPECT_EQ(f.SpinEditNewW->Value(), c.width) << c.typed;
    EXPECT_EQ(f.SpinEditNewH->Value(), c.height) << c.typed;
  }
}

// Empty text is read as 0 and the height follows as 0 * 300 / 400 = 0.
TEST_F(PicSizeTest, UnreadableTextReadsAsZeroAndAnEmptyPictureLeavesTheOtherBox) {
  host_.work = imaging::Bitmap(400, 300);
  TFormPicSize f(host_);
  Open(f);
  f.SpinEditNewW->Edit()->setText(QString());
  LoseFocus(f.SpinEditNewW);
  EXPECT_EQ(f.SpinEditNewW->Value(), 0);
  EXPECT_EQ(f.SpinEditNewH->Value(), 0);

  host_.work = imaging::Bitmap();  // no picture: the division fails and is ignored
  f.SpinEditNewW->SetValue(50);
  f.SpinEditNewH->SetValue(70);
  // Calling both exit handlers directly shows that neither one changes the other box while there
  // is no picture.
  f.SpinEditNewWExit();
  f.SpinEditNewHExit();
  EXPECT_EQ(f.SpinEditNewW->Value(), 50);
  EXPECT_EQ(f.SpinEditNewH->Value(), 70);
}

// The six buttons map to filter numbers 0 to 5 in this order; with none checked the dialog reports
// 1.
TEST_F(PicSizeTest, FilterFollowsTheCheckedButtonAndDefaultsToBicubic) {
  host_.work = Pattern(7, 5);
  TFormPicSize f(host_);
  EXPECT_TRUE(f.RadioButtonBicubic->isChecked());
  const std::pair<QRadioButton*, int> buttons[] = {
      {f.RadioButtonNearest, 0}, {f.RadioButtonBilinear, 1}, {f.RadioButtonBicubic, 2},
      {f.RadioButtonLagrange, 3}, {f.RadioButtonBSpline, 4}, {f.RadioButtonMitchell, 5},
  };
  for (auto [button, filter] : buttons) {
    button->setChecked(true);
    EXPECT_EQ(f.ChosenFilter(), filter);
  }
  for (auto [button, filter] : buttons) {
    // An auto-exclusive checked radio button cannot be unchecked, so exclusivity is turned off
    // before each button is cleared.
    button->setAutoExclusive(false);
    button->setChecked(false);
  }
  EXPECT_EQ(f.ChosenFilter(), 1);  // none checked
}

TEST_F(PicSizeTest, OkResamplesWithTheChosenFilterAndKeepsTheOldPictureForUndo) {
  host_.work = Pattern(7, 5);
  const imaging::Bitmap original = host_.work;
  TFormPicSize f(host_);
  Open(f);
  f.SpinEditNewW->SetValue(13);
  f.SpinEditNewH->SetValue(9);
  f.ButtonOK->click();  // bicubic untouched

  // The expected picture comes from the same resampling call on a copy of the original, so the
  // comparison can be exact.
  imaging::Bitmap expected = original;
  ASSERT_TRUE(imaging::ResampleBitmap(expected, 13, 9, imaging::rfBicubic));
  EXPECT_TRUE(SamePixels(host_.work, expected));
  EXPECT_TRUE(SamePixels(host_.undo, original));
  EXPECT_TRUE(host_.undoEnabled);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.SpinEditNewW->Value(), 13);  // the caller reads the new size back
  EXPECT_EQ(f.SpinEditNewH->Value(), 9);
  EXPECT_TRUE(messages_.empty());

  // The filter choice is kept for the next opening.
  f.RadioButtonNearest->setChecked(true);
  // The second opening starts from the 13 x 9 result, which is why the nearest-neighbour
  // expectation resamples expected rather than the original.
  Open(f);
  f.SpinEditNewW->SetValue(4);
  f.SpinEditNewH->SetValue(3);
  f.ButtonOK->click();
  imaging::Bitmap nearest = expected;
  ASSERT_TRUE(imaging::ResampleBitmap(nearest, 4, 3, imaging::rfNearest));
  EXPECT_TRUE(SamePixels(host_.work, nearest));
}

TEST_F(PicSizeTest, ZeroSizeReportsTheErrorAndChangesNothing) {
  host_.work = Pattern(6, 4);
  // A distinct undo picture makes any overwrite of it visible.
  host_.undo = Pattern(2, 2);  // the undo state of an earlier edit
  const imaging::Bitmap work = host_.work, undo = host_.undo;
  TFormPicSize f(host_);
  // A zero in either dimension must be refused.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{6, 0}}) {
    messages_.clear();
    Open(f);
    f.SpinEditNewW->SetValue(w);
    f.SpinEditNewH->SetValue(h);
    f.ButtonOK->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].type, platform::MsgType::Error);
    EXPECT_TRUE(f.isVisible());  // the dialog stays open
    EXPECT_TRUE(SamePixels(host_.work, work));
    EXPECT_TRUE(SamePixels(host_.undo, undo));
    EXPECT_FALSE(host_.undoEnabled);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // busy cursor restored
  }
}

TEST_F(PicSizeTest, AClickThatArrivesWhileOkRunsIsIgnored) {
  host_.work = Pattern(7, 5);
  const imaging::Bitmap original = host_.work;
  imaging::Bitmap expected = original;
  ASSERT_TRUE(imaging::ResampleBitmap(expected, 13, 9, imaging::rfBicubic));
  TFormPicSize f(host_);
  // The queued second click is tried both as another OK and as Cancel.
  for (QPushButton* second : {f.ButtonOK, f.ButtonCAN}) {
    SCOPED_TRACE(second->text().toStdString());
    host_.work = original;
    host_.undo = imaging::Bitmap();
    Open(f);
    f.SpinEditNewW->SetValue(13);
    f.SpinEditNewH->SetValue(9);
    // Waiting in the queue when OK lets pending messages through.
    QMetaObject::invokeMethod(second, "click", Qt::QueuedConnection);
    f.ButtonOK->click();
    // Delivers any click still waiting in the queue, so one handled after OK would also show in
    // the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(SamePixels(host_.work, expected));  // resampled once
    EXPECT_TRUE(SamePixels(host_.undo, original));  // the undo copy is the original
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SpinEditNewW->Value(), 13);
    EXPECT_EQ(f.SpinEditNewH->Value(), 9);
    EXPECT_TRUE(messages_.empty());
  }
}

// With no work picture, OK neither closes the dialog nor shows a message.
TEST_F(PicSizeTest, OkWithoutAPictureDoesNothing) {
  TFormPicSize f(host_);
  f.show();
  f.SpinEditNewW->SetValue(10);
  f.SpinEditNewH->SetValue(10);
  f.ButtonOKClick();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(host_.work.Empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PicSizeTest, CancelEscapeAndCloseLeaveThePictureAndZeroBothBoxes) {
  host_.work = Pattern(6, 4);
  host_.undo = Pattern(3, 3);
  const imaging::Bitmap work = host_.work, undo = host_.undo;
  TFormPicSize f(host_);
  // Cancel button, Escape key and closing the window must all end the same way.
  const std::function<void()> ways[] = {
      [&] { f.ButtonCAN->click(); },
      [&] { testsupport::PressKey(&f, Qt::Key_Escape); },
      [&] { f.close(); },
  };
  for (const auto& cancel : ways) {
    Open(f);
    f.SpinEditNewW->SetValue(20);
    cancel();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.SpinEditNewW->Value(), 0);
    EXPECT_EQ(f.SpinEditNewH->Value(), 0);
    EXPECT_TRUE(SamePixels(host_.work, work));
    EXPECT_TRUE(SamePixels(host_.undo, undo));
    EXPECT_FALSE(host_.undoEnabled);
  }
}

TEST(RotateDialog, StartsWithRightQuarterTurnAndButtonsFormOneGroup) {
  TFormRotate f;
  EXPECT_TRUE(f.RadioButtonR90->isChecked());
  EXPECT_EQ(f.EditR->text(), "0");
  EXPECT_EQ(f.EditL->text(), "0");
  // Checking one button unchecks the other five, so all six share one exclusive group.
  f.RadioButtonFlipTB->setChecked(true);
  for (QRadioButton* b : {f.RadioButtonR90, f.RadioButtonL90, f.RadioButtonFreeR, f.RadioButtonFreeL,
                          f.RadioButtonFlipLR})
    EXPECT_FALSE(b->isChecked());
}

// After OK, the checked button and the angle text stay as set and are still there when the dialog
// is shown again.
TEST(RotateDialog, OkKeepsTheChoiceForTheCaller) {
  TFormRotate f;
  f.show();
  f.RadioButtonFreeL->setChecked(true);
  f.EditL->setText("45");
  f.ButtonOK->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(f.RadioButtonFreeL->isChecked());
  EXPECT_EQ(f.EditL->text(), "45");
  // Kept for the next opening.
  f.show();
  EXPECT_TRUE(f.RadioButtonFreeL->isChecked());
}

TEST(RotateDialog, CancelEscapeAndCloseLeaveAFreeTurnByZero) {
  TFormRotate f;
  const std::function<void()> ways[] = {
      [&] { f.ButtonCAN->click(); },
      [&] { testsupport::PressKey(&f, Qt::Key_Escape); },
      [&] { f.close(); },
  };
  for (const auto& cancel : ways) {
    f.show();
    f.RadioButtonFlipLR->setChecked(true);
    f.EditR->setText("30");
    f.EditL->setText("15");
    cancel();
    EXPECT_FALSE(f.isVisible());
    // Every way of cancelling leaves a free right turn with its angle text set to "0".
    EXPECT_TRUE(f.RadioButtonFreeR->isChecked());
    EXPECT_FALSE(f.RadioButtonFlipLR->isChecked());
    EXPECT_EQ(f.EditR->text(), "0");
    EXPECT_EQ(f.EditL->text(), "15");  // the left angle keeps its text
  }
}

}  // namespace
