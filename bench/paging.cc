// DISPLIST itself, the plain forms of its design (plain.h), and the in-memory limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plain.h"
#include "store.h"

// A file that cannot be examined counts as 0, so sums over several files still work when one was
// never created.
std::int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

namespace {

// A list held by value, as a host holds one (so its calls bind as a host's do), with its file
// names in reach.
class DisplistStore : public Store {
 public:
  // r.TxtPos is not passed on, so a value the caller left there has no effect. The cast is there
  // because Add takes a non-const pointer; null stands for no text.
  void Append(const ENTITA& r, const char* text) override {
    list_.Add(r.Ch1, r.Ch2, r.Ch3, r.Ch4, r.Val1, r.Val2, r.Val3, r.Val4, r.Val5, r.IVal,
              const_cast<char*>(text));
  }
  ENTITA* First(bool) override { return list_.First(); }
  ENTITA* Next() override { return list_.Next(); }
  const char* Text(const ENTITA& rec) override {
    return list_.GetEntText(const_cast<ENTITA*>(&rec));
  }
  std::int64_t FileBytes() override {
    return FileSizeOf(list_.GrupFileName) + FileSizeOf(list_.TXFileName);
  }
  // Append returns nothing, so an error the list has recorded is reported here. RunChild asks for
  // it before destroying the store, and an empty string prints no note.
  std::string Note() override {
    return list_.GetErr() ? "error " + std::to_string(list_.GetErr()) : "";
  }

 private:
  // The using declarations make the two file names public for FileBytes; nothing else about
  // DISPLIST is altered.
  struct Named : DISPLIST {
    using DISPLIST::GrupFileName;
    using DISPLIST::TXFileName;
  };
  Named list_;
};

// The plain form, behind the same interface as DISPLIST's.
template <class File>
class PlainStore : public Store {
 public:
  explicit PlainStore(const std::string& dir) : list_(dir) {}
  void Append(const ENTITA& r, const char* text) override {
    list_.Add(r.Ch1, r.Ch2, r.Ch3, r.Ch4, r.Val1, r.Val2, r.Val3, r.Val4, r.Val5, r.IVal,
              const_cast<char*>(text));
  }
  ENTITA* First(bool) override { return list_.First(); }
  ENTITA* Next() override { return list_.Next(); }
  const char* Text(const ENTITA& rec) override { return list_.GetEntText(&rec); }
  std::int64_t FileBytes() override { return list_.FileBytes(); }

 private:
  PlainList<File> list_;
};

// Everything in memory: the limit when memory suffices.
class VectorStore : public Store {
 public:
  void Append(const ENTITA& r, const char* text) override {
    recs_.push_back(r);
    if (text != nullptr) {
      // The offset is taken before the text is added, so it marks the first byte. An offset
      // survives the reallocation of texts_, where a pointer would not.
      recs_.back().TxtPos = std::int32_t(texts_.size());
      texts_.insert(texts_.end(), text, text + std::strlen(text) + 1);
    }
  }
  ENTITA* First(bool) override {
    at_ = 0;
    return Next();
  }
  // The pointer leads into the vector itself, so changes need no copying back, but an Append that
  // reallocates invalidates it.
  ENTITA* Next() override { return at_ < recs_.size() ? &recs_[at_++] : nullptr; }
  const char* Text(const ENTITA& rec) override { return texts_.data() + rec.TxtPos; }

 private:
  std::vector<ENTITA> recs_;
  std::vector<char> texts_;
  std::size_t at_ = 0;
};

}  // namespace

// The folder goes unused because the list is given no path; RunChild and RunProbe set TMP to the
// same folder before calling this.
std::unique_ptr<Store> MakeDisplist(const std::string&) {
  return std::make_unique<DisplistStore>();
}
// This and the next two differ only in the File type, so their timings compare ways of doing the
// transfers under one paging design.
std::unique_ptr<Store> MakeStdioPager(const std::string& dir) {
  return std::make_unique<PlainStore<StdioFile>>(dir);
}
std::unique_ptr<Store> MakeCallsPager(const std::string& dir) {
  return std::make_unique<PlainStore<CallsFile>>(dir);
}
std::unique_ptr<Store> MakeOpenPager(const std::string& dir) {
  return std::make_unique<PlainStore<OpenFile>>(dir);
}
std::unique_ptr<Store> MakeVector(const std::string&) {
  return std::make_unique<VectorStore>();
}
