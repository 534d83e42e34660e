/*
 * Pages one fixed-size unit between its file and the buffer: the held unit is written back before
 * the wanted one overwrites it, and the first error is returned.
 */
#include "displist/swap.h"

#include "displist/displist.h"
#include "displist/port.h"

namespace displist {

int SwapUnit(const Unit& u, std::int32_t wanted, bool save_only) {
  if (save_only && !u.loaded) return DL_OK;  // the file already holds every unit
  const port::File f = port::OpenFile(u.file);
  if (!f.open()) return DL_ERR_OPEN;
  u.stream = f.stream;
  int rc = DL_OK;
  const auto unit_bytes = std::int64_t(u.bytes);
  if (u.loaded && !port::WriteAt(f, u.resident * unit_bytes, u.buf, u.bytes)) {
    rc = DL_ERR_WRITE;
  } else if (!save_only) {
    std::size_t got = 0;
    bool ok = port::ReadAt(f, wanted * unit_bytes, u.buf, u.bytes, &got);
    // A short read clears loaded too, so the next call skips the write-back and leaves the
    // resident unit's file copy intact.
    u.loaded = ok && got == u.bytes;
    if (u.loaded)
      u.resident = wanted;
    else
      rc = DL_ERR_READ;
  }
  if (!port::CloseFile(f) && rc == DL_OK) rc = DL_ERR_WRITE;
  u.stream = nullptr;
  return rc;
}

}  // namespace displist
