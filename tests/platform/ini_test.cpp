// The INI engine meets a folder where a settings file should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "platform/ini_sections.h"

#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(IniFile, AFolderInTheFilesPlaceReadsAsNoFile) {
  const fs::path dir = fs::temp_directory_path() / ("ini_folder_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Clock.ini");
  const std::string file = (dir / "Clock.ini").string();
  EXPECT_EQ(platform::GetProfileString(file, "CONFIG", "Left", "dflt"), "dflt");
  EXPECT_FALSE(platform::WriteProfileString(file, "CONFIG", "Left", "5"));
  fs::remove_all(dir);
}

TEST(IniFile, AByteOrderMarkBeforeTheFirstSectionIsSkipped) {
  const fs::path dir = fs::temp_directory_path() / ("ini_bom_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "Hands.dat").string();
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF[Hand0]\r\nCP=0.05\r\n";
  EXPECT_EQ(platform::GetProfileString(file, "Hand0", "CP", "none"), "0.05");
  fs::remove_all(dir);
}

TEST(IniSections, ANewFileWrittenWholeHasTheBytesOfKeyByKeyWritesIntoAnEmptyOne) {
  using platform::IniSection;
  const fs::path dir = fs::temp_directory_path() / ("ini_whole_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<std::vector<IniSection>> cases = {
      {{"Hand0", {{"CP", "0.5"}, {"H0", "0,1"}}}, {"Hand1X", {{"CP", "0"}}}},
      {{"a", {{"k", "1"}}}, {"empty", {}}, {"A", {{"K", "2"}, {"j", "3"}}}},  // one section twice
      {{"s", {{"k", "1"}, {"K", "2"}}}},                                      // one key twice
      {{" s ", {{"k", "1"}}}, {"s", {{" k", "2"}, {"k=x", "3"}, {";c", "4"}, {"[k", "5"}}}},
      {{"時計", {{"鍵", "値"}}}, {"a]b", {{"k", "v"}}}},
      {{"s", {}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path whole = dir / "whole.ini", keyed = dir / "keyed.ini";
    fs::remove(whole);
    fs::remove(keyed);
    std::ofstream(whole, std::ios::binary) << "[old]\r\nkept=no\r\n";
    ASSERT_TRUE(platform::ReplaceIniFile(whole.string(), cases[i]));
    for (const auto& s : cases[i])
      for (const auto& e : s.Entries) ASSERT_TRUE(platform::WriteProfileString(keyed.string(), s.Name, e.Key, e.Value));
    EXPECT_EQ(slurp(whole), cases[i].back().Entries.empty() && cases[i].size() == 1 ? "[old]\r\nkept=no\r\n"
                                                                                     : slurp(keyed));
  }
  fs::remove_all(dir);
}

// Where a key read finds its value: the first block of the section (names
// without regard to ASCII case, blanks around them dropped), the key's first
// line there; lines before the first section, comments and later blocks of
// the same name are not looked at. The reader of a pass answers the same as
// single reads, from the file as it was when the pass began.
TEST(IniFile, KeyReadsFindTheFirstKeyOfTheFirstBlockAndAPassReadsTheFileOnce) {
  const fs::path dir = fs::temp_directory_path() / ("ini_find_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "Clock.ini").string();
  std::ofstream(file, std::ios::binary)
      << "k=preamble\r\n[a]\r\nk=1\r\nK=2\r\n;j=comment\r\n[b]\n k = \"two\" \n[A]\r\nk=3\r\nj=4\r\n"
         "  [ Spaced ]  \r\nk=5\r\n[open\r\nk=6\r\n[x]y=7\r\nk=8\r\n[]\r\nk=9\r\n["
      << platform::Utf8ToSjis("時計") << "]\r\nk=10\r\n[last]";
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"a", "k", "1"},       {"A", "K", "1"},  {"a", "j", "-"},  {"B", "k", "two"}, {"spaced", "k", "5"},
      {"open", "k", "6"},    {"x", "k", "8"},  {"x", "y", "-"},  {"", "k", "9"},    {"時計", "K", "10"},
      {"last", "k", "-"},    {"none", "k", "-"}, {"a", ";j", "-"},
  };
  const platform::IniFileReader pass(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(platform::GetProfileString(file, c.section, c.key, "-"), c.value);
    EXPECT_EQ(pass.ReadString(c.section, c.key, "-"), c.value);
  }
  std::ofstream(file, std::ios::binary) << "[a]\r\nk=changed\r\n";
  EXPECT_EQ(platform::IniFile(file).ReadString("a", "k", "-"), "changed");
  EXPECT_EQ(pass.ReadString("a", "k", "-"), "1");
  EXPECT_EQ(pass.ReadInteger("A", "k", 0), 1);
  fs::remove(file);
  EXPECT_EQ(platform::IniFileReader(file).ReadBool("a", "k", true), true);
  fs::remove_all(dir);
}
