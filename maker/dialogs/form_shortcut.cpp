/*
 * Builds the dialog that saves links to a clock program. SetTarget stores the program path and
 * decides whether the desktop box can be used. OK then calls CreateShortcut once for each checked
 * box; it finds the special folder, makes the sub-folder and saves a link whose working folder is
 * the program's folder and whose icon comes from ClockLinkIcon, which is looked up again for every
 * link. A failed link is reported and the rest are still tried, and the dialog closes as accepted
 * either way.
 */
#include "maker/dialogs/form_shortcut.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

#include <filesystem>
#include <system_error>

#include "maker/dialogs/dialog_support.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "platform/shell_link.h"
#include "platform/system.h"

namespace maker {

namespace {

// The folder part of a path, up to and including its last separator.
std::string FolderOf(const std::string& path) {
  // Only '/' counts as a separator, so "/opt/clock/run" gives "/opt/clock/" and a bare name gives
  // an empty string.
  const size_t s = path.find_last_of('/');
  return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}

}  // namespace

// The checks run in order and stop at the first that holds. Every filesystem call takes an error
// code, so a folder that cannot be read counts as a missing file and nothing is thrown.
std::string ClockLinkIcon() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string folder = platform::ProgramFolderPath();
  if (fs::exists(folder + "../share/icons/hicolor/48x48/apps/tolvane.png", ec)) return "tolvane";
  const std::string beside = folder + "tolvane.png";
  if (fs::is_regular_file(beside, ec)) return beside;
  const std::string home = platform::DataHome();
  // With no data home there is nowhere to write the copy, so the link gets no icon.
  if (home.empty()) return "";
  const std::string own = home + "/" + platform::kDataFolderName + "/tolvane.png";
  if (fs::is_regular_file(own, ec)) return own;
  // QFile::copy does not create folders, so the folder is made first; an error here shows up as a
  // failed copy and an empty result.
  fs::create_directories(home + "/" + platform::kDataFolderName, ec);
  return QFile::copy(QStringLiteral(":/ICON/tolvane-64.png"), QString::fromStdString(own)) ? own : "";
}

TFormShortcut::TFormShortcut(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("プログラムの登録"));
  setFixedSize(300, 152);
  setFont(dialogs::DialogFont());

  CheckBoxStartUp = new QCheckBox(QStringLiteral("パソコン起動時に自動的に実行"), this);
  CheckBoxStartUp->setGeometry(40, 16, 233, 17);
  CheckBoxStartMenu = new QCheckBox(QStringLiteral("スタートメニューに登録"), this);
  CheckBoxStartMenu->setGeometry(40, 48, 233, 17);
  CheckBoxDesktop = new QCheckBox(QStringLiteral("デスクトップにショートカットを作成"), this);
  CheckBoxDesktop->setGeometry(40, 80, 233, 17);

  ButtonOK = new QPushButton(QStringLiteral("実行"), this);
  ButtonOK->setGeometry(184, 112, 75, 25);
  // OK is the default button, so Enter saves the links; Cancel is kept from becoming the default
  // when it takes the focus.
  ButtonOK->setDefault(true);
  ButtonCAN = new QPushButton(QStringLiteral("キャンセル"), this);
  ButtonCAN->setGeometry(88, 112, 75, 25);
  ButtonCAN->setAutoDefault(false);

  QWidget* order[] = {CheckBoxStartUp, CheckBoxStartMenu, CheckBoxDesktop, ButtonOK, ButtonCAN};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(ButtonOK, &QPushButton::clicked, this, [this] { dialogs::Guarded([this] { ButtonOKClick(); }); });
  connect(ButtonCAN, &QPushButton::clicked, this, [this] { ButtonCANClick(); });

  dialogs::CentreOnScreen(this);
}

void TFormShortcut::SetTarget(const std::string& target) {
  ShortcutTarget = target;
  // FolderOf keeps the trailing separator, so one is added to the desktop path before the two are
  // compared: "/home/u/Desktop/clock" gives "/home/u/Desktop/", which matches. An empty desktop
  // path leaves the box enabled.
  const std::string desktop = platform::GetSpecialFolderPath(platform::CSIDL_DESKTOPDIRECTORY);
  // A program on the desktop needs no second icon there.
  CheckBoxDesktop->setEnabled(desktop.empty() || FolderOf(target) != desktop + "/");
}

bool TFormShortcut::CreateShortcut(const std::string& target, const std::string& sub, int folderId) {
  const std::string folder = platform::GetShellFolderPath(folderId);
  // With no folder or no target nothing is written, and the caller treats this as a failure.
  if (folder.empty() || target.empty()) return false;
  const platform::ShellLink link{target, FolderOf(target), ClockLinkIcon()};
  // The folders may not exist yet on a fresh account (the autostart and
  // applications folders are made on first use); a failure here is left to
  // the save below.
  std::error_code ec;
  std::filesystem::create_directories(folder + sub + "/", ec);
  const std::string linkFile = folder + sub + "/" + platform::ChangeFileExt(platform::ExtractFileName(target), ".lnk");
  return platform::SaveShellLink(link, linkFile);
}

void TFormShortcut::ButtonOKClick() {
  // Only checked boxes are acted on. A failure shows an error box, and the later boxes are still
  // processed.
  auto make = [this](QCheckBox* box, const char* sub, int folderId, const char* failure) {
    if (box->isChecked() && !CreateShortcut(ShortcutTarget, sub, folderId))
      platform::MessageDlg(failure, platform::MsgType::Error, platform::mbAbort, this);
  };
  make(CheckBoxStartUp, "", kStartupFolder, "スタートアップに登録できませんでした");
  make(CheckBoxStartMenu, kStartMenuSub, kProgramsFolder, "スタートメニューに登録できませんでした");
  // The checked state counts also when the box is disabled.
  make(CheckBoxDesktop, "", kDesktopFolder, "デスクトップに登録できませんでした");
  // The dialog closes as accepted even when some links failed.
  done(QDialog::Accepted);
}

void TFormShortcut::ButtonCANClick() { done(QDialog::Rejected); }

}  // namespace maker
