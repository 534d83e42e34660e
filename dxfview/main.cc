// dxfview: reads a DXF drawing into a display list and renders it to SVG or PNG (by the
// output's extension), working only from the list once the drawing is read. What it does and
// its exit statuses: kHelp below.
#include <displist/displist.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "frontend/viewports.h"
#include "frontend/walks.h"
#include "interrupts.h"
#include "output/output_file.h"
#include "output/png_picture.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "reading/sample.h"
#ifdef DXFVIEW_SERVE
#include "serve/server.h"
#endif

namespace {

// Exit statuses.
constexpr int kDrawn = 0;    // read whole and drawn
constexpr int kFailed = 1;   // nothing drawn, or the list or the SVG failed
constexpr int kUsage = 2;    // the command line is wrong
constexpr int kPartial = 3;  // drawn, but not all of the drawing could be read

// A PNG is drawn whole in memory, 4 bytes a pixel (cairo's RGB24), and takes time in
// proportion to its pixels: a picture larger than this is refused rather than attempted.
constexpr long long kMaxRasterBytes = 256ll << 20;
constexpr long long kMaxRasterPixels = kMaxRasterBytes / 4;  // 8192 x 8192

// help2man reads this: a usage line, a description, the options, the exit statuses.
const char kHelp[] =
    "Usage: dxfview [OPTION]... [DRAWING.dxf|- [OUT.svg|OUT.png]]\n"
    "  or:  dxfview [OPTION]... --sample [OUT.svg|OUT.png]\n"
    "Read a DXF drawing, ASCII or binary, into a display list and render it from the list to\n"
    "SVG or PNG.\n"
    "\n"
    "With -, the drawing is standard input (a file or a pipe, read in one pass). With no\n"
    "DRAWING, or with --sample, dxfview reads its own sample floor plan. The picture is\n"
    "out.svg unless given; its name's extension, .svg or .png, says which it is. It prints\n"
    "what it did: entities read and stored, those it does not draw, groups and text blocks\n"
    "used, the sizes of the list's temporary files, times and peak memory.\n"
    "\n"
    "The picture is written to a new file beside OUT and put in its place only when it is\n"
    "complete: a run that fails, or is interrupted, leaves an existing OUT (or the file a\n"
    "symbolic link OUT names) as it was. Interrupted by SIGINT, SIGTERM or SIGHUP, dxfview\n"
    "removes the list's temporary files and the unfinished picture and exits with status\n"
    "128 + the signal's number.\n"
    "\n"
    "Options:\n"
    "  --select X0,Y0,X1,Y1  mark the entities whose reference point lies in the window\n"
    "                        (drawn highlighted)\n"
    "  --copy DX,DY          append copies of the selected entities moved by DX,DY\n"
    "  --window X0,Y0,X1,Y1  draw only the part of model space in the window\n"
    "  --layout [NAME]       draw paper-space layout NAME (alone, or --layout=: the first\n"
    "                        in tab order) as it prints: its entities, and model space\n"
    "                        through its viewports\n"
    "  --size W[xH]          a PNG's size in pixels (2000 on the longer side unless given;\n"
    "                        with W alone, the other side follows the picture's shape);\n"
    "                        each side at most 16384 and the whole at most 67108864 pixels\n"
    "                        (8192 x 8192): a PNG is drawn in memory, 4 bytes a pixel (256\n"
    "                        MB at most), and takes time in proportion to its pixels\n"
    "  --sample              read the built-in sample drawing\n"
    "  --serve               read the drawing once and serve a page that shows it in a\n"
    "                        browser until SIGINT or SIGTERM; the first line on stdout is\n"
    "                        the address to open, with its token\n"
    "  --port N              --serve's port (8080 unless given; 0: any free one)\n"
    "  --bind ADDR           --serve's address (127.0.0.1 unless given)\n"
    "  --check               exit 1 unless the list gave back every entity the parser\n"
    "                        delivered and the drawing's extent\n"
    "  --help                print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "A drawing that ends early or is damaged is drawn as far as it could be read, and stderr\n"
    "says where it stopped. Texts longer than 2047 bytes are cut at a character boundary and\n"
    "lines longer than 1023 bytes are cut; entities with numbers beyond 1e100, or with a value\n"
    "that is not a number where DXF wants one, are left out; each is counted in the summary\n"
    "and said on stderr.\n"
    "\n"
    "Exit status:\n"
    "  0  the drawing was read whole and drawn\n"
    "  1  nothing was drawn: the input is not a readable regular file (or, for -, a pipe)\n"
    "     or not a DXF drawing (empty, text, other bytes); or the list or the picture\n"
    "     failed; or --check found a difference\n"
    "  2  the command line is wrong: an option, an output that is the drawing itself, or a\n"
    "     picture larger than --size allows\n"
    "  3  drawn, but not all of it: the drawing ends early or is damaged, or entities were\n"
    "     left out, or the picture's bounds left copies of blocks or texts out\n"
    "  128+N  interrupted by signal N (130: SIGINT)\n";

const char kTry[] =
    "Usage: dxfview [--select X0,Y0,X1,Y1] [--copy DX,DY] [--window X0,Y0,X1,Y1] "
    "[--size W[xH]] [--layout [NAME]] [--check] [--sample] [DRAWING.dxf|- [OUT.svg|OUT.png]]\n"
    "Try 'dxfview --help' for more.\n";

using Clock = std::chrono::steady_clock;

// The host's view of the list's state, for the summary only.
struct Viewer : DISPLIST {
  long Groups() const { return long(LastGrup) + 1; }
  long Blocks() const { return long(LastTXBlk) + 1; }
  static long long Size(const char* p) {
    struct stat st;
    return p != nullptr && stat(p, &st) == 0 ? (long long)st.st_size : -1;
  }
  long long GroupFileBytes() const { return Size(GrupFileName); }
  long long TextFileBytes() const { return Size(TXFileName); }
  // For the interrupt handler, which removes them.
  void KeepFileNames() const {
    dxfview::KeepLeftover(dxfview::Leftover::kGroups, GrupFileName);
    dxfview::KeepLeftover(dxfview::Leftover::kTexts, TXFileName);
  }
};

double Seconds(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Progress on a terminal, once a walk has taken more than a second.
dxfview::Progress ProgressFor(const char* what, long total) {
  if (!isatty(2)) return nullptr;
  auto t0 = Clock::now();
  return [what, total, t0](long n) {
    if (Seconds(t0) > 1 && total > 0) std::fprintf(stderr, "\r%s: %3ld%%", what, n * 100 / total);
  };
}
// Reading: the entities so far, since the drawing's size in entities is not known.
std::function<void(long)> ReadingProgress() {
  if (!isatty(2)) return nullptr;
  auto t0 = Clock::now();
  return [t0](long n) {
    if (Seconds(t0) > 1) std::fprintf(stderr, "\rread: %ld entities", n);
  };
}
void EndProgress() {
  if (isatty(2)) std::fprintf(stderr, "\r%40s\r", "");
}

// n numbers separated by commas, each finite and within the magnitude drawings may have.
bool ParseNumbers(const char* s, double* v, int n) {
  for (int i = 0; i < n; ++i) {
    char* end;
    v[i] = std::strtod(s, &end);
    if (end == s || (i + 1 < n && *end != ',') || (i + 1 == n && *end != '\0')) return false;
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > dxfview::kMaxMagnitude) return false;
    s = end + 1;
  }
  return true;
}

// W or WxH, each 1 to kMaxPixels.
bool ParseSize(const char* s, int* w, int* h) {
  char* end;
  const long a = std::strtol(s, &end, 10);
  long b = 0;
  if (*end == 'x') {
    const char* t = end + 1;
    b = std::strtol(t, &end, 10);
    if (end == t || b < 1 || b > dxfview::kMaxPixels) return false;
  }
  if (*end != '\0' || a < 1 || a > dxfview::kMaxPixels) return false;
  *w = int(a), *h = int(b);
  return true;
}

// False, with the reason on stderr, for a picture whose raster would take more than
// kMaxRasterBytes.
bool RasterFits(const char* asked, int w, int h) {
  const long long pixels = (long long)w * h;
  if (pixels <= kMaxRasterPixels) return true;
  std::fprintf(stderr,
               "dxfview: --size %s: a picture of %d x %d pixels would take %lld MB of memory, more "
               "than the %lld MB dxfview gives a picture (%lld pixels, 8192 x 8192); ask for a "
               "smaller size\n",
               asked, w, h, (pixels * 4 + (1 << 20) - 1) >> 20, kMaxRasterBytes >> 20,
               kMaxRasterPixels);
  return false;
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// What the command line asks for.
struct Options {
  std::string in, out = "out.svg";
  std::string size;  // as asked
  bool check = false, select = false, copy = false, window = false, png = false;
  bool sample = false, standard_input = false;
  bool layout = false;
  std::string layout_name;  // empty: the first
  double win[4] = {0, 0, 0, 0}, move[2] = {0, 0}, view[4] = {0, 0, 0, 0};
  int want_w = 0, want_h = 0;
  bool serve = false;  // dxfview --serve: the drawing in a browser (serve/server.h)
  std::string bind = "127.0.0.1";
  long port = 8080;
};

// Fills o from the command line; returns -1 to go on, or the exit status (--help, --version,
// a wrong command line).
int ParseOptions(int argc, char** argv, Options& o) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kHelp, stdout);
      return kDrawn;
    } else if (a == "--version") {
      std::printf("dxfview %s\n", DXFVIEW_VERSION);
      return kDrawn;
    } else if (a == "--serve") {
      o.serve = true;
    } else if (a == "--bind" && i + 1 < argc && argv[i + 1][0] != '\0') {
      o.bind = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      char* end;
      o.port = std::strtol(argv[i + 1], &end, 10);
      if (*end != '\0' || end == argv[i + 1] || o.port < 0 || o.port > 65535) {
        std::fprintf(stderr, "dxfview: --port %s: want a port from 0 (any free one) to 65535\n",
                     argv[i + 1]);
        return kUsage;
      }
      ++i;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--sample") {
      o.sample = true;
    } else if (a == "--select" && i + 1 < argc && ParseNumbers(argv[i + 1], o.win, 4)) {
      o.select = true, ++i;
    } else if (a == "--copy" && i + 1 < argc && ParseNumbers(argv[i + 1], o.move, 2)) {
      o.copy = true, ++i;
    } else if (a == "--window" && i + 1 < argc) {
      const double* v = o.view;
      if (!ParseNumbers(argv[i + 1], o.view, 4) || !(v[2] > v[0]) || !(v[3] > v[1])) {
        std::fprintf(stderr, "dxfview: --window %s: want X0,Y0,X1,Y1 with X1 > X0 and Y1 > Y0\n%s",
                     argv[i + 1], kTry);
        return kUsage;
      }
      o.window = true, ++i;
    } else if (a == "--layout" || a.compare(0, 9, "--layout=") == 0) {
      // Alone, it is followed by an option, the drawing or the picture.
      o.layout = true;
      if (a.size() > 8)
        o.layout_name = a.substr(9);
      else if (i + 1 < argc && argv[i + 1][0] != '-' && !EndsWith(argv[i + 1], ".dxf") &&
               !EndsWith(argv[i + 1], ".svg") && !EndsWith(argv[i + 1], ".png"))
        o.layout_name = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[i + 1], &o.want_w, &o.want_h)) {
        std::fprintf(stderr, "dxfview: --size %s: want W or WxH, whole pixels from 1 to %d\n%s",
                     argv[i + 1], dxfview::kMaxPixels, kTry);
        return kUsage;
      }
      if (o.want_h > 0 && !RasterFits(argv[i + 1], o.want_w, o.want_h)) return kUsage;
      o.size = argv[i + 1], ++i;
    } else if ((a.empty() || a[0] != '-' || a == "-") && files < 2) {
      (files++ == 0 ? o.in : o.out) = a;
    } else {
      std::fprintf(stderr, "dxfview: %s: %s\n%s", a.c_str(),
                   files == 2 && a[0] != '-' ? "one file too many" : "not understood", kTry);
      return kUsage;
    }
  }
  if (o.sample && files == 2) {
    std::fprintf(stderr, "dxfview: %s: one file too many (--sample reads no drawing)\n%s",
                 o.out.c_str(), kTry);
    return kUsage;
  }
  if (o.serve && files == 2) {
    std::fprintf(stderr, "dxfview: %s: one file too many (--serve writes no picture)\n%s",
                 o.out.c_str(), kTry);
    return kUsage;
  }
#ifndef DXFVIEW_SERVE
  if (o.serve) {
    std::fprintf(stderr, "dxfview: --serve: this dxfview was built without cpp-httplib\n");
    return kUsage;
  }
#endif
  if (o.sample && files == 1) o.out = o.in, o.in.clear();
  if (o.in.empty() && files > 0 && !o.sample) {
    std::fprintf(stderr, "dxfview: an empty drawing name\n");
    return kUsage;
  }
  o.sample = o.in.empty();
  o.standard_input = o.in == "-";
  o.png = EndsWith(o.out, ".png");
  if (!o.png && !EndsWith(o.out, ".svg")) {
    std::fprintf(stderr, "dxfview: %s: unknown kind of picture; the name ends in .svg or .png\n",
                 o.out.c_str());
    return kUsage;
  }
  return -1;
}

// What one run did, step by step, for the summary.
struct Run {
  Viewer list;
  dxfview::OutputFile picture;
  dxfview::ReadResult read;
  dxfview::Counts walked, selected, copied, drawn;
  dxfview::Box extent;        // of the drawing as read
  dxfview::Box bounds;        // the extent and the texts' boxes: what the picture shows
  dxfview::Box shown;         // the extent with the copies
  dxfview::Box shown_bounds;  // the bounds with the copies
  double t_read = 0, t_extent = 0, t_select = 0, t_copy = 0, t_render = 0;
  dxfview::LayoutPlan layout;
  bool written = true;    // the picture, complete, in place of the output
  std::string not_drawn;  // what the PNG leaves out, in words
};

// The drawing as the summary and stderr name it.
const char* DrawingName(const Options& o) {
  return o.sample ? "(built-in sample)" : o.standard_input ? "(standard input)" : o.in.c_str();
}
const char* ShortName(const Options& o) {
  return o.sample ? "sample" : o.standard_input ? "standard input" : o.in.c_str();
}

// An output that is the drawing would be lost with it: refused before anything is written. (A
// drawing that cannot be looked at cannot be read either, and a failed read writes nothing.)
bool OutputIsInput(const Options& o) {
  if (o.sample) return false;
  struct stat in;
  if (o.standard_input ? fstat(STDIN_FILENO, &in) != 0 || !S_ISREG(in.st_mode)
                       : stat(o.in.c_str(), &in) != 0)
    return false;
  return o.in == o.out || dxfview::OutputFile::SameFile(o.out, in);
}

// Reads the drawing into the list; returns -1 to go on, or the exit status when nothing can be
// drawn.
int ReadDrawing(Options& o, Run& r) {
  if (r.list.GetErr() != DL_OK) {
    std::fprintf(stderr, "dxfview: cannot make the display list: error %d\n", r.list.GetErr());
    return kFailed;
  }
  if (OutputIsInput(o)) {
    std::fprintf(stderr, "dxfview: %s: the picture would be written over the drawing\n%s",
                 o.out.c_str(), kTry);
    return kUsage;
  }
  // Made before the drawing is read: a large one takes a while to learn the picture cannot
  // be written.
  {
    dxfview::HoldInterrupts hold;
    if (!r.picture.Open(o.out)) {
      const int e = errno;
      std::fprintf(stderr, "dxfview: cannot write %s: %s\n", o.out.c_str(), std::strerror(e));
      return kFailed;
    }
    dxfview::KeepLeftover(dxfview::Leftover::kPicture, r.picture.new_name().c_str());
  }
  const auto t0 = Clock::now();
  if (o.sample) {
    const std::string text = dxfview::SampleDrawing();
    r.read = dxfview::ReadDxf(text.data(), text.size(), r.list, ReadingProgress(), o.check);
  } else if (o.standard_input) {
    r.read = dxfview::ReadStandardInput(r.list, ReadingProgress(), o.check);
  } else {
    r.read = dxfview::ReadDxf(o.in, r.list, ReadingProgress(), o.check);
  }
  r.t_read = Seconds(t0);
  EndProgress();
  if (!r.read.ok) {
    std::fprintf(stderr, "dxfview: %s: %s\n", ShortName(o), r.read.problem.c_str());
    return kFailed;
  }
  return -1;
}

// The walks before the picture: the extent, the selection, the copies.
void Walk(const Options& o, Run& r) {
  // The extent as the records were appended is what a walk of the list would find; --check
  // walks the list to see that it does.
  auto t0 = Clock::now();
  if (r.read.appended_known && !o.check) {
    r.extent = r.read.appended_extent, r.bounds = r.read.appended_bounds;
    r.walked.records = r.read.records, r.walked.entities = r.read.appended_entities;
  } else {
    r.extent = dxfview::Extent(r.list, &r.walked, ProgressFor("extent", r.read.records), &r.bounds);
  }
  r.t_extent = Seconds(t0);
  EndProgress();

  if (o.select) {
    t0 = Clock::now();
    dxfview::Box w;
    w.Add(o.win[0], o.win[1]), w.Add(o.win[2], o.win[3]);
    r.selected = dxfview::Select(r.list, w, ProgressFor("select", r.read.records));
    r.t_select = Seconds(t0);
  }
  if (o.copy) {
    t0 = Clock::now();
    r.copied =
        dxfview::CopySelected(r.list, o.move[0], o.move[1], ProgressFor("copy", r.read.records));
    r.t_copy = Seconds(t0);
  }
  // The copies extend the drawing.
  dxfview::Counts after;
  r.shown_bounds = r.bounds;
  r.shown = o.copy ? dxfview::Extent(r.list, &after, nullptr, &r.shown_bounds) : r.extent;
}

// The last walk: the picture, written and put in place when complete; returns -1 to go on, or
// the exit status for a picture too large.
int RenderPicture(const Options& o, Run& r) {
  const auto t0 = Clock::now();
  dxfview::Box part;
  if (o.window) part.Add(o.view[0], o.view[1]), part.Add(o.view[2], o.view[3]);
  const auto progress = ProgressFor("render", r.read.records + r.copied.records);
  FILE* picture = r.picture.file();
  if (o.layout) {
    std::string why;
    if (!dxfview::PlanLayout(r.list, r.read, o.layout_name, &r.layout, &why)) {
      std::fprintf(stderr, "dxfview: %s: --layout: %s\n", ShortName(o), why.c_str());
      r.picture.Discard();
      dxfview::ForgetLeftover(dxfview::Leftover::kPicture);
      return kUsage;
    }
    r.shown = r.shown_bounds = r.layout.bounds;  // the paper
  }
  const dxfview::LayoutPlan* layout = o.layout ? &r.layout : nullptr;
  if (o.png) {
    int w, h;
    dxfview::PictureSize(r.shown_bounds, o.window ? &part : nullptr, o.want_w, o.want_h, &w, &h);
    // With one side asked, the other follows the drawing: known only now.
    if (!RasterFits(o.size.c_str(), w, h)) return kUsage;
    const dxfview::PngResult png =
        dxfview::RenderPng(r.list, r.read.layers, r.shown_bounds, o.window ? &part : nullptr, w, h,
                           picture, progress, layout);
    r.drawn = png.counts;
    r.not_drawn = png.left_out;
    if (!png.error.empty()) {
      EndProgress();
      std::fprintf(stderr, "dxfview: %s: %s\n", o.out.c_str(), png.error.c_str());
      r.written = false;
    }
  } else {
    r.drawn = dxfview::Render(r.list, r.read.layers, r.shown, picture, progress,
                              o.window ? &part : nullptr, &r.shown_bounds, layout);
  }
  // A list that failed holds part of the drawing: its picture is not the drawing's.
  const int list_err = r.list.GetErr() == DL_ERR_TEXTCUT ? DL_OK : r.list.GetErr();
  const bool complete = r.written && list_err == DL_OK && r.read.list_error == DL_OK;
  {
    dxfview::HoldInterrupts hold;
    if (complete) {
      // A write that failed on the way (a full disk) leaves the error flag, which fclose
      // ignores: Commit looks at both.
      r.written = r.picture.Commit();
    } else {
      r.picture.Discard();
      r.written = false;
    }
    dxfview::ForgetLeftover(dxfview::Leftover::kPicture);
  }
  r.t_render = Seconds(t0);
  EndProgress();
  return -1;
}

// What the run did, on stdout, and what went wrong, on stderr; returns the exit status.
int Summary(const Options& o, Run& r) {
  const dxfview::ReadResult& read = r.read;
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("drawing         %s\n", DrawingName(o));
  // A list that failed holds less than was read; the walk (or the records as they were
  // appended) says how much.
  if (read.list_error != DL_OK && r.walked.entities != read.entities)
    std::printf("entities        %ld read, %ld stored (%ld blocks)", read.entities,
                r.walked.entities, read.blocks);
  else
    std::printf("entities        %ld read and stored (%ld blocks)", read.entities, read.blocks);
  for (const auto& [kind, n] : read.skipped) std::printf(", %s %ld skipped", kind.c_str(), n);
  long paper = 0;
  for (const auto& kind : read.paper) paper += kind.second;
  if (paper > 0 && !(o.layout && r.layout.paper_entities > 0))  // drawn
    std::printf(", %ld in paper space left out", paper);
  std::printf("\nrecords         %ld in %ld groups; %ld text bytes in %ld blocks\n",
              r.walked.records + r.copied.copies, r.list.Groups(), read.text_bytes,
              r.list.Blocks());
  std::printf("walked          %ld entities (%ld drawn)\n", r.walked.entities, r.drawn.entities);
  if (o.select) std::printf("selected        %ld entities\n", r.selected.selected);
  if (o.copy) std::printf("copied          %ld entities\n", r.copied.copies);
  std::printf("temporary files group %lld bytes, text %lld bytes\n", r.list.GroupFileBytes(),
              r.list.TextFileBytes());
  const dxfview::Box& extent = r.extent;
  if (extent.empty())
    std::printf("extent          none\n");
  else
    std::printf("extent          %.6g %.6g .. %.6g %.6g\n", extent.x0, extent.y0, extent.x1,
                extent.y1);
  dxfview::PrintLayouts(read, o.layout ? &r.layout : nullptr);
  std::printf(
      "time            read %.3f s, extent %.3f s, select %.3f s, copy %.3f s, "
      "render %.3f s\n",
      r.t_read, r.t_extent, r.t_select, r.t_copy, r.t_render);
  std::printf("peak memory     %ld KB\n", ru.ru_maxrss);
  std::printf("%s%s\n", r.written ? "wrote           " : "not written     ", o.out.c_str());
  const char* name = ShortName(o);
  if (read.texts_cut > 0) {
    std::printf("texts cut       %ld longer than 2047 bytes\n", read.texts_cut);
    std::fprintf(stderr, "dxfview: %s: %ld texts longer than 2047 bytes, cut to 2047\n", name,
                 read.texts_cut);
  }
  if (read.values_cut > 0) {
    std::printf("lines cut       %ld longer than 1023 bytes\n", read.values_cut);
    std::fprintf(stderr,
                 "dxfview: %s: %ld lines longer than 1023 bytes, cut (the first at line %ld)\n",
                 name, read.values_cut, read.first_cut_line);
  }
  if (read.left_out > 0) {
    std::printf("left out        %ld entities or vertices with numbers out of range\n",
                read.left_out);
    std::fprintf(
        stderr,
        "dxfview: %s: %ld entities or vertices left out: numbers beyond 1e100 or not numbers\n",
        name, read.left_out);
    if (!read.first_not_number.empty())
      std::fprintf(stderr, "dxfview: %s: %s\n", name, read.first_not_number.c_str());
  }
  if (read.missing_blocks > 0) {
    std::printf("missing blocks  %ld inserts of blocks the drawing does not define\n",
                read.missing_blocks);
    std::fprintf(stderr,
                 "dxfview: %s: %ld inserts of blocks the drawing does not define, drawn as "
                 "nothing\n",
                 name, read.missing_blocks);
  }
  if (r.drawn.left_out > 0) {
    std::printf("not drawn       %ld inserts (of a block into itself, too deep or too many)\n",
                r.drawn.left_out);
    std::fprintf(stderr,
                 "dxfview: %s: %ld inserts not drawn: of a block that inserts itself, nested "
                 "deeper than 16, or past the picture's bound\n",
                 name, r.drawn.left_out);
  }
  if (!read.problem.empty()) {
    std::printf("incomplete      %s\n", read.problem.c_str());
    std::fprintf(stderr, "dxfview: %s: %s\n", name, read.problem.c_str());
  }

  const int list_err = r.list.GetErr() == DL_ERR_TEXTCUT ? DL_OK : r.list.GetErr();
  if (!r.not_drawn.empty()) {
    std::printf("not drawn       %s\n", r.not_drawn.c_str());
    std::fprintf(stderr, "dxfview: %s: not drawn: %s\n", o.out.c_str(), r.not_drawn.c_str());
  }
  if (r.drawn.patterns > 0) {
    std::printf("not drawn       %ld hatch patterns (too many lines: their boundaries alone)\n",
                r.drawn.patterns);
    std::fprintf(stderr,
                 "dxfview: %s: %ld hatch patterns with too many lines to draw, their boundaries "
                 "drawn alone\n",
                 name, r.drawn.patterns);
  }
  int rc = read.problem.empty() && read.left_out == 0 && r.not_drawn.empty() ? kDrawn : kPartial;
  if (!dxfview::SayLayoutLeftOut(r.layout, name)) rc = kPartial;
  if (read.missing_blocks > 0 || r.drawn.left_out > 0 || r.drawn.patterns > 0) rc = kPartial;
  if (!r.written || list_err != DL_OK || read.list_error != DL_OK) rc = kFailed;
  if (!r.written)
    std::fprintf(
        stderr, "dxfview: %s %s%s\n",
        list_err != DL_OK || read.list_error != DL_OK ? "did not write" : "cannot write",
        o.out.c_str(),
        list_err != DL_OK || read.list_error != DL_OK ? ": the picture would be incomplete" : "");
  if (read.list_error != DL_OK || list_err != DL_OK) {
    const int e = read.list_error != DL_OK ? read.list_error : list_err;
    std::printf("list failure    %d\n", e);
    std::fprintf(stderr, "dxfview: the display list failed (error %d): the drawing is incomplete\n",
                 e);
  }
  if (o.check) {
    const dxfview::Box& p = read.extent;
    auto same = [](double a, double b) {
      return (std::isinf(a) && std::isinf(b)) || std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a));
    };
    const bool ok = r.walked.entities == read.entities && same(extent.x0, p.x0) &&
                    same(extent.y0, p.y0) && same(extent.x1, p.x1) && same(extent.y1, p.y1);
    if (p.empty())
      std::printf("parser extent   none\n");
    else
      std::printf("parser extent   %.17g %.17g %.17g %.17g\n", p.x0, p.y0, p.x1, p.y1);
    std::printf("check           %s\n", ok ? "ok" : "MISMATCH");
    if (!ok) {
      rc = kFailed;
      std::fprintf(stderr,
                   "dxfview: %s: --check: the list gave back %ld entities and extent %s, the "
                   "parser %ld and %s\n",
                   name, r.walked.entities, dxfview::ExtentText(extent).c_str(), read.entities,
                   dxfview::ExtentText(p).c_str());
    }
  }
  return rc;
}

int Steps(Options& o, Run& r) {
  if (const int rc = ReadDrawing(o, r); rc >= 0) return rc;
  Walk(o, r);
  if (const int rc = RenderPicture(o, r); rc >= 0) return rc;
  return Summary(o, r);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the summary that goes away (dxfview ... | head) must not end dxfview before
  // the list has deleted its files: writes to it fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  if (const int rc = ParseOptions(argc, argv, options); rc >= 0) return rc;
  dxfview::CatchInterrupts();
#ifdef DXFVIEW_SERVE
  if (options.serve)
    return dxfview::serve::Serve(
        {options.sample ? "" : options.in, options.bind, int(options.port)});
#endif
  std::unique_ptr<Run> run;
  {
    dxfview::HoldInterrupts hold;
    run = std::make_unique<Run>();
    run->list.KeepFileNames();
  }
  int rc;
  try {
    rc = Steps(options, *run);
  } catch (const std::bad_alloc&) {
    // Whatever step ran out, the run ends in order: the list's files and the unfinished picture
    // go with run, below.
    std::fprintf(stderr, "dxfview: out of memory: nothing written\n");
    rc = kFailed;
  }
  dxfview::HoldInterrupts hold;
  run.reset();
  dxfview::ForgetLeftover(dxfview::Leftover::kGroups);
  dxfview::ForgetLeftover(dxfview::Leftover::kTexts);
  dxfview::ForgetLeftover(dxfview::Leftover::kPicture);
  return rc;
}
