/*
 * Keeps records and their texts in two temporary files, with one group of records and one text
 * block in memory. Add and Next reach groups through ReadGrup, and Add and GetEntText reach texts
 * through ReadTXBlk; a switch writes the buffer back before another unit replaces it. The file
 * types differ in how Swap opens and reaches the file. Pointers from Next and GetEntText point
 * into the buffers, so they hold only until that buffer is reused.
 */
#include "plain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string NewFile(const std::string& dir) {
  std::string path = dir + "/plainXXXXXX";
  // mkstemp fills in the X's in place and creates the file, which must exist because the later
  // opens do not create it.
  int fd = mkstemp(&path[0]);
  if (fd < 0) std::abort();
  close(fd);
  return path;
}

std::int64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

// The write-back and the read of one transfer on an open file.
void Transfer(int fd, std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd,
              void* into) {
  // The write comes first: the list passes one buffer as both buf and into, so reading first would
  // overwrite the unit being saved.
  if (pwrite(fd, buf, n, off_t(wr)) != ssize_t(n)) std::abort();
  if (rd >= 0 && pread(fd, into, n, off_t(rd)) < 0) std::abort();
}

}  // namespace

StdioFile::StdioFile(const std::string& dir) : name(NewFile(dir)) {}
StdioFile::~StdioFile() {
  std::remove(name.c_str());
}
void StdioFile::Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into) {
  FILE* f = std::fopen(name.c_str(), "r+b");
  if (f == nullptr) std::abort();
  fseeko(f, off_t(wr), SEEK_SET);
  std::fwrite(buf, 1, n, f);
  if (rd >= 0) {
    // A stream open for update needs a seek between writing and reading.
    fseeko(f, off_t(rd), SEEK_SET);
    std::size_t got = std::fread(into, 1, n, f);
    (void)got;  // past the end of the file the rest of the buffer stays as it was
  }
  std::fclose(f);
}

CallsFile::CallsFile(const std::string& dir) : name(NewFile(dir)) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) std::abort();
  dev = st.st_dev, ino = st.st_ino;
}
CallsFile::~CallsFile() {
  std::remove(name.c_str());
}
void CallsFile::Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into) {
  int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOATIME);
  if (fd < 0) std::abort();
  // As the list does: the file at the name must be the one made, before a byte moves.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino) std::abort();
  Transfer(fd, wr, buf, n, rd, into);
  close(fd);
}

// name is declared before fd, so it is already set when open uses it.
OpenFile::OpenFile(const std::string& dir) : name(NewFile(dir)), fd(open(name.c_str(), O_RDWR)) {}
OpenFile::~OpenFile() {
  close(fd);
  std::remove(name.c_str());
}
void OpenFile::Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into) {
  Transfer(fd, wr, buf, n, rd, into);
}

template <class File>
PlainList<File>::PlainList(const std::string& dir) : grup_file_(dir), tx_file_(dir) {}
template <class File>
PlainList<File>::~PlainList() = default;

template <class File>
void PlainList<File>::Add(char c1, char c2, char c3, char c4, double v1, double v2, double v3,
                          double v4, double v5, int iv, char* text) {
  // A walk may have left an older group in the buffer; new records go only into the last one.
  ReadGrup(last_grup_, 0);
  ENTITA& slot = grup_[num_ent_];
  slot.Ch1 = c1;
  slot.Ch2 = c2;
  slot.Ch3 = c3;
  slot.Ch4 = c4;
  slot.Val1 = v1;
  slot.Val2 = v2;
  slot.Val3 = v3;
  slot.Val4 = v4;
  slot.Val5 = v5;
  slot.IVal = iv;
  if (text != nullptr) {
    auto len = std::uint32_t(std::strlen(text));
    slot.TxtLen = len;
    // The 1 is the terminating zero. With 2040 bytes used, a 7-byte text just fits the 2048; an
    // 8-byte one starts a new block.
    if (tx_used_ + len + 1 > std::uint32_t(TXBLK_BYTES)) {
      ReadTXBlk(0, 1);
      tx_used_ = 0;
      buf_tx_ = ++last_tx_;
    } else {
      ReadTXBlk(last_tx_, 0);
    }
    std::memcpy(tx_ + tx_used_, text, len + 1);
    slot.TxtPos = last_tx_ * TXBLK_BYTES + std::int32_t(tx_used_);
    tx_used_ += len + 1;
  }
  Incre();
}

template <class File>
void PlainList<File>::Incre() {
  if (++num_ent_ < GRUP_ENTS) return;
  ReadGrup(0, 1);
  num_ent_ = 0;
  // The full group is already saved, so the buffer is only renumbered; the old records stay in it
  // until Add overwrites them.
  buf_grup_ = ++last_grup_;
}

template <class File>
void PlainList<File>::ReadGrup(long g, int save_only) {
  if (!save_only && g == buf_grup_) return;
  // Offsets are whole groups: group 3 starts at byte 168,000.
  grup_file_.Swap(std::int64_t(buf_grup_) * GRUP_BYTES, grup_, GRUP_BYTES,
                  save_only ? -1 : std::int64_t(g) * GRUP_BYTES, grup_);
  if (!save_only) buf_grup_ = std::int32_t(g);
}

template <class File>
void PlainList<File>::ReadTXBlk(long b, int save_only) {
  if (!save_only && b == buf_tx_) return;
  tx_file_.Swap(std::int64_t(buf_tx_) * TXBLK_BYTES, tx_, TXBLK_BYTES,
                save_only ? -1 : std::int64_t(b) * TXBLK_BYTES, tx_);
  if (!save_only) buf_tx_ = std::int32_t(b);
}

template <class File>
ENTITA* PlainList<File>::First() {
  iter_grup_ = iter_ent_ = 0;
  return Next();
}

template <class File>
ENTITA* PlainList<File>::Next() {
  if (iter_grup_ > last_grup_ || (iter_grup_ == last_grup_ && iter_ent_ >= num_ent_))
    return nullptr;
  ReadGrup(iter_grup_, 0);
  ENTITA* r = grup_ + iter_ent_;
  if (++iter_ent_ == GRUP_ENTS) {
    iter_ent_ = 0;
    ++iter_grup_;
  }
  return r;
}

template <class File>
char* PlainList<File>::GetEntText(const ENTITA* rec) {
  // TxtPos 4196 gives block 2, and 4196 - 4096 leaves offset 100 in it.
  std::int32_t blk = rec->TxtPos / TXBLK_BYTES;
  ReadTXBlk(blk, 0);
  return tx_ + (rec->TxtPos - blk * TXBLK_BYTES);
}

template <class File>
std::int64_t PlainList<File>::FileBytes() const {
  return SizeOf(grup_file_.name) + SizeOf(tx_file_.name);
}

// The header declares these extern, so their code is generated here.
template class PlainList<StdioFile>;
template class PlainList<CallsFile>;
template class PlainList<OpenFile>;
