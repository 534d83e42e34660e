// The floor of dxfview's time and memory: dxflib reads a drawing into an adapter that keeps
// nothing, the least any viewer built on dxflib can take.
//
//   dxf_floor drawing.dxf
//
// It counts the layers dxflib hands over (every drawing has layer 0), so that a file dxflib read
// nothing from is not reported as read. Meant for the benchmark's own
// drawings; dxfview is the program that guards against hostile ones.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

class Nothing : public DL_CreationAdapter {
 public:
  void addLayer(const DL_LayerData&) override { ++layers; }
  long layers = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s drawing.dxf\n", argv[0]);
    return 2;
  }
  // dxflib loops forever on a directory: only a regular file goes to it.
  struct stat st;
  if (stat(argv[1], &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a readable file\n", argv[1]);
    return 1;
  }
  Nothing nothing;
  auto dxf = std::make_unique<DL_Dxf>();
  if (!dxf->in(argv[1], &nothing) || nothing.layers == 0) {
    std::fprintf(stderr, "%s: dxflib read no drawing from it\n", argv[1]);
    return 1;
  }
  std::printf("%ld layers\n", nothing.layers);
  return 0;
}
