// Reading the hands file (Hands.dat): INI text with one section per hand set
// ("Hand<n>", "X" appended when the set is not symmetrical), key CP for the
// centre-disc size and H<i>, M<i>, S<i> for the points "angle,length".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/hand_model.h"

namespace maker {

// The maker's hand sets: four parallel lists. Slot 0 is the working set
// that the clock writer fills; imported sets follow from slot 1.
struct HandSetLists {
  std::vector<engine::HandPolygon> Hour{1}, Minute{1}, Second{1};
  std::vector<double> CenterSize{0.0};

  // Cuts all four lists back to the working set alone.
  void ResetToWorking();
  // Highest set index (0 when only the working set is held).
  int LastIndex() const { return int(CenterSize.size()) - 1; }
};

// Result of an import: the number of sections seen and of sets dropped.
struct ImportResult {
  int Sections = 0;
  int Dropped = 0;
};

// Appends every readable section of the file as a set after those already
// held. A section that fails to parse (a bad number, an empty or missing CP)
// is dropped. Symmetrical sets are completed with the mirrored points
// (2 pi - angle). A file that cannot be read gives no sections; nothing is
// raised for it.
ImportResult ImportHandSetsFromFile(const std::string& fileName, HandSetLists& lists);
ImportResult ImportHandSetsFromText(const std::string& text, HandSetLists& lists);

}  // namespace maker
