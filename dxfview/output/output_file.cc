#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "output/picture_file.h"

namespace dxfview {
namespace {

// What the symbolic link at path names, relative to the link's own folder.
bool Follow(std::string* path) {
  std::vector<char> to(256);
  for (;;) {
    const ssize_t n = ::readlink(path->c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (std::size_t(n) < to.size()) {
      std::string link(to.data(), std::size_t(n));
      const std::size_t slash = path->rfind('/');
      *path = (!link.empty() && link[0] == '/') || slash == std::string::npos
                  ? link
                  : path->substr(0, slash + 1) + link;
      return true;
    }
    to.resize(to.size() * 2);
  }
}

}  // namespace

bool OutputFile::SameFile(const std::string& path, const struct stat& other) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

bool OutputFile::Open(const std::string& path) {
  Discard();
  std::string p = path;
  struct stat st;
  bool exists = false;
  for (int hops = 0;; ++hops) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      break;
    }
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    if (!Follow(&p)) return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  int fd;
  if (exists && !S_ISREG(st.st_mode)) {
    fd = ::open(p.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
  } else {
    // Beside the output, so that the rename stays on its file system; a name too long to take
    // a suffix gets a short one.
    const std::size_t slash = p.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string name = p.size() - base > 200 ? p.substr(0, base) + ".dxfview" : p;
    name += ".part-XXXXXX";
    fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) return false;
    // An output replaced keeps its permissions; a new one has those the umask leaves.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(name.c_str());
      errno = e;
      return false;
    }
    new_ = name, target_ = p;
  }
  file_ = OpenPicture(fd);
  if (file_ == nullptr) {
    const int e = errno;
    if (!new_.empty()) ::unlink(new_.c_str());
    new_.clear();
    errno = e;
    return false;
  }
  return true;
}

bool OutputFile::Commit() {
  if (file_ == nullptr) return false;
  errno = EIO;  // a write that failed on the way leaves only the stream's error flag
  bool ok = !std::ferror(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && !new_.empty()) ok = std::rename(new_.c_str(), target_.c_str()) == 0;
  const int e = errno;
  if (!ok && !new_.empty()) ::unlink(new_.c_str());
  new_.clear();
  errno = e;
  return ok;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!new_.empty()) ::unlink(new_.c_str());
  new_.clear();
}

}  // namespace dxfview
