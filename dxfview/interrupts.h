// A run interrupted by SIGINT, SIGTERM or SIGHUP leaves nothing behind: the list's two files
// (the drawing's contents) and the new file of the picture are removed, and dxfview exits with
// status 128 + the signal. The handler does only that, with unlink and _exit, which are safe in
// it wherever the run stands (in a read of a pipe, in the reader, in cairo); the files are gone
// once the process is, as their last descriptors close with it.
#ifndef DXFVIEW_INTERRUPTS_H_
#define DXFVIEW_INTERRUPTS_H_

namespace dxfview {

// The files the handler removes: the list's group and text files, the picture's new file.
enum class Leftover { kGroups, kTexts, kPicture };

// Installs the handler for the signals that are not ignored (a run under nohup keeps them so).
void CatchInterrupts();

// Holds the signals back while a file is made or removed and its name kept or forgotten, so
// that the handler never sees a file without its name, or a name whose file is gone and might
// be another's; a signal that came meanwhile is taken when the last hold ends.
class HoldInterrupts {
 public:
  HoldInterrupts();
  ~HoldInterrupts();
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;
};

// Kept and forgotten under a hold only; a name too long to keep is not removed.
void KeepLeftover(Leftover which, const char* name);
void ForgetLeftover(Leftover which);

}  // namespace dxfview

#endif  // DXFVIEW_INTERRUPTS_H_
