// A pattern hatch's lines as records (records.h: kHatchLine, then its kHatchDash), after the
// hatch's head and before its boundary.
#ifndef DXFVIEW_READING_PATTERN_RECORDS_H_
#define DXFVIEW_READING_PATTERN_RECORDS_H_

#include <functional>
#include <vector>

#include "reading/dxf/entities.h"

namespace dxfview {

// put appends a record (kind, five values) and says whether the list took it. A line with a
// number the list would refuse is left out with its dashes, so that none goes to another line.
using PutPattern = std::function<bool(char, double, double, double, double, double)>;
void PatternRecords(const std::vector<dxf::PatternLineData>& lines, const PutPattern& put);

}  // namespace dxfview

#endif  // DXFVIEW_READING_PATTERN_RECORDS_H_
