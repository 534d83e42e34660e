// Runs operations chosen by a source of numbers (a seeded generator, or a fuzzer's bytes) on a
// DISPLIST and on the model together, and says where they first disagree.
#ifndef DISPLIST_TESTS_MODEL_INTERP_H_
#define DISPLIST_TESTS_MODEL_INTERP_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace model {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint32_t Get(std::uint32_t bound) = 0;  // 0 .. bound-1
  virtual bool Done() const = 0;
};

class RandomSource : public Source {
 public:
  explicit RandomSource(std::uint64_t seed) : rng_(seed) {}
  std::uint32_t Get(std::uint32_t bound) override {
    return bound ? std::uint32_t(rng_() % bound) : 0;
  }
  bool Done() const override { return false; }

 private:
  std::mt19937_64 rng_;
};

class ByteSource : public Source {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint32_t Get(std::uint32_t bound) override {
    std::uint32_t v = 0;
    for (int i = 0; i < 3 && p_ < end_; ++i) v = v << 8 | *p_++;
    return bound ? v % bound : 0;
  }
  bool Done() const override { return p_ >= end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

struct RunOptions {
  int ops = 200;        // operations in the sequence
  bool faults = false;  // arm platform faults at random calls (needs the seam build)
  std::int64_t max_records = 4000;
};

// Runs one sequence; returns "" when library and model agreed throughout, otherwise what
// differed and at which operation.
std::string Run(Source& src, const RunOptions& opt);

}  // namespace model

#endif  // DISPLIST_TESTS_MODEL_INTERP_H_
