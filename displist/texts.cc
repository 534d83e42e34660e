// Texts: packing into blocks, swapping blocks, reading a record's text.
#include <cstdint>
#include <cstring>

#include "displist/displist.h"
#include "displist/swap.h"

namespace {
// TxtPos is a signed 32-bit position, so this is the last block it can name.
constexpr std::int32_t kMaxTXBlk = 0x7fffffff / TXBLK_BYTES;
constexpr std::uint32_t kMaxText = TXBLK_BYTES - 1;
}  // namespace

void DISPLIST::ReadTXBlk(long Blk, int SaveOnly) {
  if (Broken()) return;
  if (!SaveOnly && (Blk < 0 || Blk > LastTXBlk)) {
    Fail(DL_ERR_RANGE);
    return;
  }
  if (!SaveOnly && Blk == BufTXBlk && TXLoaded) return;
  displist::Unit u{TXFile, TXFileName, TXBuf, TXBLK_BYTES, BufTXBlk, TXLoaded};
  int rc = displist::SwapUnit(u, std::int32_t(SaveOnly ? 0 : Blk), SaveOnly != 0);
  if (rc != DL_OK) Fail(rc);
}

// The text step of Add: writes the text's TxtLen into slot before any paging step is dispatched,
// places the text in the last block and gives its TxtPos. Not ok when the text could not be
// placed; the failure is recorded.
DISPLIST::PlacedText DISPLIST::StoreText(const char* text, ENTITA* slot) {
  const char* from = text;
  std::size_t len;
  char aside[TXBLK_BYTES];
  if (text >= TXBuf && text < TXBuf + TXBLK_BYTES) {
    // A text inside the buffer (one that GetEntText handed out) would be overwritten by the
    // switch below before it is copied.
    len = strnlen(text, std::size_t(TXBuf + TXBLK_BYTES - text));
    std::memcpy(aside, text, len > kMaxText ? kMaxText : len);
    from = aside;
  } else {
    len = std::strlen(text);
  }
  const bool cut = len > kMaxText;
  const auto L = std::uint32_t(cut ? kMaxText : len);
  slot->TxtLen = L;
  StepErr = DL_OK;
  if (TXUsed + L + 1 > std::uint32_t(TXBLK_BYTES)) {
    if (LastTXBlk == kMaxTXBlk) {
      Fail(DL_ERR_FULL);
      return {};
    }
    ReadTXBlk(0, 1);
    if (StepErr != DL_OK) return {};
    // The new block starts empty, so that the bytes of every block past its last text are
    // zeros, in the buffer and in the file: a position there reads as the empty text, never
    // as part of a text of the block the buffer held before. Done here, once per block, and
    // not on every switch.
    std::memset(TXBuf, 0, TXBLK_BYTES);
    TXUsed = 0;
    ++LastTXBlk;
    BufTXBlk = LastTXBlk;
    TXLoaded = true;
  } else {
    ReadTXBlk(LastTXBlk, 0);
    if (StepErr != DL_OK || BufTXBlk != LastTXBlk || !TXLoaded) {
      if (StepErr == DL_OK) Fail(DL_ERR_READ);
      return {};
    }
  }
  std::memcpy(TXBuf + TXUsed, from, L);
  TXBuf[TXUsed + L] = '\0';
  const std::int32_t pos = LastTXBlk * TXBLK_BYTES + std::int32_t(TXUsed);
  TXUsed += L + 1;
  return {pos, true, cut};
}

char* DISPLIST::NoText() {
  Empty = '\0';
  return &Empty;
}

char* DISPLIST::GetEntText(ENTITA* rec) {
  if (Broken()) return NoText();
  // Only the used bytes of the store hold texts; past them lie leftovers of older blocks.
  // Position 0 stays valid even in an empty store: records without a text start out there.
  const std::int64_t end = std::int64_t(LastTXBlk) * TXBLK_BYTES + TXUsed;
  if (rec == nullptr || rec->TxtPos < 0 || (rec->TxtPos != 0 && rec->TxtPos >= end)) {
    Fail(DL_ERR_RANGE);
    return NoText();
  }
  const std::int32_t blk = rec->TxtPos / TXBLK_BYTES;
  const std::int32_t off = rec->TxtPos - blk * TXBLK_BYTES;
  StepErr = DL_OK;
  ReadTXBlk(blk, 0);
  if (StepErr != DL_OK || BufTXBlk != blk || !TXLoaded) {
    if (StepErr == DL_OK) Fail(DL_ERR_READ);
    return NoText();
  }
  return TXBuf + off;
}
