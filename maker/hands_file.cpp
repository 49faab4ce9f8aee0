/*
 * Reads INI sections of hand points into HandSetLists. Each section becomes one set, appended
 * after those already held: its H, M and S keys add points to the hour, minute and second
 * polygons, and CP gives the centre size. Sections with the same name all take their keys from the
 * first section of that name. A parse failure drops only that section and is counted in the
 * result. A set whose section name does not end in X gets mirrored points added.
 */
#include "maker/hands_file.h"

#include "platform/decimal_text.h"
#include "platform/ini_sections.h"

namespace maker {

namespace {

// Only a to z are changed, so a lower-case x at the end of a section name also marks an unmirrored
// set.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Thrown out of the key loop so that only the current section is dropped.
struct ParseFailure {};

double NumberOrFail(const std::string& text) {
  const auto v = platform::ParseDecimalText(text);
  if (!v) throw ParseFailure{};
  return *v;
}

engine::HandPoint PointOf(const std::string& value) {
  engine::HandPoint p;
  if (!platform::ParseDecimalPair(value, p.Angle, p.Length)) throw ParseFailure{};
  return p;
}

}  // namespace

// resize(1) keeps the contents of slot 0 and drops every imported set from slot 1 on.
void HandSetLists::ResetToWorking() {
  Hour.resize(1);
  Minute.resize(1);
  Second.resize(1);
  CenterSize.resize(1);
}

namespace {

ImportResult ImportSections(const std::vector<platform::IniSection>& sections, HandSetLists& lists) {
  ImportResult result;
  result.Sections = int(sections.size());
  // The first section of a name supplies the keys, as a lookup by name does.
  const std::vector<size_t> sources = platform::FirstSectionsOfNames(sections);
  for (size_t i = 0; i < sections.size(); ++i) {
    const platform::IniSection& sec = sections[i];
    const platform::IniSection* source = &sections[sources[i]];
    const platform::IniSectionValues values(*source);
    engine::HandPolygon hour, minute, second;
    double centre = 0;
    try {
      for (const auto& entry : source->Entries) {
        const std::string& key = entry.Key;
        // Any key starting with CP causes the section's CP value to be read, and a section without
        // a plain CP key then fails. The key then falls through to the letter test, which ignores
        // it because it starts with C.
        if (key.size() >= 2 && key[0] == 'C' && key[1] == 'P') {
          const std::string* cp = values.Of("CP");
          if (!cp) throw ParseFailure{};
          centre = NumberOrFail(*cp);
        }
        if (key.empty()) continue;
        // Keys are matched on their first letter only, so "H1", "Hx" and "Hour" all add an hour
        // point, in the order of the entries.
        engine::HandPolygon* target = key[0] == 'H' ? &hour : key[0] == 'M' ? &minute : key[0] == 'S' ? &second : nullptr;
        if (target) target->push_back(PointOf(*values.Of(key)));
      }
    } catch (const ParseFailure&) {
      ++result.Dropped;
      continue;
    }
    // An unnamed section counts as symmetrical; "Hand3X" and "Hand3x" do not.
    const bool symmetrical = sec.Name.empty() || UpperAscii(sec.Name.back()) != 'X';
    if (symmetrical) {
      hour = engine::ExpandSymmetrical(hour, engine::MirrorForm::TwoPiMinus);
      minute = engine::ExpandSymmetrical(minute, engine::MirrorForm::TwoPiMinus);
      second = engine::ExpandSymmetrical(second, engine::MirrorForm::TwoPiMinus);
    }
    lists.Hour.push_back(std::move(hour));
    lists.Minute.push_back(std::move(minute));
    lists.Second.push_back(std::move(second));
    // The four lists grow together, so one index names one set in each of them.
    lists.CenterSize.push_back(centre);
  }
  return result;
}

}  // namespace

ImportResult ImportHandSetsFromText(const std::string& text, HandSetLists& lists) {
  return ImportSections(platform::ParseIniSections(text), lists);
}

ImportResult ImportHandSetsFromFile(const std::string& fileName, HandSetLists& lists) {
  return ImportSections(platform::ReadIniSections(fileName), lists);
}

}  // namespace maker
