// The swap step shared by groups of records and text blocks.
#ifndef DISPLIST_SWAP_H_
#define DISPLIST_SWAP_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace displist {

// The buffer and its bookkeeping, for one of the two halves of a list.
struct Unit {
  FILE*& stream;           // holds the open stream during the transfer
  const char* file;        // the file of the units
  void* buf;               // the buffer
  std::size_t bytes;       // size of one unit, and of the buffer
  std::int32_t& resident;  // the unit the buffer holds
  bool& loaded;            // whether the buffer holds it in full
};

// Writes the buffer back into its unit's place (unless it holds nothing complete) and, unless
// save_only, reads unit `wanted` into it. `resident` changes only after a complete read; after a
// failed write the buffer keeps its unit. Returns a DL_ERR_ code, DL_OK on success.
int SwapUnit(const Unit& u, std::int32_t wanted, bool save_only);

}  // namespace displist

#endif  // DISPLIST_SWAP_H_
