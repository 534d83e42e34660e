// The first stage, reading: takes a DXF file, standard input or the built-in sample, and gives
// the records of records.h, appended to a display list, with the layers and counts the later
// stages need.
//
// Reads a DXF drawing (ASCII or binary) with the reader of reading/dxf/ and appends its entities
// to a display list in file order. Entities whose numbers are not finite or beyond kMaxMagnitude
// are left out (and counted), so that no arithmetic on them overflows; texts longer than the list
// keeps are cut here, at a UTF-8 character boundary.
#ifndef DXFVIEW_READER_H_
#define DXFVIEW_READER_H_

#include <displist/displist.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reading/dxf/tokenizer.h"
#include "reading/layouts.h"
#include "records.h"

namespace dxfview {

struct Layer {
  std::string name;
  int colour = 7;       // ACI
  bool hidden = false;  // off or frozen
  bool frozen = false;  // frozen: the attributes of its inserts hide with it, whatever their layer
  int linetype = 0;     // its linetype's index (0: continuous)
  int weight = -3;      // its lineweight in hundredths of a millimetre; negative: the default
};

// Coordinates, sizes, scales and angles beyond this are taken as damage, not geometry.
constexpr double kMaxMagnitude = 1e100;
inline bool InRange(double v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude;
}
// The longest text the list stores whole.
constexpr std::size_t kMaxText = 2047;

struct ReadResult {
  bool ok = false;  // something of the drawing was read (!Fatal(outcome))
  Outcome outcome = Outcome::kUnreadable;
  std::string problem;  // what is wrong and where, empty for a whole drawing
  long values_cut = 0;  // lines cut to the parser's 1023 bytes
  long first_cut_line = 0;
  long texts_cut = 0;            // texts cut to kMaxText bytes
  long left_out = 0;             // entities and vertices with numbers out of range or not numbers
  long not_numbers = 0;          // of them, objects with a value that is not a number
  std::string first_not_number;  // the first of those: where, and what it holds
  long entities = 0;             // entities stored (model space and blocks)
  long records = 0;              // records appended, with vertices and continuations
  long blocks = 0;
  long missing_blocks = 0;  // inserts (and MINSERTs) of a block the drawing never defines
  long text_bytes = 0;
  std::map<std::string, long> skipped;  // entity kinds the viewer does not draw
  std::map<std::string, long> paper;    // paper-space entities left out, by kind (KindName)
  std::vector<Layer> layers;
  // The extent of model space as the parser delivered it, for checking the list's own; empty
  // unless asked for (parser_extent).
  Box extent;
  // What the extent walk would find in the list, gathered from the records as they were
  // appended (known unless reading stopped on an exception or the list cut a text): the
  // extent, the bounds a picture shows, and the entity records.
  bool appended_known = false;
  Box appended_extent, appended_bounds;
  long appended_entities = 0;
  int list_error = DL_OK;  // the first failure the list reported while reading
  Layouts layouts;         // paper space, for a layout's picture
};

// Reads the readable regular file at path (anything else is refused: a directory, a device).
// progress, when given, is called now and then with the entities read so far.
// parser_extent: gather the extent as the parser delivers it (ReadResult::extent), which only
// a check of the list's own needs (a few percent of reading a large drawing).
ReadResult ReadDxf(const std::string& path, DISPLIST& list,
                   const std::function<void(long)>& progress = nullptr, bool parser_extent = true);
// Reads standard input from where it stands, in one pass: a regular file, a pipe or a socket.
ReadResult ReadStandardInput(DISPLIST& list, const std::function<void(long)>& progress = nullptr,
                             bool parser_extent = true);
// Reads what the tokens give; an object larger than max_object bytes ends the reading.
ReadResult ReadDxf(dxf::Tokenizer& tokens, DISPLIST& list,
                   const std::function<void(long)>& progress = nullptr, bool parser_extent = true,
                   std::size_t max_object = std::size_t(16) << 20);
// Reads size bytes at data.
ReadResult ReadDxf(const char* data, std::size_t size, DISPLIST& list,
                   const std::function<void(long)>& progress = nullptr, bool parser_extent = true);

}  // namespace dxfview

#endif  // DXFVIEW_READER_H_
