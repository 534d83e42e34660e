// The ways of keeping a display list that the benchmark compares, behind one small interface.
#ifndef DISPLIST_BENCH_STORE_H_
#define DISPLIST_BENCH_STORE_H_

#include <displist/displist.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A list of records with texts. Records handed out by First/Next stay valid until the next call;
// a host that changes one calls Changed on it (a no-op where the record is the stored one).
class Store {
 public:
  virtual ~Store() = default;
  virtual void Append(const ENTITA& rec, const char* text) = 0;  // text may be null
  virtual ENTITA* First(bool for_change) = 0;
  virtual ENTITA* Next() = 0;
  virtual void Changed(ENTITA*) {}
  // The text of a record that was appended with one, from the record or a copy of it.
  virtual const char* Text(const ENTITA& rec) = 0;
  // Bytes the list keeps outside memory (its files), after the run.
  virtual std::int64_t FileBytes() { return 0; }
  virtual std::string Note() { return ""; }
};

struct Variant {
  const char* name;
  const char* what;
  std::unique_ptr<Store> (*make)(const std::string& scratch_dir);
};

std::unique_ptr<Store> MakeDisplist(const std::string&);
std::unique_ptr<Store> MakeStdioPager(const std::string&);
std::unique_ptr<Store> MakeCallsPager(const std::string&);
std::unique_ptr<Store> MakeOpenPager(const std::string&);
std::unique_ptr<Store> MakeVector(const std::string&);
std::unique_ptr<Store> MakeMmap(const std::string&);
std::unique_ptr<Store> MakeSqlite(const std::string&);
std::unique_ptr<Store> MakeStxxl(const std::string&);
std::unique_ptr<Store> MakeStxxlSmall(const std::string&);

std::int64_t FileSizeOf(const std::string& path);

#endif  // DISPLIST_BENCH_STORE_H_
