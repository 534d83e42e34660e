// Random sequences of every public operation, on the library and on the model together.
//
//   DISPLIST_DIFF_SEQUENCES=N  sequences per test (default 150; longer runs are one variable away)
//   DISPLIST_DIFF_SEED=S       replays the one sequence S, as printed by a failure
//   DISPLIST_DIFF_OPS=K        operations per sequence (default 200)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/interp.h"

namespace {

long Env(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

void Sequences(bool faults) {
  model::RunOptions opt;
  opt.faults = faults;
  opt.ops = int(Env("DISPLIST_DIFF_OPS", 200));
  const long only = Env("DISPLIST_DIFF_SEED", 0);
  const long count = Env("DISPLIST_DIFF_SEQUENCES", 150);
  for (long seed = only ? only : 1; seed <= (only ? only : count); ++seed) {
    model::RandomSource src(std::uint64_t(seed) * 2 + (faults ? 1 : 0));
    std::string why = model::Run(src, opt);
    ASSERT_EQ(why, "") << "seed " << seed << "; replay: DISPLIST_DIFF_SEED=" << seed
                       << " --gtest_filter="
                       << testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()
                       << "." << testing::UnitTest::GetInstance()->current_test_info()->name();
  }
}

}  // namespace

TEST(Differential, EveryStepAgreesWithTheModel) {
  Sequences(false);
}
TEST(Differential, UnderFaultsNothingStoredIsLostOrChanged) {
  Sequences(true);
}
