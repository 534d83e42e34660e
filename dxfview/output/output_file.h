// The output a run writes, and what it leaves of the one there before. The picture goes to a
// new file beside the output (made exclusively, so nothing planted there is written into), which
// is renamed over the output only once the picture is complete: a run that fails, or is
// interrupted, leaves an existing output (or the file a symbolic link names) as it was. An
// output that is not a regular file (a device, a FIFO) is written in place: it has nothing to
// keep and nowhere to rename to.
#ifndef DXFVIEW_OUTPUT_FILE_H_
#define DXFVIEW_OUTPUT_FILE_H_

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace dxfview {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // True when path names, through symbolic links, the file other describes (the same device
  // and inode).
  static bool SameFile(const std::string& path, const struct stat& other);

  // Makes the new file for the picture at path, through symbolic links to the file they name;
  // false, with errno, when it cannot be made (or path names a directory: EISDIR).
  bool Open(const std::string& path);
  FILE* file() const { return file_; }
  // The new file's name while it exists (empty for an output written in place).
  const std::string& new_name() const { return new_; }

  // Closes the picture; when it was all written, puts it in place of the output. False when a
  // write, the close or the rename failed, with errno (the new file is then removed).
  bool Commit();
  // Closes the picture and removes the new file: the output stays as it was.
  void Discard();

 private:
  FILE* file_ = nullptr;
  std::string target_;  // the file the picture replaces
  std::string new_;     // the new file beside it
};

}  // namespace dxfview

#endif  // DXFVIEW_OUTPUT_FILE_H_
