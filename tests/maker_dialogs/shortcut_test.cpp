// The shortcut dialog and the desktop-entry links, with the user's folders
// in a temporary directory.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "maker/dialogs/form_shortcut.h"
#include "platform/message_box.h"
#include "platform/shell_link.h"
#include "platform/system.h"
#include "temp_dir.h"
#include "tests/message_recorder.h"
#include "tests/scoped_env.h"

using dialogtest::ReadText;
using dialogtest::TempDir;
using maker::TFormShortcut;
using testenv::ScopedEnv;
namespace fs = std::filesystem;

namespace {

class ShortcutTest : public ::testing::Test {
 protected:
  // Only the folder for the targets is made; the target programs themselves are never created.
  void SetUp() override { fs::create_directories(home_ / "Clocks"); }
  // The saver hook is reset after each test, because a test's hook captures that test's locals by
  // reference.
  void TearDown() override { platform::SetShellLinkSaverForTest(nullptr); }

  // Paths of the .desktop files that the start-up, menu and desktop boxes produce for a given
  // name.
  std::string Autostart(const std::string& stem) const { return home_ / (".config/autostart/" + stem + ".desktop"); }
  std::string Menu(const std::string& stem) const {
    return home_ / ("data/applications/デスクトップ時計/" + stem + ".desktop");
  }
  std::string Desktop(const std::string& stem) const { return home_ / ("Desktop/" + stem + ".desktop"); }

  void CheckAll(TFormShortcut& f) {
    for (QCheckBox* b : {f.CheckBoxStartUp, f.CheckBoxStartMenu, f.CheckBoxDesktop}) b->setChecked(true);
  }

  TempDir home_;
  // The environment variables point into home_, which is declared first so that it exists when
  // they are built.
  ScopedEnv homeEnv_{"HOME", home_.Path()};
  ScopedEnv configEnv_{"XDG_CONFIG_HOME", home_ / ".config"};
  // The menu folder is the data home's, not ~/.local/share.
  ScopedEnv dataEnv_{"XDG_DATA_HOME", home_ / "data"};
  std::vector<platform::MessageRecord> messages_;
  testsupport::RecordMessages recording_{messages_, platform::ModalResult::Abort};
};

TEST_F(ShortcutTest, StartsUncheckedAndWithNothingCheckedOnlyCloses) {
  TFormShortcut f;
  EXPECT_FALSE(f.CheckBoxStartUp->isChecked() || f.CheckBoxStartMenu->isChecked() || f.CheckBoxDesktop->isChecked());
  EXPECT_TRUE(f.ButtonOK->isDefault());
  f.SetTarget(home_ / "Clocks/Alarm.exe");
  f.show();
  f.ButtonOK->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(messages_.empty());
  // With nothing checked, not even the autostart or desktop folders are created.
  EXPECT_FALSE(fs::exists(home_ / ".config/autostart"));
  EXPECT_FALSE(fs::exists(home_ / "Desktop"));
}

TEST_F(ShortcutTest, MakesTheThreeLinksAndReplacesThemTheSecondTime) {
  const std::string target = home_ / "Clocks/Alarm.exe";
  TFormShortcut f;
  CheckAll(f);
  for (int round = 0; round < 2; ++round) {
    // The second round writes over the links of the first.
    f.SetTarget(target);
    EXPECT_TRUE(f.CheckBoxDesktop->isEnabled());
    f.show();
    f.ButtonOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(messages_.empty());
    for (const std::string& link : {Autostart("Alarm"), Menu("Alarm"), Desktop("Alarm")}) {
      SCOPED_TRACE(link);
      const std::string text = ReadText(link);
      EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
      // The program path is quoted in Exec, while Path holds its folder with a trailing slash.
      EXPECT_NE(text.find("\nExec=\"" + target + "\"\n"), std::string::npos);
      EXPECT_NE(text.find("\nPath=" + home_.Path() + "/Clocks/\n"), std::string::npos);
      EXPECT_NE(text.find("\nName=Alarm\n"), std::string::npos);
      EXPECT_NE(text.find("\nIcon=" + maker::ClockLinkIcon() + "\n"), std::string::npos);  // the engine's icon
      // No temporary file is left beside the finished link.
      EXPECT_FALSE(fs::exists(link + ".tmp"));
    }
  }
  // The desktop link must be executable by its owner.
  EXPECT_EQ(fs::status(Desktop("Alarm")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // The boxes keep their state for the next clock.
  EXPECT_TRUE(f.CheckBoxStartUp->isChecked() && f.CheckBoxStartMenu->isChecked() && f.CheckBoxDesktop->isChecked());
}

TEST_F(ShortcutTest, ProgramOnTheDesktopDisablesTheBoxButACheckedBoxStillLinks) {
  fs::create_directories(home_ / "Desktop");
  TFormShortcut f;
  f.SetTarget(home_ / "Desktop/Clock.exe");
  EXPECT_FALSE(f.CheckBoxDesktop->isEnabled());
  // Only a program directly in the desktop folder disables the box.
  f.SetTarget(home_ / "Desktop/sub/Clock.exe");  // exact folder only
  EXPECT_TRUE(f.CheckBoxDesktop->isEnabled());

  f.CheckBoxDesktop->setChecked(true);  // from an earlier use
  f.SetTarget(home_ / "Desktop/Clock.exe");
  f.show();
  f.ButtonOK->click();
  EXPECT_TRUE(fs::exists(Desktop("Clock")));  // next to the program
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ShortcutTest, EachFailedLinkIsReportedAndTheOthersAreStillMade) {
  fs::create_directories(home_ / ".config");
  // A plain file sits where the autostart folder must be created, so only that link fails.
  std::ofstream(home_ / ".config/autostart") << "a file where the folder should be";
  TFormShortcut f;
  CheckAll(f);
  f.SetTarget(home_ / "Clocks/Alarm.exe");
  f.show();
  f.ButtonOK->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "スタートアップに登録できませんでした");
  EXPECT_EQ(messages_[0].caption, "エラー");
  EXPECT_EQ(messages_[0].type, platform::MsgType::Error);
  EXPECT_EQ(messages_[0].buttons, unsigned(platform::mbAbort));
  EXPECT_TRUE(fs::exists(Menu("Alarm")));
  EXPECT_TRUE(fs::exists(Desktop("Alarm")));
  // A failed link still lets the dialog close once the other links are done.
  EXPECT_FALSE(f.isVisible());
}

TEST_F(ShortcutTest, EveryFolderFailingGivesItsOwnMessage) {
  // With empty HOME and XDG variables, all three folders fail, each with its own message in
  // start-up, menu, desktop order.
  ScopedEnv noHome("HOME", "");
  ScopedEnv noConfig("XDG_CONFIG_HOME", "");
  ScopedEnv noData("XDG_DATA_HOME", "");
  TFormShortcut f;
  CheckAll(f);
  f.SetTarget("/opt/clocks/Alarm.exe");
  f.show();
  f.ButtonOK->click();
  std::vector<std::string> texts;
  for (const auto& m : messages_) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"スタートアップに登録できませんでした", "スタートメニューに登録できませんでした",
                                             "デスクトップに登録できませんでした"}));
}

TEST_F(ShortcutTest, LinkObjectFailureIsAnErrorOfTheApplicationAndStopsTheRest) {
  std::vector<std::string> saved;
  // The hook throws on the second link, so the third is never tried; it receives .lnk names, while
  // written links end in .desktop.
  platform::SetShellLinkSaverForTest([&](const platform::ShellLink& link, const std::string& file) -> bool {
    saved.push_back(file);
    if (saved.size() == 2) throw platform::ShellLinkError("リンクを作成できません");
    EXPECT_EQ(link.Path, "/opt/clocks/Alarm.exe");
    EXPECT_EQ(link.WorkingDirectory, "/opt/clocks/");
    return true;
  });
  TFormShortcut f;
  CheckAll(f);
  f.SetTarget("/opt/clocks/Alarm.exe");
  f.show();
  f.ButtonOK->click();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], home_ / ".config/autostart/Alarm.lnk");
  EXPECT_EQ(saved[1], home_ / "data/applications/デスクトップ時計/Alarm.lnk");
  ASSERT_EQ(messages_.size(), 1u);
  // The thrown text is shown with a full stop added, under the application's name as caption.
  EXPECT_EQ(messages_[0].text, "リンクを作成できません.");
  EXPECT_EQ(messages_[0].caption, QGuiApplication::applicationName().toStdString());
  EXPECT_TRUE(f.isVisible());  // the dialog stays open
}

// Wherever the maker runs from, a link's icon is one that the desktop finds.
TEST_F(ShortcutTest, TheLinkIconIsTheThemeIconInstalledElseAFileThatExists) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made under the temporary folder
    const char* maker;               // the maker's program file there
    std::string icon;                // "" when a written copy in the data home is expected
  };
  // Where the icon copy is written when neither a theme icon nor a file beside the program is
  // found.
  const std::string copy = home_ / "data/clockkit/tolvane.png";
  const Case cases[] = {
      {"installed", {"usr/share/icons/hicolor/48x48/apps/tolvane.png"}, "usr/bin/brasswick", "tolvane"},
      {"a build folder", {"build/bin/tolvane.png"}, "build/bin/brasswick", home_ / "build/bin/tolvane.png"},
      {"a folder of its own", {}, "Clocks/brasswick", ""},
      {"a folder of its own, the copy made before", {}, "Clocks/brasswick", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(home_ / c.maker).parent_path());
    for (const std::string& f : c.files) {
      fs::create_directories(fs::path(home_ / f).parent_path());
      std::ofstream(home_ / f) << "png";
    }
    platform::SetProgramFileNameForTest(home_ / c.maker);
    const std::string icon = maker::ClockLinkIcon();
    if (!c.icon.empty()) {
      EXPECT_EQ(icon, c.icon);
    } else {
      EXPECT_EQ(icon, copy);
      // Bytes 1 to 3 of a PNG file spell PNG, so this checks that a real PNG was written and not
      // the test's placeholder text.
      EXPECT_EQ(ReadText(copy).substr(1, 3), "PNG");
    }
    // Each case's files are removed so the next case cannot find them.
    for (const std::string& f : c.files) fs::remove(home_ / f);
  }
  // Restores the real program file name for later tests.
  platform::SetProgramFileNameForTest("");
}

TEST(DesktopEntry, ExecQuotesThePathAndEscapesWhatTheFormatReserves) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Clocks/DoRedoz.exe", "Exec=\"/home/u/Clocks/DoRedoz.exe\""},
      {"/home/u/My Clocks/時計.exe", "Exec=\"/home/u/My Clocks/時計.exe\""},
      {"/a/$x`y\"z.exe", "Exec=\"/a/\\\\$x\\\\`y\\\\\"z.exe\""},
      {"/a/b\\c.exe", "Exec=\"/a/b\\\\\\\\c.exe\""},
      {"/a/100%.exe", "Exec=\"/a/100%%.exe\""},
  };
  for (const auto& [path, exec] : cases) {
    const std::string text = platform::DesktopEntryText({path, "/a/", ""}, "n");
    EXPECT_NE(text.find("\n" + exec + "\n"), std::string::npos) << text;
  }
  // A .lnk file name is turned into the matching .desktop name.
  EXPECT_EQ(platform::DesktopEntryFileName("/x/DoRedoz.lnk"), "/x/DoRedoz.desktop");
  // Folder ids 0 and 0x10 must give the same path.
  EXPECT_EQ(platform::GetShellFolderPath(0), platform::GetShellFolderPath(0x10));
}

}  // namespace
