/*
 * Counts calls per operation and compares each count with the one armed plan; Arm and Disarm
 * restart the counts.
 */
#include "displist/fault.h"

namespace displist {
namespace fault {
namespace {

struct Plan {
  // kOps is no real operation, so a default plan matches none.
  Op op = kOps;
  long at = 0;
  Mode mode = kFail;
  bool sticky = false;
};
Plan plan;
long calls[kOps];

void ResetCalls() {
  for (long& c : calls) c = 0;
}

}  // namespace

void (*on_created)(int fd) = nullptr;
void (*on_opened)(int fd) = nullptr;

void Arm(Op op, long at, Mode mode, bool sticky) {
  ResetCalls();
  plan = Plan{op, at, mode, sticky};
}

void Disarm() {
  ResetCalls();
  plan = Plan{};
}

long Calls(Op op) {
  return calls[op];
}

bool Hit(Op op, Mode* mode) {
  long n = ++calls[op];
  // With at = 3, a sticky plan hits from call 3 on, otherwise call 3 alone.
  if (op != plan.op || (plan.sticky ? n < plan.at : n != plan.at)) return false;
  if (mode != nullptr) *mode = plan.mode;
  return true;
}

}  // namespace fault
}  // namespace displist
