// DISPLIST itself, two re-implementations of its paging design for comparison (the plain stdio
// form that opens a stream for each transfer, and one that keeps both files open for the whole
// run), and the in-memory limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store.h"

std::int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

namespace {

class DisplistStore : public Store, private DISPLIST {
 public:
  void Append(const ENTITA& r, const char* text) override {
    Add(r.Ch1, r.Ch2, r.Ch3, r.Ch4, r.Val1, r.Val2, r.Val3, r.Val4, r.Val5, r.IVal,
        const_cast<char*>(text));
  }
  ENTITA* First(bool) override { return DISPLIST::First(); }
  ENTITA* Next() override { return DISPLIST::Next(); }
  const char* Text(const ENTITA& rec) override { return GetEntText(const_cast<ENTITA*>(&rec)); }
  std::int64_t FileBytes() override { return FileSizeOf(GrupFileName) + FileSizeOf(TXFileName); }
  std::string Note() override { return GetErr() ? "error " + std::to_string(GetErr()) : ""; }
};

std::string NewFile(const std::string& dir) {
  std::string path = dir + "/pagerXXXXXX";
  int fd = mkstemp(&path[0]);
  if (fd < 0) std::abort();
  close(fd);
  return path;
}

// One transfer as the plain design does it: a stream opened for it, seeks, a write of the whole
// buffer, a read of the wanted unit, and a close.
struct StdioFile {
  explicit StdioFile(const std::string& dir) : name(NewFile(dir)) {}
  ~StdioFile() { std::remove(name.c_str()); }
  void Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into) {
    FILE* f = std::fopen(name.c_str(), "r+b");
    if (f == nullptr) std::abort();
    fseeko(f, off_t(wr), SEEK_SET);
    std::fwrite(buf, 1, n, f);
    if (rd >= 0) {
      fseeko(f, off_t(rd), SEEK_SET);
      std::size_t got = std::fread(into, 1, n, f);
      (void)got;  // past the end of the file the rest of the buffer stays as it was
    }
    std::fclose(f);
  }
  std::string name;
};

// The same, with the file open for the whole run.
struct OpenFile {
  explicit OpenFile(const std::string& dir) : name(NewFile(dir)) {
    fd = open(name.c_str(), O_RDWR);
  }
  ~OpenFile() {
    close(fd);
    std::remove(name.c_str());
  }
  void Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into) {
    if (pwrite(fd, buf, n, off_t(wr)) != ssize_t(n)) std::abort();
    if (rd >= 0 && pread(fd, into, n, off_t(rd)) < 0) std::abort();
  }
  std::string name;
  int fd;
};

// The paging design of DISPLIST, written plainly: one group and one text block in memory,
// the paging steps virtual and always dispatched, Add taking the ten values, no failure handling.
template <class File>
class Pager : public Store {
 public:
  explicit Pager(const std::string& dir) : grup_file_(dir), tx_file_(dir) {}

  void Append(const ENTITA& r, const char* text) override {
    Add(r.Ch1, r.Ch2, r.Ch3, r.Ch4, r.Val1, r.Val2, r.Val3, r.Val4, r.Val5, r.IVal,
        const_cast<char*>(text));
  }
  virtual void Add(char c1, char c2, char c3, char c4, double v1, double v2, double v3, double v4,
                   double v5, int iv, char* text) {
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
  virtual void Incre() {
    if (++num_ent_ < GRUP_ENTS) return;
    ReadGrup(0, 1);
    num_ent_ = 0;
    buf_grup_ = ++last_grup_;
  }
  virtual void ReadGrup(long g, int save_only) {
    if (!save_only && g == buf_grup_) return;
    grup_file_.Swap(std::int64_t(buf_grup_) * GRUP_BYTES, grup_, GRUP_BYTES,
                    save_only ? -1 : std::int64_t(g) * GRUP_BYTES, grup_);
    if (!save_only) buf_grup_ = std::int32_t(g);
  }
  virtual void ReadTXBlk(long b, int save_only) {
    if (!save_only && b == buf_tx_) return;
    tx_file_.Swap(std::int64_t(buf_tx_) * TXBLK_BYTES, tx_, TXBLK_BYTES,
                  save_only ? -1 : std::int64_t(b) * TXBLK_BYTES, tx_);
    if (!save_only) buf_tx_ = std::int32_t(b);
  }
  ENTITA* First(bool) override {
    iter_grup_ = iter_ent_ = 0;
    return Next();
  }
  ENTITA* Next() override {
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
  const char* Text(const ENTITA& rec) override {
    std::int32_t blk = rec.TxtPos / TXBLK_BYTES;
    ReadTXBlk(blk, 0);
    return tx_ + (rec.TxtPos - blk * TXBLK_BYTES);
  }
  std::int64_t FileBytes() override {
    return FileSizeOf(grup_file_.name) + FileSizeOf(tx_file_.name);
  }

 private:
  File grup_file_, tx_file_;
  ENTITA grup_[GRUP_ENTS] = {};
  char tx_[TXBLK_BYTES] = {};
  std::int32_t num_ent_ = 0, last_grup_ = 0, iter_ent_ = 0, iter_grup_ = 0, buf_grup_ = 0;
  std::int32_t last_tx_ = 0, buf_tx_ = 0;
  std::uint32_t tx_used_ = 0;
};

// Everything in memory: the limit when memory suffices.
class VectorStore : public Store {
 public:
  void Append(const ENTITA& r, const char* text) override {
    recs_.push_back(r);
    if (text != nullptr) {
      recs_.back().TxtPos = std::int32_t(texts_.size());
      texts_.insert(texts_.end(), text, text + std::strlen(text) + 1);
    }
  }
  ENTITA* First(bool) override {
    at_ = 0;
    return Next();
  }
  ENTITA* Next() override { return at_ < recs_.size() ? &recs_[at_++] : nullptr; }
  const char* Text(const ENTITA& rec) override { return texts_.data() + rec.TxtPos; }

 private:
  std::vector<ENTITA> recs_;
  std::vector<char> texts_;
  std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<Store> MakeDisplist(const std::string&) {
  return std::make_unique<DisplistStore>();
}
std::unique_ptr<Store> MakeStdioPager(const std::string& dir) {
  return std::make_unique<Pager<StdioFile>>(dir);
}
std::unique_ptr<Store> MakeOpenPager(const std::string& dir) {
  return std::make_unique<Pager<OpenFile>>(dir);
}
std::unique_ptr<Store> MakeVector(const std::string&) {
  return std::make_unique<VectorStore>();
}
