#include "model/interp.h"

#include <displist/displist.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "displist/fault.h"
#include "model/model.h"

namespace model {
namespace {

namespace fault = displist::fault;

// The list under test: it overrides every paging step, logging it, so that the model can check
// the order of dispatch, and it shows its state.
class Traced : public DISPLIST {
 public:
  std::vector<std::string> calls;
  void Incre() override {
    calls.push_back("I");
    DISPLIST::Incre();
  }
  void ReadGrup(long g, int s) override {
    calls.push_back("G" + std::to_string(g) + "," + std::to_string(s));
    DISPLIST::ReadGrup(g, s);
  }
  void ReadTXBlk(long b, int s) override {
    calls.push_back("T" + std::to_string(b) + "," + std::to_string(s));
    DISPLIST::ReadTXBlk(b, s);
  }
  using DISPLIST::BufGrup;
  using DISPLIST::BufTXBlk;
  using DISPLIST::GrupBuf;
  using DISPLIST::GrupFileName;
  using DISPLIST::IterEnt;
  using DISPLIST::IterGrup;
  using DISPLIST::LastGrup;
  using DISPLIST::LastTXBlk;
  using DISPLIST::NumEnt;
  using DISPLIST::TXBuf;
  using DISPLIST::TXFileName;
  using DISPLIST::TXUsed;
};

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a record was stored with, for the checks that hold whatever the faults did.
struct Kept {
  ENTITA values;  // the first 48 bytes count
  bool has_text;
  std::string text;
};

class Runner {
 public:
  Runner(Source& src, const RunOptions& o) : src_(src), opt_(o), list_(new Traced) {}

  std::string Run() {
    if (list_->GetErr() != DL_OK) return "construction failed: " + std::to_string(list_->GetErr());
    for (op_ = 0; op_ < opt_.ops && !src_.Done() && why_.empty(); ++op_) {
      Step();
      if (why_.empty() && !opt_.faults) CheckState();
    }
    if (opt_.faults) {
      fault::Disarm();
      if (why_.empty()) FinalWalk();
    }
    return why_;
  }

 private:
  void Fail(const std::string& what) {
    if (why_.empty()) why_ = "op " + std::to_string(op_) + " (" + last_op_ + "): " + what;
  }
  bool Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
    return ok;
  }
  std::int64_t Records() const { return std::int64_t(list_->LastGrup) * GRUP_ENTS + list_->NumEnt; }

  void Step() {
    std::uint32_t pick = src_.Get(100);
    if (opt_.faults && pick < 8) return ArmFault();
    if (pick < 30) return AddRun();
    if (pick < 34) return AddFromText();
    if (pick < 40) return First();
    if (pick < 58) return NextRun();
    if (pick < 70) return GetText();
    if (pick < 78) return WriteRecord();
    if (pick < 84) return WriteText();
    if (opt_.faults) return pick < 92 ? Copy() : NextRun();
    if (pick < 88) return DirectGrup();
    if (pick < 92) return DirectBlk();
    if (pick < 94) return DirectIncre();
    if (pick < 97) return Copy();
    return Assign();
  }

  // Begins a list operation: the error state and the dispatch logs start empty.
  void Begin(const char* what) {
    last_op_ = what;
    list_->ClearErr();
    list_->calls.clear();
    m_.err = DL_OK;
    m_.calls.clear();
  }
  // Ends one in exact mode: the same error and the same paging steps in the same order.
  void End() {
    if (opt_.faults) return;
    if (list_->GetErr() != m_.err)
      Fail("error " + std::to_string(list_->GetErr()) + ", model " + std::to_string(m_.err));
    if (list_->calls != m_.calls) {
      std::string a, b;
      for (auto& c : list_->calls) a += c + " ";
      for (auto& c : m_.calls) b += c + " ";
      Fail("dispatch [" + a + "], model [" + b + "]");
    }
  }

  ENTITA Values() {
    ENTITA r{};
    const std::uint32_t n = counter_++;
    r.Ch1 = char(n);
    r.Ch2 = char(n >> 8);
    r.Ch3 = char(src_.Get(256));
    r.Ch4 = char(n >> 16);
    r.Val1 = double(n);
    r.Val2 = -double(n) / 3;
    r.Val3 = double(src_.Get(1000)) * 0.5;
    r.Val4 = 1e300;
    r.Val5 = -0.0;
    r.IVal = std::int32_t(n * 2654435761u);
    return r;
  }
  bool MakeText(std::string* t) {
    std::uint32_t kind = src_.Get(12);
    std::size_t len;
    if (kind < 5) return false;  // no text
    if (kind == 5)
      len = 0;
    else if (kind < 8)
      len = 1 + src_.Get(40);
    else if (kind < 10)
      len = 41 + src_.Get(700);
    else if (kind == 10)
      len = src_.Get(2) ? 2047 : 2046 + src_.Get(3);
    else
      len = 2048 + src_.Get(1000);
    t->assign(len, ' ');
    for (std::size_t i = 0; i < len; ++i) (*t)[i] = char('a' + (counter_ + i) % 26);
    return true;
  }

  void AddOne(const ENTITA& v, const std::string* text, char* lib_text) {
    Begin("Add");
    last_ = nullptr;  // the buffer may switch to the last group
    list_->Add(v.Ch1, v.Ch2, v.Ch3, v.Ch4, v.Val1, v.Val2, v.Val3, v.Val4, v.Val5, v.IVal,
               lib_text);
    if (opt_.faults) {
      int e = list_->GetErr();
      if (e == DL_OK || e == DL_ERR_TEXTCUT)
        kept_.push_back({v, text != nullptr, text ? text->substr(0, TXBLK_BYTES - 1) : ""});
      return;
    }
    m_.Add(v, text);
    End();
  }

  void AddRun() {
    std::uint32_t n = src_.Get(4) == 0 ? 1 + src_.Get(1200) : 1 + src_.Get(5);
    for (std::uint32_t i = 0; i < n && why_.empty() && Records() < opt_.max_records; ++i) {
      std::string t;
      bool with = MakeText(&t);
      AddOne(Values(), with ? &t : nullptr, with ? &t[0] : nullptr);
    }
  }

  // Adds a record whose text is one the list handed out: the natural way to copy an entity.
  void AddFromText() {
    if (texts_.empty() || Records() >= opt_.max_records) return;
    char* p = texts_[src_.Get(std::uint32_t(texts_.size()))];
    std::string t;
    if (p >= list_->TXBuf && p < list_->TXBuf + TXBLK_BYTES)
      t.assign(p, strnlen(p, std::size_t(list_->TXBuf + TXBLK_BYTES - p)));
    else
      t = p;
    AddOne(Values(), &t, p);
  }

  void First() {
    Begin("First");
    cursor_ = 0;
    last_ = nullptr;
    ENTITA* r = list_->First();
    if (opt_.faults) return Handed(r);
    m_.iter_grup = m_.iter_ent = 0;
    Compare(r);
    End();
  }
  void NextRun() {
    std::uint32_t n = src_.Get(3) == 0 ? 1 + src_.Get(1500) : 1 + src_.Get(4);
    for (std::uint32_t i = 0; i < n && why_.empty(); ++i) {
      Begin("Next");
      last_ = nullptr;  // an address is good until the next switch, which may fail part way
      ENTITA* r = list_->Next();
      if (opt_.faults) {
        Handed(r);
        continue;
      }
      Compare(r);
      End();
      if (r == nullptr) break;
    }
  }
  // Exact mode: the record handed out is the model's, byte for byte, at the buffer slot.
  void Compare(ENTITA* r) {
    std::int32_t grp, slot;
    if (!m_.Next(&grp, &slot)) {
      Expect(r == nullptr, "a record past the end");
      return;
    }
    if (!Expect(r == list_->GrupBuf + slot, "record address is not its buffer slot")) return;
    Expect(std::memcmp(r, &m_.Slot(grp, slot), sizeof(ENTITA)) == 0, "record bytes differ");
    Remember(r);
  }
  // Fault mode: a record handed out is the next one stored, with what it was stored with.
  void Handed(ENTITA* r) {
    if (r == nullptr) {
      if (list_->GetErr() == DL_OK)
        Expect(cursor_ == kept_.size(), "end of the list before its last record");
      return;
    }
    if (!Expect(cursor_ < kept_.size(), "a record past the end")) return;
    const Kept& k = kept_[cursor_++];
    Expect(std::memcmp(r, &k.values, offsetof(ENTITA, TxtPos)) == 0, "record bytes differ");
    if (k.has_text) Expect(r->TxtLen == k.text.size(), "text length differs");
    last_ = r;
    last_index_ = cursor_ - 1;
    Remember(r);
  }
  void Remember(ENTITA* r) {
    if (recs_.size() == 8) recs_.erase(recs_.begin());
    recs_.push_back(r);
    if (copies_.size() == 64) copies_.erase(copies_.begin() + src_.Get(64));
    copies_.push_back(*r);
  }

  void GetText() {
    if (opt_.faults) return FaultText();
    ENTITA rec{};
    std::uint32_t how = src_.Get(10);
    if (how < 4 && !recs_.empty())
      rec = *recs_[src_.Get(std::uint32_t(recs_.size()))];
    else if (how < 8 && !copies_.empty())
      rec = copies_[src_.Get(std::uint32_t(copies_.size()))];
    else
      rec.TxtPos = std::int32_t(src_.Get(8 * TXBLK_BYTES)) - 2 * TXBLK_BYTES;
    Begin("GetEntText");
    char* p = list_->GetEntText(&rec);
    std::int32_t blk, off;
    if (m_.Text(rec.TxtPos, &blk, &off)) {
      if (Expect(p == list_->TXBuf + off, "text address is not in the buffer"))
        Expect(std::memcmp(p, m_.BlockBytes(blk) + off, std::size_t(TXBLK_BYTES - off)) == 0,
               "text bytes differ");
    } else {
      Expect(p != nullptr && *p == '\0' && (p < list_->TXBuf || p >= list_->TXBuf + TXBLK_BYTES),
             "no empty text of the list's own for a position it never wrote");
    }
    End();
    if (texts_.size() == 8) texts_.erase(texts_.begin());
    texts_.push_back(p);
  }
  void FaultText() {
    if (last_ == nullptr || !kept_[last_index_].has_text) return;
    Begin("GetEntText");
    char* p = list_->GetEntText(last_);
    if (list_->GetErr() == DL_OK) {
      std::string& want = kept_[last_index_].text;
      Expect(p == want, "text differs");
      if (!want.empty() && src_.Get(2)) {  // change it in place
        std::size_t at = src_.Get(std::uint32_t(want.size()));
        p[at] = want[at] = char('A' + src_.Get(26));
      }
    } else {
      Expect(p != nullptr && *p == '\0', "a failed read gave more than the empty text");
    }
  }

  // Writes through an address the list handed out, as a host may; the model takes the same
  // bytes at the buffer slot the address points to.
  void WriteRecord() {
    last_op_ = "write record";
    if (opt_.faults) {
      if (last_ == nullptr) return;
      double v = double(src_.Get(1 << 20));
      last_->Val3 = v;
      kept_[last_index_].values.Val3 = v;
      last_ = nullptr;  // a later switch may move the buffer on
      return;
    }
    if (recs_.empty()) return;
    ENTITA* r = recs_[src_.Get(std::uint32_t(recs_.size()))];
    auto slot = std::int32_t(r - list_->GrupBuf);
    std::uint32_t at = src_.Get(56), len = 1 + src_.Get(56 - at);
    auto* bytes = reinterpret_cast<unsigned char*>(r);
    auto* mine = reinterpret_cast<unsigned char*>(&m_.Slot(m_.g.buf, slot));
    for (std::uint32_t i = 0; i < len; ++i)
      bytes[at + i] = mine[at + i] = (unsigned char)src_.Get(256);
  }
  void WriteText() {
    last_op_ = "write text";
    if (opt_.faults || texts_.empty()) return;
    char* p = texts_[src_.Get(std::uint32_t(texts_.size()))];
    if (p < list_->TXBuf || p >= list_->TXBuf + TXBLK_BYTES) {
      *p = '\0';  // the empty text may only keep its zero
      return;
    }
    auto off = std::int32_t(p - list_->TXBuf);
    std::size_t len = strnlen(p, std::size_t(TXBLK_BYTES - off));
    std::size_t at = src_.Get(std::uint32_t(len + 1));  // within the text and its zero
    if (at == len && std::size_t(off) + len == std::size_t(TXBLK_BYTES)) return;
    char c = src_.Get(4) ? char('A' + src_.Get(26)) : '\0';
    p[at] = m_.BlockBytes(m_.t.buf)[std::size_t(off) + at] = c;
  }

  void DirectGrup() {
    long g = long(src_.Get(std::uint32_t(m_.last_grup() + 5))) - 2;
    int save = src_.Get(5) == 0;
    Begin("ReadGrup");
    list_->ReadGrup(g, save);
    m_.ReadGrup(g, save);
    End();
  }
  void DirectBlk() {
    long b = long(src_.Get(std::uint32_t(m_.last_blk() + 5))) - 2;
    int save = src_.Get(5) == 0;
    Begin("ReadTXBlk");
    list_->ReadTXBlk(b, save);
    m_.ReadTXBlk(b, save);
    End();
  }
  void DirectIncre() {
    if (Records() >= opt_.max_records) return;
    Begin("Incre");
    list_->Incre();
    m_.Incre();
    End();
  }

  // The list goes on as a copy of itself; the old one is destroyed (its addresses with it).
  void Copy() {
    last_op_ = "copy";
    std::unique_ptr<Traced> c(new Traced(*list_));
    if (c->GetErr() != DL_OK) {
      Expect(opt_.faults, "copy failed");
      return;  // a copy that could not be made is dropped; the source goes on
    }
    Swapped(std::move(c));
  }
  void Assign() {
    last_op_ = "assign";
    std::unique_ptr<Traced> other(new Traced);
    for (int i = 0; i < 3; ++i) other->Add('x', 0, 0, 0, 0, 0, 0, 0, 0, i, nullptr);
    *other = *list_;
    if (!Expect(other->GetErr() == DL_OK, "assignment failed")) return;
    Swapped(std::move(other));
  }
  void Swapped(std::unique_ptr<Traced> next) {
    const std::string g = list_->GrupFileName, t = list_->TXFileName;
    list_.reset(next.release());
    Expect(std::ifstream(g).fail() && std::ifstream(t).fail(), "old list's files remain");
    recs_.clear();
    texts_.clear();
    last_ = nullptr;
  }

  void ArmFault() {
    static const fault::Op ops[] = {fault::kOpen, fault::kWrite, fault::kRead, fault::kClose};
    last_op_ = "arm";
    if (src_.Get(4) == 0) return fault::Disarm();
    fault::Arm(ops[src_.Get(4)], long(1 + src_.Get(12)), src_.Get(2) ? fault::kFail : fault::kShort,
               src_.Get(8) == 0);
  }

  // Exact mode, after every operation: counters, both buffers and both files as the model has
  // them.
  void CheckState() {
    last_op_ += " (state)";
    Traced& l = *list_;
    Expect(l.NumEnt == m_.num_ent && l.LastGrup == m_.last_grup() && l.BufGrup == m_.g.buf &&
               l.IterEnt == m_.iter_ent && l.IterGrup == m_.iter_grup,
           "group counters differ");
    Expect(l.LastTXBlk == m_.last_blk() && l.TXUsed == m_.tx_used && l.BufTXBlk == m_.t.buf,
           "text counters differ");
    Expect(std::memcmp(l.GrupBuf, m_.g.unit[std::size_t(m_.g.buf)].data(), GRUP_BYTES) == 0,
           "group buffer differs");
    Expect(std::memcmp(l.TXBuf, m_.t.unit[std::size_t(m_.t.buf)].data(), TXBLK_BYTES) == 0,
           "text buffer differs");
    // The files, which take longest to compare, every few operations and at the end.
    if (op_ % 8 != 0 && op_ + 1 < opt_.ops) return;
    Expect(ReadAll(l.GrupFileName) == m_.g.FileBytes(), "group file differs");
    Expect(ReadAll(l.TXFileName) == m_.t.FileBytes(), "text file differs");
  }

  // Fault mode, once the faults are gone: every record whose Add reported no failure comes
  // back in order, with its values and its text.
  void FinalWalk() {
    last_op_ = "final walk";
    list_->ClearErr();
    std::size_t i = 0;
    for (ENTITA* r = list_->First(); r != nullptr && why_.empty(); r = list_->Next(), ++i) {
      if (!Expect(i < kept_.size(), "more records than were stored")) return;
      if (std::memcmp(r, &kept_[i].values, offsetof(ENTITA, TxtPos)) != 0)
        Fail("record " + std::to_string(i) + " differs: IVal " + std::to_string(r->IVal) +
             ", stored " + std::to_string(kept_[i].values.IVal));
      if (kept_[i].has_text && list_->GetEntText(r) != kept_[i].text)
        Fail("text " + std::to_string(i) + " differs");
    }
    if (i != kept_.size())
      Fail(std::to_string(kept_.size() - i) + " stored records missing, error " +
           std::to_string(list_->GetErr()));
    Expect(list_->GetErr() == DL_OK, "failure after the faults were gone");
  }

  Source& src_;
  RunOptions opt_;
  std::unique_ptr<Traced> list_;
  List m_;
  std::vector<Kept> kept_;
  std::vector<ENTITA*> recs_;
  std::vector<ENTITA> copies_;
  std::vector<char*> texts_;
  ENTITA* last_ = nullptr;
  std::size_t last_index_ = 0, cursor_ = 0;
  std::uint32_t counter_ = 0;
  int op_ = 0;
  std::string last_op_, why_;
};

}  // namespace

std::string Run(Source& src, const RunOptions& opt) {
  fault::Disarm();
  Runner r(src, opt);
  std::string why = r.Run();
  fault::Disarm();
  return why;
}

}  // namespace model
