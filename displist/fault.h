// Fault injection for tests. A build with DISPLIST_FAULTS defined lets a test make the k-th call
// of a platform operation fail, or come up short; in every other build Hit() is constant false
// and the platform layer compiles to its plain form.
#ifndef DISPLIST_FAULT_H_
#define DISPLIST_FAULT_H_

namespace displist {
namespace fault {

// kFileId: the identity of a file just opened for a transfer cannot be had.
enum Op { kAlloc, kTempDir, kCreate, kOpen, kFileId, kSeek, kWrite, kRead, kClose, kOps };
enum Mode {
  kFail,   // the call fails without effect
  kShort,  // a write or read moves half its bytes, then fails (write) or meets the end (read)
};

#ifdef DISPLIST_FAULTS
// From now on, the at-th call of op (1 = the next one) fails as mode says; with sticky, every
// call of op from then on until Disarm.
void Arm(Op op, long at, Mode mode = kFail, bool sticky = false);
void Disarm();
// Calls of op since the last Arm or Disarm.
long Calls(Op op);
// Counts a call of op; true when it must fail, with *mode telling how.
bool Hit(Op op, Mode* mode = nullptr);
// Shows a test each new file's descriptor before it is closed, so that it can check how the
// file was opened; null (the default) to look away.
extern void (*on_created)(int fd);
inline void Created(int fd) {
  if (on_created != nullptr) on_created(fd);
}
// The same for the descriptor of each transfer, once its file is open.
extern void (*on_opened)(int fd);
inline void Opened(int fd) {
  if (on_opened != nullptr) on_opened(fd);
}
#else
inline bool Hit(Op, Mode* = nullptr) {
  return false;
}
inline void Created(int) {}
inline void Opened(int) {}
#endif

}  // namespace fault
}  // namespace displist

#endif  // DISPLIST_FAULT_H_
