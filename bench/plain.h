// The paging design of DISPLIST written plainly, as a shared library of its own so that a host
// calls it across a library boundary as it calls DISPLIST: one group and one text block in
// memory, the paging steps virtual and always dispatched, Add taking the ten values, and no
// failure handling. Three forms: a stdio stream opened for each transfer, the platform's calls
// for each transfer, and both files kept open for the whole run.
#ifndef DISPLIST_BENCH_PLAIN_H_
#define DISPLIST_BENCH_PLAIN_H_

#include <displist/displist.h>

#include <cstdint>
#include <string>

// One transfer as the plain design does it: a stream opened for it, seeks, a write of the whole
// buffer, a read of the wanted unit (rd < 0: none), and a close.
struct StdioFile {
  explicit StdioFile(const std::string& dir);
  ~StdioFile();
  void Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into);
  std::string name;
};

// The same transfer with the platform's own calls, as DISPLIST makes them: open, the check
// that the file is the one made, one positioned write, one positioned read, close. The floor
// of DISPLIST's transfers.
struct CallsFile {
  explicit CallsFile(const std::string& dir);
  ~CallsFile();
  void Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into);
  std::string name;
  unsigned long long dev = 0, ino = 0;  // the file made, which each transfer checks it has
};

// The same, with the file open for the whole run.
struct OpenFile {
  explicit OpenFile(const std::string& dir);
  ~OpenFile();
  void Swap(std::int64_t wr, const void* buf, std::size_t n, std::int64_t rd, void* into);
  std::string name;
  int fd;
};

template <class File>
class PlainList {
 public:
  explicit PlainList(const std::string& dir);
  virtual ~PlainList();
  virtual void Incre();
  virtual void Add(char c1, char c2, char c3, char c4, double v1, double v2, double v3, double v4,
                   double v5, int iv, char* text);
  virtual void ReadGrup(long g, int save_only);
  virtual void ReadTXBlk(long b, int save_only);
  ENTITA* First();
  ENTITA* Next();
  char* GetEntText(const ENTITA* rec);
  std::int64_t FileBytes() const;

 private:
  File grup_file_, tx_file_;
  ENTITA grup_[GRUP_ENTS] = {};
  char tx_[TXBLK_BYTES] = {};
  std::int32_t num_ent_ = 0, last_grup_ = 0, iter_ent_ = 0, iter_grup_ = 0, buf_grup_ = 0;
  std::int32_t last_tx_ = 0, buf_tx_ = 0;
  std::uint32_t tx_used_ = 0;
};

extern template class PlainList<StdioFile>;
extern template class PlainList<CallsFile>;
extern template class PlainList<OpenFile>;

#endif  // DISPLIST_BENCH_PLAIN_H_
