// Start-up, settings, picture lists, keyboard commands, drops and closing.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "maker_fixture.h"
#include "platform/dropped_files.h"

namespace {

using makertest::MakerFixture;
using makertest::Solid;

// Start-up first logs a 2000 ms wait, then hides the splash. The settings file and the engine
// offset are taken from the program folder, the timer ticks every 250 ms, and the movement-update
// menu starts hidden.
TEST(MakerStartup, BuildsTheWindowStateInOrder) {
  MakerFixture f;
  maker::TFormMain& w = f.Open();
  EXPECT_TRUE(w.StartupComplete());
  EXPECT_EQ(w.windowTitle().toStdString(), "[Velmora]");
  EXPECT_EQ(f.log.at(0), "wait 2000");
  EXPECT_EQ(f.log.at(1), "hide splash");
  EXPECT_EQ(w.ProgramFolder, f.root + "/prog/");
  EXPECT_EQ(w.MakerSettingsFile, f.root + "/prog/brasswick.ini");
  EXPECT_EQ(w.EngineOffset, 5000);
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 250);
  EXPECT_EQ(w.PageControl2->ActivePage(), w.TabSheetPicture);
  EXPECT_FALSE(w.PopupMenuAttached());
  EXPECT_FALSE(w.MenuED->isVisible());
  EXPECT_FALSE(w.MenuEU->isEnabled());
  // Slot 0 of both lists is the 128 x 128 placeholder on grey.
  ASSERT_EQ(w.FramePictures.size(), 1u);
  EXPECT_EQ(w.FramePictures[0].Width(), 128);
  EXPECT_EQ(w.FramePictures[0].PixelColour(2, 2), 0x00C0C0C0u);
  EXPECT_EQ(w.StringGridFG->RowCount(), 1);
  EXPECT_EQ(w.NumeralRingPictures.size(), 1u);
  // The digit glyphs come as 48 bitmaps of 6 by 13 pixels.
  EXPECT_EQ(w.DigitGlyphs.size(), 48u);
  EXPECT_EQ(w.DigitGlyphs[0].Width(), 6);
  EXPECT_EQ(w.DigitGlyphs[47].Height(), 13);
  EXPECT_DOUBLE_EQ(w.HandLengthFactor, 0.8);
  EXPECT_EQ(w.StringGridHand->RowCount(), 1);
  EXPECT_EQ(w.HandSets.LastIndex(), 0);
  // Defaults of the settings and the special folders.
  EXPECT_EQ(w.EditMJ2D->text().toStdString(), "|");
  EXPECT_EQ(w.OpenPictureDialog1.InitialDir, f.root + "/Documents");
  EXPECT_EQ(w.SaveDialog1.InitialDir, f.root + "/Desktop");
  EXPECT_EQ(w.DesktopFolder, f.root + "/Desktop");
  EXPECT_EQ(w.PictureDirPath, f.root + "/Documents");
  // The digital displays sit under the centre of the second-hand image.
  EXPECT_EQ(w.ImageTime.Top, w.ImageS.Top + 64 + 31);
  EXPECT_EQ(w.ImageDate.Top, w.ImageS.Top + 64 + 21);
  // The second-hand image is 128 wide, so 64 is its centre; the time display, 40 wide, is centred
  // under it.
  EXPECT_EQ(w.ImageTime.Left, w.ImageS.Left + (128 - 40) / 2);
}

// Only files ending in .bmp, in either case, are kept, and only if they decode. The .bmp.txt file,
// the text-filled broken.BMP and the picture under the hidden folder are left out. Widths are
// sorted because the scan order is not checked here. Slot 0 stays the placeholder, so each grid
// has one row per slot.
TEST(MakerStartup, ScansPictureFoldersDepthFirstAndKeepsOnlyReadableBmps) {
  MakerFixture f;
  QDir().mkpath(QString::fromStdString(f.Prog("FG/sub")));
  f.WriteBmp(f.Prog("FG/a.bmp"), Solid(10, 10, 0x000001));
  f.WriteBmp(f.Prog("FG/sub/b.BMP"), Solid(11, 11, 0x000002));
  f.WriteBmp(f.Prog("FG/c.bmp.txt"), Solid(12, 12, 0x000003));
  makertest::WriteText(f.Prog("FG/broken.BMP"), "not a picture");
  QDir().mkpath(QString::fromStdString(f.Prog("FG/.hidden")));
  f.WriteBmp(f.Prog("FG/.hidden/d.bmp"), Solid(13, 13, 0x000004));
  f.WriteBmp(f.Prog("HR/r.bmp"), Solid(14, 14, 0x000005));
  // A link back to the folder is not followed (no endless descent).
  std::filesystem::create_directory_symlink(f.Prog("FG"), f.Prog("FG/loop"));
  maker::TFormMain& w = f.Open();
  std::vector<int> widths;
  for (size_t i = 1; i < w.FramePictures.size(); ++i) widths.push_back(w.FramePictures[i].Width());
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (std::vector<int>{10, 11}));
  EXPECT_EQ(w.StringGridFG->RowCount(), int(w.FramePictures.size()));
  ASSERT_EQ(w.NumeralRingPictures.size(), 2u);
  EXPECT_EQ(w.NumeralRingPictures[1].Width(), 14);
  EXPECT_EQ(w.StringGridHR->RowCount(), 2);
}

// The middle section's CP is no number, so that section is dropped and [Hand2] fills slot 2. The
// hands grid then has two rows and is enabled.
TEST(MakerStartup, ImportsHandsDatBesideTheProgram) {
  MakerFixture f;
  makertest::WriteText(f.Prog("Hands.dat"),
                       "[Hand0]\r\nCP=0.05\r\nH0=0,0.5\r\n[Hand1X]\r\nCP=oops\r\n[Hand2]\r\nCP=0.1\r\nM0=0,0.9\r\n");
  maker::TFormMain& w = f.Open();
  EXPECT_EQ(w.HandSets.LastIndex(), 2);
  EXPECT_EQ(w.StringGridHand->RowCount(), 2);
  EXPECT_TRUE(w.StringGridHand->isEnabled());
  EXPECT_DOUBLE_EQ(w.HandSets.CenterSize[2], 0.1);
}

// With no sets the grid keeps a single row and is disabled.
TEST(MakerStartup, AnEmptyHandsFileLeavesOneDisabledRow) {
  MakerFixture f;
  makertest::WriteText(f.Prog("Hands.dat"), "");
  maker::TFormMain& w = f.Open();
  EXPECT_EQ(w.StringGridHand->RowCount(), 1);
  EXPECT_FALSE(w.StringGridHand->isEnabled());
}

TEST(MakerSettings, ReadAtStartAndWrittenAtClose) {
  MakerFixture f;
  QDir().mkpath(QString::fromStdString(f.root + "/pics"));
  // The [Other] section and the unknown Keep key are there to show that they survive the rewrite
  // at close.
  makertest::WriteText(f.Prog("brasswick.ini"),
                       "[Other]\r\nx=1\r\n[CONFIG]\r\nMJ2D=1,2,3\r\nPicPath=" + f.root + "/pics/\r\nSavePath=" +
                           f.root + "/out/\r\nPictureDir=" + f.root + "/pics\r\nKeep=me\r\n");
  maker::TFormMain& w = f.Open();
  EXPECT_EQ(w.OpenPictureDialog1.InitialDir, f.root + "/pics/");
  EXPECT_EQ(w.SaveDialog1.InitialDir, f.root + "/out/");
  EXPECT_EQ(w.PictureDirPath, f.root + "/pics");
  EXPECT_EQ(w.EditMJ2D->text().toStdString(), "1,2,3");
  // No picture was opened and no clock saved in this run: both paths are
  // written empty.
  w.close();
  // The file is read back as raw bytes so that the CRLF line ends are compared exactly.
  const std::string ini = [&] {
    const auto b = makertest::ReadBytes(f.Prog("brasswick.ini"));
    return std::string(b.begin(), b.end());
  }();
  // Every key in its place, the other lines as they were.
  EXPECT_EQ(ini, "[Other]\r\nx=1\r\n[CONFIG]\r\nMJ2D=1,2,3\r\nPicPath=\r\nSavePath=\r\nPictureDir=" + f.root +
                     "/pics\r\nKeep=me\r\n");
  // Closing the window also stops the timer.
  EXPECT_FALSE(w.Timer1->isActive());
}

TEST(MakerSettings, AMissingPictureDirFallsBackToThePictureDialogsFolder) {
  MakerFixture f;
  // PictureDir names a folder that does not exist, so the picture dialog's documents folder is
  // used instead.
  makertest::WriteText(f.Prog("brasswick.ini"), "[CONFIG]\r\nPictureDir=" + f.root + "/gone\r\n");
  maker::TFormMain& w = f.Open();
  EXPECT_EQ(w.PictureDirPath, f.root + "/Documents");
}

TEST(MakerSettings, TheChosenPictureFolderIsWrittenBack) {
  MakerFixture f;
  QDir().mkpath(QString::fromStdString(f.root + "/pics"));
  const std::string pic = f.root + "/pics/p.bmp";
  f.WriteBmp(pic, Solid(20, 10, 0x123456));
  maker::TFormMain& w = f.Open();
  // MenuFRClick opens the chosen picture; its folder, with a trailing slash, becomes the PicPath
  // written at close.
  f.ChooseFile(pic);
  w.MenuFRClick();
  EXPECT_EQ(w.PictureFileName, pic);
  w.close();
  const auto b = makertest::ReadBytes(f.Prog("brasswick.ini"));
  EXPECT_NE(std::string(b.begin(), b.end()).find("PicPath=" + f.root + "/pics/\r\n"), std::string::npos);
}

TEST(MakerStartup, NoDesktopFolderStopsTheStartUpWithAnError) {
  MakerFixture f;
  // Without HOME the desktop folder cannot be found. Start-up stops with a message, and the engine
  // offset stays unknown.
  unsetenv("HOME");
  maker::TFormMain& w = f.Open();
  EXPECT_FALSE(w.StartupComplete());
  EXPECT_FALSE(w.EngineOffsetKnown);
  ASSERT_FALSE(f.messages.empty());
  EXPECT_EQ(f.messages.back().caption, "Velmora");
  // No clock can be written without the engine's place.
  w.ClockFileName = f.root + "/c.exe";
  // WriteClockFile refuses with std::runtime_error while the engine offset is not known.
  EXPECT_THROW(w.WriteClockFile(), std::runtime_error);
}

TEST(MakerKeys, Commands) {
  MakerFixture f;
  f.WriteBmp(f.root + "/p.bmp", Solid(40, 30, 0x00FF00));
  maker::TFormMain& w = f.Open();
  // C without a picture does nothing.
  w.ImagePicture.Left = 7;
  // FormKeyDown reports the key as handled even when C has no picture to centre.
  EXPECT_TRUE(w.FormKeyDown(Qt::Key_C));
  EXPECT_EQ(w.ImagePicture.Left, 7);
  w.LoadPictureFile(f.root + "/p.bmp");
  w.Shape1.Visible = true;
  w.Shape1.Hint = "30";
  w.ImagePicture.Left = 3;
  // C hides Shape1, clears its hint, sets its width to the picture's 40 and centres the picture.
  // For a panel 300 wide, Left = RoundHalfAway(260 / 2) = 130.
  w.FormKeyDown(Qt::Key_C);
  EXPECT_FALSE(w.Shape1.Visible);
  EXPECT_EQ(w.Shape1.Hint, "");
  EXPECT_EQ(w.Shape1.Width, 40);
  EXPECT_EQ(w.ImagePicture.Left, maker::RoundHalfAway((w.PanelPicture->width() - 40) / 2.0L));
  // On the clock tab C does nothing.
  w.PageControl2->SelectTab(1);
  w.ImagePicture.Left = 3;
  w.FormKeyDown(Qt::Key_C);
  EXPECT_EQ(w.ImagePicture.Left, 3);
  // U shows and hides the movement update.
  w.FormKeyDown(Qt::Key_U);
  EXPECT_TRUE(w.MenuED->isVisible());
  w.FormKeyDown(Qt::Key_U);
  EXPECT_FALSE(w.MenuED->isVisible());
  // V opens the version box.
  w.FormKeyDown(Qt::Key_V);
  ASSERT_FALSE(f.messages.empty());
  // The version box opens with the bracketed title and a CRLF, and carries the version line.
  EXPECT_EQ(f.messages.back().text.substr(0, 11), "[Velmora]\r\n");
  EXPECT_NE(f.messages.back().text.find("\r\nVer 0.91"), std::string::npos);
  EXPECT_EQ(f.messages.back().type, platform::MsgType::Confirmation);
}

TEST(MakerKeys, TypingIntoATextBoxStaysThere) {
  MakerFixture f;
  maker::TFormMain& w = f.Open();
  w.show();
  w.PageControl2->SelectTab(1);
  w.PageControl1->SelectTab(4);
  w.EditCPY->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "u");
  // A key sent to the focused edit is typed into it and does not toggle the movement-update menu.
  QApplication::sendEvent(w.EditCPY, &press);
  EXPECT_FALSE(w.MenuED->isVisible());
  EXPECT_EQ(w.EditCPY->text().toStdString(), "u");
  // The same key elsewhere reaches the window first.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "u");
  // Sent to a panel instead, the same U reaches the window's key handling and shows the menu.
  QApplication::sendEvent(w.PanelClockRight, &again);
  EXPECT_TRUE(w.MenuED->isVisible());
}

TEST(MakerDrop, OnlyTheFirstDroppedFileIsLoaded) {
  MakerFixture f;
  f.WriteBmp(f.root + "/one.bmp", Solid(21, 11, 0x0000FF));
  f.WriteBmp(f.root + "/two.bmp", Solid(22, 12, 0x0000FF));
  maker::TFormMain& w = f.Open();
  // The third name does not exist. Only the first file is loaded, and the title shows its name and
  // its size as (WxH).
  w.HandleDroppedFiles({f.root + "/one.bmp", f.root + "/two.bmp", f.root + "/three.bmp"});
  EXPECT_EQ(w.PictureFileName, f.root + "/one.bmp");
  EXPECT_EQ(w.WorkPictureBitmap.Width(), 21);
  EXPECT_EQ(w.windowTitle().toStdString(), "[Velmora] one.bmp (21x11)");
}

TEST(MakerDrop, DropsAreTakenAsACopyEvenWhenAMoveIsProposed) {
  // A move would let the file manager delete the user's picture.
  MakerFixture f;
  f.WriteBmp(f.root + "/one.bmp", Solid(21, 11, 0x0000FF));
  maker::TFormMain& w = f.Open();
  w.show();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.root + "/one.bmp"))});
  const QPoint at(20, 20);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  // With Shift held, Qt proposes a move; this is asserted first so that the test really starts
  // from a move.
  QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  // The window accepts the drag but turns its action into a copy, on enter, on move and on drop
  // alike.
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
  move.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&w, &move);
  EXPECT_EQ(move.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
  QApplication::sendEvent(&w, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(w.WorkPictureBitmap.Width(), 21);
  // A drag that offers no copy is refused.
  QDragEnterEvent moveOnly(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted());
}

TEST(MakerDrop, OnlyLocalFilesOfADropAreTaken) {
  QMimeData mime;
  // A local name of over 300 characters is still taken, the web URL is skipped, and the local
  // files keep their order.
  const std::string longName = "/tmp/" + std::string(300, 'n') + ".jpg";
  mime.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg")), QUrl::fromLocalFile(QString::fromStdString(longName)),
                QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
  EXPECT_EQ(platform::DroppedFileNames(&mime), (std::vector<std::string>{longName, "/tmp/b.png"}));
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  // Mime data without URLs, and a null pointer, both give no names.
  EXPECT_TRUE(platform::DroppedFileNames(&text).empty());
  EXPECT_TRUE(platform::DroppedFileNames(nullptr).empty());
}

TEST(MakerLists, CellsShowTheirSlotAndTheCurrentRowInRed) {
  MakerFixture f;
  f.WriteBmp(f.Prog("FG/a.bmp"), Solid(128, 128, 0x00FF00));
  maker::TFormMain& w = f.Open();
  w.StringGridFG->SetRow(1);
  w.StringGridFG->Repaint();
  const imaging::Bitmap& c = w.StringGridFG->CanvasBitmap();
  const imaging::Rect r0 = w.StringGridFG->CellRect(0, 0), r1 = w.StringGridFG->CellRect(0, 1);
  // Inside row 0 the grey placeholder shows, and inside row 1 its green picture. The left edge of
  // the current row 1 is painted red, while that of row 0 is not.
  EXPECT_EQ(c.PixelColour(r0.Left + 5, r0.Top + 5), 0x00C0C0C0u);
  EXPECT_EQ(c.PixelColour(r1.Left + 5, r1.Top + 5), 0x0000FF00u);
  EXPECT_EQ(c.PixelColour(r1.Left, r1.Top + 5), 0x000000FFu);
  EXPECT_EQ(c.PixelColour(r0.Left, r0.Top + 5), 0x00C0C0C0u);
}

}  // namespace
