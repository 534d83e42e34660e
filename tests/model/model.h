// A display list in plain memory, by the rules the library follows, for differential tests.
//
// It keeps what each group and text block holds (for the unit in a buffer: the buffer), what the
// two files hold, the fill positions, the cursor and which unit each buffer holds, and applies
// the rules: a unit is swapped only when another is wanted, the buffer is written back whole on
// every switch, a new group starts from whatever the buffer held and a new block starts empty,
// and a text goes behind the previous one when it fits with its zero and starts a new block
// when it does not.
#ifndef DISPLIST_TESTS_MODEL_MODEL_H_
#define DISPLIST_TESTS_MODEL_MODEL_H_

#include <displist/displist.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace model {

using Group = std::array<ENTITA, GRUP_ENTS>;
using Block = std::array<char, TXBLK_BYTES>;

// Units of one file: what each holds, and the bytes the file holds of them.
template <class Unit>
struct Paged {
  std::vector<Unit> unit;     // 0 .. last: what each unit holds now
  std::vector<Unit> file;     // what the file holds, unit by unit
  std::vector<bool> written;  // whether the file holds that unit at all
  std::int32_t buf = 0;       // the unit in the buffer

  void Save() {  // the buffer goes back into its place in the file
    const auto b = std::size_t(buf);
    if (file.size() <= b) {
      file.resize(b + 1, Unit{});
      written.resize(b + 1, false);
    }
    file[b] = unit[b];
    written[b] = true;
  }
  void Swap(std::int32_t want) {  // the file always holds every unit but the buffer's
    Save();
    buf = want;
  }
  std::string FileBytes() const {  // a unit never written reads as zeros (a hole)
    std::string s;
    for (const Unit& u : file) s.append(reinterpret_cast<const char*>(&u), sizeof u);
    return s;
  }
};

struct List {
  Paged<Group> g;
  Paged<Block> t;
  std::int32_t num_ent = 0, iter_ent = 0, iter_grup = 0;
  std::uint32_t tx_used = 0;
  std::vector<std::string> calls;  // the paging steps in the order they are dispatched
  int err = DL_OK;                 // the code the last operation reports

  List() {
    g.unit.assign(1, Group{});
    t.unit.assign(1, Block{});
  }
  std::int32_t last_grup() const { return std::int32_t(g.unit.size()) - 1; }
  std::int32_t last_blk() const { return std::int32_t(t.unit.size()) - 1; }
  ENTITA& Slot(std::int32_t grp, std::int32_t slot) {
    return g.unit[std::size_t(grp)][std::size_t(slot)];
  }
  char* BlockBytes(std::int32_t b) { return t.unit[std::size_t(b)].data(); }

  void ReadGrup(long grp, int save_only) {
    calls.push_back("G" + std::to_string(grp) + "," + std::to_string(save_only));
    if (!save_only && (grp < 0 || grp > last_grup())) {
      err = DL_ERR_RANGE;
      return;
    }
    if (save_only)
      g.Save();
    else if (grp != g.buf)
      g.Swap(std::int32_t(grp));
  }
  void ReadTXBlk(long blk, int save_only) {
    calls.push_back("T" + std::to_string(blk) + "," + std::to_string(save_only));
    if (!save_only && (blk < 0 || blk > last_blk())) {
      err = DL_ERR_RANGE;
      return;
    }
    if (save_only)
      t.Save();
    else if (blk != t.buf)
      t.Swap(std::int32_t(blk));
  }
  void Incre() {
    calls.push_back("I");
    if (++num_ent < GRUP_ENTS) return;
    ReadGrup(0, 1);
    num_ent = 0;
    g.unit.push_back(g.unit[std::size_t(g.buf)]);  // starts from what the buffer holds
    g.buf = last_grup();
  }
  // values: the record's first 48 bytes; text: null, or the text as Add would read it.
  void Add(const ENTITA& values, const std::string* text) {
    ReadGrup(last_grup(), 0);
    ENTITA& slot = Slot(last_grup(), num_ent);
    std::memcpy(&slot, &values, offsetof(ENTITA, TxtPos));
    if (text != nullptr) {
      std::string s = text->substr(0, TXBLK_BYTES - 1);
      const auto len = std::uint32_t(s.size());
      slot.TxtLen = len;
      if (tx_used + len + 1 > std::uint32_t(TXBLK_BYTES)) {
        ReadTXBlk(0, 1);
        tx_used = 0;
        t.unit.push_back(Block{});  // starts empty
        t.buf = last_blk();
      } else {
        ReadTXBlk(last_blk(), 0);
      }
      std::memcpy(BlockBytes(last_blk()) + tx_used, s.data(), len);
      BlockBytes(last_blk())[tx_used + len] = '\0';
      slot.TxtPos = last_blk() * TXBLK_BYTES + std::int32_t(tx_used);
      tx_used += len + 1;
      if (text->size() > s.size()) err = DL_ERR_TEXTCUT;
    }
    Incre();
  }
  // The group and slot of the record Next hands out, or false at the end.
  bool Next(std::int32_t* grp, std::int32_t* slot) {
    if (iter_grup > last_grup() || (iter_grup == last_grup() && iter_ent >= num_ent)) return false;
    ReadGrup(iter_grup, 0);
    *grp = iter_grup;
    *slot = iter_ent;
    if (++iter_ent == GRUP_ENTS) {
      iter_ent = 0;
      ++iter_grup;
    }
    return true;
  }
  // The block and offset of a record's text, or false for a position the list never wrote.
  bool Text(std::int32_t pos, std::int32_t* blk, std::int32_t* off) {
    const std::int64_t end = std::int64_t(last_blk()) * TXBLK_BYTES + tx_used;
    if (pos < 0 || (pos != 0 && pos >= end)) {
      err = DL_ERR_RANGE;
      return false;
    }
    *blk = pos / TXBLK_BYTES;
    *off = pos % TXBLK_BYTES;
    ReadTXBlk(*blk, 0);
    return true;
  }
};

}  // namespace model

#endif  // DISPLIST_TESTS_MODEL_MODEL_H_
