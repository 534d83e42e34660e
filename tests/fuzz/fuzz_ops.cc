// libFuzzer target: the fuzzer's bytes choose the operations that the differential interpreter
// runs on the library and the model; the first byte chooses exact or fault mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/interp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  model::ByteSource src(data + 1, size - 1);
  model::RunOptions opt;
  opt.faults = (data[0] & 1) != 0;
  opt.ops = 64;
  opt.max_records = 3000;
  const std::string why = model::Run(src, opt);
  if (!why.empty()) {
    std::fprintf(stderr, "library and model disagree: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
