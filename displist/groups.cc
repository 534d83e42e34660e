// Records: appending, counting into groups, swapping groups, walking.
#include <cstdint>
#include <limits>

#include "displist/displist.h"
#include "displist/swap.h"

namespace {
constexpr std::int32_t kMaxGrup = std::numeric_limits<std::int32_t>::max();
}

void DISPLIST::ReadGrup(long Grup, int SaveOnly) {
  if (Broken()) return;
  if (!SaveOnly && (Grup < 0 || Grup > LastGrup)) {
    Fail(DL_ERR_RANGE);
    return;
  }
  if (!SaveOnly && Grup == BufGrup && GrupLoaded) return;
  displist::Unit u{GrupFile, GrupFileName, GrupBuf, GRUP_BYTES, BufGrup, GrupLoaded};
  int rc = displist::SwapUnit(u, std::int32_t(SaveOnly ? 0 : Grup), SaveOnly != 0);
  if (rc != DL_OK) Fail(rc);
}

void DISPLIST::Incre() {
  if (Broken()) return;
  // Kept this small so that Add's dispatch of it can be inlined; the group switch is apart.
  if (NumEnt + 1 < GRUP_ENTS) {
    ++NumEnt;
    return;
  }
  CountFullGrup();
}

void DISPLIST::CountFullGrup() {
  if (LastGrup == kMaxGrup) {
    Fail(DL_ERR_FULL);
    return;
  }
  // The full group must reach the file before it is counted: if it cannot, the record in its
  // last slot stays uncounted and the next Add stores into that slot again.
  StepErr = DL_OK;
  ReadGrup(0, 1);
  if (StepErr != DL_OK) return;
  NumEnt = 0;
  ++LastGrup;
  // The new group starts from whatever the buffer holds; it is complete by definition.
  BufGrup = LastGrup;
  GrupLoaded = true;
}

void DISPLIST::Add(char Ch1, char Ch2, char Ch3, char Ch4, double Val1, double Val2, double Val3,
                   double Val4, double Val5, int IVal, char* Text) {
  if (Broken()) return;
  // NumEnt first: it is rarely 999, and a test of both counters at once waits on the previous
  // Add's store of NumEnt.
  if (NumEnt == GRUP_ENTS - 1 && AtLastGrup()) {
    Fail(DL_ERR_FULL);
    return;
  }
  StepErr = DL_OK;
  ReadGrup(LastGrup, 0);
  // An override may have left another group in the buffer without saying so.
  if (StepErr != DL_OK || BufGrup != LastGrup || !GrupLoaded) {
    if (StepErr == DL_OK) Fail(DL_ERR_READ);
    return;
  }
  // The values go in first, so that a paging step dispatched by the text step finds them in
  // the slot; the slot is counted only once everything has been placed.
  ENTITA* slot = GrupBuf + NumEnt;
  slot->Ch1 = Ch1;
  slot->Ch2 = Ch2;
  slot->Ch3 = Ch3;
  slot->Ch4 = Ch4;
  slot->Val1 = Val1;
  slot->Val2 = Val2;
  slot->Val3 = Val3;
  slot->Val4 = Val4;
  slot->Val5 = Val5;
  slot->IVal = IVal;
  bool cut = false;
  if (Text != nullptr) {
    const PlacedText placed = StoreText(Text, slot);
    if (!placed.ok) return;
    // The text step (an override, say) may have brought in another group: then the slot is
    // not the new record's any more, and nothing more is written or counted.
    if (BufGrup != LastGrup || !GrupLoaded) {
      Fail(DL_ERR_READ);
      return;
    }
    slot->TxtPos = placed.pos;
    cut = placed.cut;
  }
  StepErr = DL_OK;
  Incre();
  // A record that was not counted is not stored: it stays in the slot past the end of the
  // list, where nothing reads it and the next Add overwrites it.
  if (StepErr != DL_OK) return;
  if (cut) Fail(DL_ERR_TEXTCUT);
}

bool DISPLIST::AtLastGrup() const {
  return LastGrup == kMaxGrup;
}

ENTITA* DISPLIST::First() {
  if (Broken()) return nullptr;
  IterGrup = 0;
  IterEnt = 0;
  return Next();
}

ENTITA* DISPLIST::Next() {
  if (Broken()) return nullptr;
  if (IterGrup > LastGrup || (IterGrup == LastGrup && IterEnt >= NumEnt)) return nullptr;
  StepErr = DL_OK;
  ReadGrup(IterGrup, 0);
  if (StepErr != DL_OK || BufGrup != IterGrup || !GrupLoaded) {
    if (StepErr == DL_OK) Fail(DL_ERR_READ);
    return nullptr;
  }
  ENTITA* rec = GrupBuf + IterEnt;
  if (++IterEnt == GRUP_ENTS) {
    IterEnt = 0;
    ++IterGrup;
  }
  return rec;
}
