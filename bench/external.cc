// What a host would use instead of DISPLIST: a file-backed mmap array, SQLite, STXXL's vector.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stxxl/vector>

#include "store.h"

namespace {

// A growable array in a file, mapped shared.
class MappedFile {
 public:
  // O_TRUNC drops whatever an earlier file of that name held. Nothing is mapped yet, so base() is
  // null until the first Reserve.
  explicit MappedFile(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd_ < 0) std::abort();
  }
  ~MappedFile() {
    if (base_ != nullptr) munmap(base_, cap_);
    close(fd_);
    unlink(path_.c_str());
  }
  // Capacity starts at 1 MiB and doubles until it fits: a request for 3,000,000 bytes goes
  // 1,048,576, 2,097,152, 4,194,304. Since the mapping may move, addresses taken before a growing
  // call are dead, and callers must work from the returned base.
  char* Reserve(std::size_t bytes) {  // room for bytes from the start; may move the mapping
    if (bytes <= cap_) return base_;
    std::size_t cap = cap_ ? cap_ : (1 << 20);
    while (cap < bytes) cap *= 2;
    // The file is lengthened before it is mapped, because touching a mapped page past the end of
    // the file raises SIGBUS.
    if (ftruncate(fd_, off_t(cap)) != 0) std::abort();
    void* p = base_ == nullptr ? mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                               : mremap(base_, cap_, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<char*>(p);
    cap_ = cap;
    return base_;
  }
  char* base() const { return base_; }
  // This is the length set by ftruncate, so it reports the capacity, not the bytes in use: one
  // short text already counts as 1 MiB.
  std::int64_t Bytes() const { return FileSizeOf(path_); }

 private:
  std::string path_;
  int fd_;
  char* base_ = nullptr;
  std::size_t cap_ = 0;
};

// Records lie in one file as a plain array and texts in the other, packed with their terminators.
// TxtPos is a byte offset into the texts, which stays right when the mapping moves.
class MmapStore : public Store {
 public:
  explicit MmapStore(const std::string& dir) : recs_(dir + "/records"), texts_(dir + "/texts") {}
  void Append(const ENTITA& r, const char* text) override {
    auto* recs = reinterpret_cast<ENTITA*>(recs_.Reserve((count_ + 1) * sizeof(ENTITA)));
    recs[count_] = r;
    if (text != nullptr) {
      std::size_t len = std::strlen(text) + 1;
      std::memcpy(texts_.Reserve(text_bytes_ + len) + text_bytes_, text, len);
      // Growing texts_ cannot move recs_, a separate mapping, so recs is still valid here. After
      // two texts taking 17 and 21 bytes with their terminators, the third gets offset 38.
      recs[count_].TxtPos = std::int32_t(text_bytes_);
      text_bytes_ += len;
    }
    ++count_;
  }
  // The flag is not needed: walks hand out pointers into the shared mapping, so a change made
  // through one lands in the file's pages directly. Such a pointer lasts until an Append that
  // grows the records.
  ENTITA* First(bool) override {
    at_ = 0;
    return Next();
  }
  ENTITA* Next() override {
    return at_ < count_ ? reinterpret_cast<ENTITA*>(recs_.base()) + at_++ : nullptr;
  }
  const char* Text(const ENTITA& rec) override { return texts_.base() + rec.TxtPos; }
  std::int64_t FileBytes() override { return recs_.Bytes() + texts_.Bytes(); }

 private:
  MappedFile recs_, texts_;
  std::size_t count_ = 0, at_ = 0, text_bytes_ = 0;
};

// sqlite3_step reports success as DONE or ROW rather than OK, so all three pass and one check
// serves open, exec, prepare and step.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// One table, journal and sync off, one transaction for the whole run, prepared statements.
// The row id travels in the record's TxtPos, so that a copy of a record can find its text.
class SqliteStore : public Store {
 public:
  explicit SqliteStore(const std::string& dir) : path_(dir + "/list.db") {
    Check(sqlite3_open(path_.c_str(), &db_), db_);
    Exec(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE e(id INTEGER PRIMARY KEY, c1, c2, c3, c4, v1, v2, v3, v4, v5, i, t);"
        "BEGIN");
    Prepare(&insert_, "INSERT INTO e VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
    Prepare(&walk_, "SELECT id, c1, c2, c3, c4, v1, v2, v3, v4, v5, i FROM e ORDER BY id");
    Prepare(&update_, "UPDATE e SET v5=? WHERE id=?");
    Prepare(&text_, "SELECT t FROM e WHERE id=?");
  }
  ~SqliteStore() override {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (sqlite3_stmt* s : {insert_, walk_, update_, text_}) sqlite3_finalize(s);
    Exec("COMMIT");
    sqlite3_close(db_);
    unlink(path_.c_str());
  }
  void Append(const ENTITA& r, const char* text) override {
    // Ids count up from 1, so ORDER BY id in the walk gives back the order of appending.
    // Parameters follow the table's columns: 1 is the id, 2 to 5 the characters, 6 to 10 the
    // doubles, 11 IVal, 12 the text.
    sqlite3_bind_int64(insert_, 1, ++rows_);
    const char ch[4] = {r.Ch1, r.Ch2, r.Ch3, r.Ch4};
    for (int k = 0; k < 4; ++k) sqlite3_bind_int(insert_, 2 + k, ch[k]);
    const double v[5] = {r.Val1, r.Val2, r.Val3, r.Val4, r.Val5};
    for (int k = 0; k < 5; ++k) sqlite3_bind_double(insert_, 6 + k, v[k]);
    sqlite3_bind_int(insert_, 11, r.IVal);
    // SQLITE_STATIC makes SQLite use the caller's buffer without a copy, which holds because the
    // step runs before Append returns. Bindings survive a reset, so without the explicit null a
    // record with no text would store the previous one's.
    if (text != nullptr)
      sqlite3_bind_text(insert_, 12, text, -1, SQLITE_STATIC);
    else
      sqlite3_bind_null(insert_, 12);
    Check(sqlite3_step(insert_), db_);
    sqlite3_reset(insert_);
  }
  ENTITA* First(bool) override {
    sqlite3_reset(walk_);
    return Next();
  }
  // Each call overwrites the single row_, so a caller that wants to keep a record must copy it.
  // Result columns count from 0, whereas bound parameters count from 1.
  ENTITA* Next() override {
    if (sqlite3_step(walk_) != SQLITE_ROW) return nullptr;
    row_.TxtPos = sqlite3_column_int(walk_, 0);
    row_.Ch1 = char(sqlite3_column_int(walk_, 1));
    row_.Ch2 = char(sqlite3_column_int(walk_, 2));
    row_.Ch3 = char(sqlite3_column_int(walk_, 3));
    row_.Ch4 = char(sqlite3_column_int(walk_, 4));
    row_.Val1 = sqlite3_column_double(walk_, 5);
    row_.Val2 = sqlite3_column_double(walk_, 6);
    row_.Val3 = sqlite3_column_double(walk_, 7);
    row_.Val4 = sqlite3_column_double(walk_, 8);
    row_.Val5 = sqlite3_column_double(walk_, 9);
    row_.IVal = sqlite3_column_int(walk_, 10);
    return &row_;
  }
  // The row is found by the id in TxtPos, so the caller must leave that field alone. The update
  // does not touch id, so the walk still open on the table keeps its place.
  void Changed(ENTITA* r) override {  // the workload changes Val5
    sqlite3_bind_double(update_, 1, r->Val5);
    sqlite3_bind_int(update_, 2, r->TxtPos);
    Check(sqlite3_step(update_), db_);
    sqlite3_reset(update_);
  }
  // The statement is reset on entry, not after the step, because the returned pointer is valid
  // only until the next step or reset. It therefore lasts until the next Text call. A missing row
  // or a null text gives an empty string.
  const char* Text(const ENTITA& rec) override {
    sqlite3_reset(text_);
    sqlite3_bind_int(text_, 1, rec.TxtPos);
    if (sqlite3_step(text_) != SQLITE_ROW) return "";
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(text_, 0));
    return t != nullptr ? t : "";
  }
  std::int64_t FileBytes() override {
    Exec("COMMIT; BEGIN");  // what the transaction still holds in memory goes to the file
    return FileSizeOf(path_);
  }

 private:
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_); }
  void Prepare(sqlite3_stmt** s, const char* sql) {
    Check(sqlite3_prepare_v2(db_, sql, -1, s, nullptr), db_);
  }
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr, *walk_ = nullptr, *update_ = nullptr, *text_ = nullptr;
  std::int64_t rows_ = 0;
  ENTITA row_{};
};

// STXXL keeps its disk in a file named by a configuration file; both go to the scratch folder.
void ConfigureStxxl(const std::string& dir) {
  static bool done = false;
  if (done) return;
  done = true;
  std::string cfg = dir + "/stxxl.cfg";
  // The temporary stream closes at the end of this statement, so the file is complete before STXXL
  // can read it.
  std::ofstream(cfg) << "disk=" << dir << "/stxxl.disk,0,syscall unlink autogrow\n";
  setenv("STXXLCFG", cfg.c_str(), 1);
  setenv("STXXLLOGFILE", "/dev/null", 1);
  setenv("STXXLERRLOGFILE", "/dev/null", 1);
}

template <class Records, class Texts>
class StxxlStore : public Store {
 public:
  StxxlStore() = default;
  void Append(const ENTITA& r, const char* text) override {
    recs_.push_back(r);
    if (text != nullptr) {
      recs_.back().TxtPos = std::int32_t(texts_.size());
      // The terminator is pushed before the loop ends; Text relies on it to find where to stop.
      for (const char* p = text;; ++p) {
        texts_.push_back(*p);
        if (*p == '\0') break;
      }
    }
  }
  // The flag holds for the whole walk. Changes may be made only in a walk begun with true;
  // otherwise the cache may drop the block without writing them back.
  ENTITA* First(bool for_change) override {
    change_ = for_change;
    at_ = 0;
    return Next();
  }
  ENTITA* Next() override {
    if (at_ >= recs_.size()) return nullptr;
    // A const access does not mark the block dirty, so a plain walk writes nothing back.
    row_ = change_ ? &recs_[at_] : const_cast<ENTITA*>(&std::as_const(recs_)[at_]);
    ++at_;
    return row_;
  }
  // Copied byte by byte because a text can straddle two blocks: with 4096-byte blocks, one
  // starting at offset 4090 has six bytes in the first and the rest in the next. The result lasts
  // until the next call.
  const char* Text(const ENTITA& rec) override {
    text_.clear();
    for (std::uint64_t i = std::uint64_t(rec.TxtPos);; ++i) {
      char c = std::as_const(texts_)[i];
      if (c == '\0') break;
      text_ += c;
    }
    return text_.c_str();
  }
  // The disk file is unlinked as soon as it is open; the block manager knows its use.
  std::int64_t FileBytes() override {
    // A peak for the whole process, covering records and texts together.
    return std::int64_t(stxxl::block_manager::get_instance()->get_maximum_allocation());
  }

 private:
  Records recs_;
  Texts texts_;
  std::uint64_t at_ = 0;
  bool change_ = false;
  ENTITA* row_ = nullptr;
  std::string text_;
};

// The list's own memory: one 56 KB page of records, one 4 KB block of text.
using SmallRecords = stxxl::vector<ENTITA, 1, stxxl::lru_pager<1>, 56 * 1024>;
using SmallTexts = stxxl::vector<char, 1, stxxl::lru_pager<1>, 4096>;

}  // namespace

std::unique_ptr<Store> MakeMmap(const std::string& dir) {
  return std::make_unique<MmapStore>(dir);
}
std::unique_ptr<Store> MakeSqlite(const std::string& dir) {
  return std::make_unique<SqliteStore>(dir);
}
// The configuration must be in place before the vectors are built, since STXXL reads it when its
// disks are first set up.
std::unique_ptr<Store> MakeStxxl(const std::string& dir) {
  ConfigureStxxl(dir);
  return std::make_unique<StxxlStore<stxxl::vector<ENTITA>, stxxl::vector<char>>>();
}
// Each vector caches one page of one block, 57,344 and 4,096 bytes, 61,440 together.
std::unique_ptr<Store> MakeStxxlSmall(const std::string& dir) {
  ConfigureStxxl(dir);
  return std::make_unique<StxxlStore<SmallRecords, SmallTexts>>();
}
