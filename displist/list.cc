// Construction, destruction, copies and failure state of a list.
#include <cstring>
#include <utility>

#include "displist/displist.h"
#include "displist/port.h"

namespace {

constexpr char kPrefix[] = "TAV";
constexpr std::size_t kDirChars = 256;

// Copies the whole of one file into another, through chunk. A file shorter than `needed` bytes
// (the units it must hold) has lost some of them, or the read came up short: the copy fails.
int CopyFileBytes(const char* from, const char* to, void* chunk, std::size_t n,
                  std::int64_t needed) {
  using namespace displist::port;
  const File src = OpenFile(from);
  if (!src.open()) return DL_ERR_OPEN;
  const File dst = OpenFile(to);
  if (!dst.open()) {
    CloseFile(src);
    return DL_ERR_OPEN;
  }
  int rc = DL_OK;
  for (std::int64_t off = 0;; off += std::int64_t(n)) {
    std::size_t got = 0;
    if (!ReadAt(src, off, chunk, n, &got)) {
      rc = DL_ERR_READ;
      break;
    }
    if (got > 0 && !WriteAt(dst, off, chunk, got)) {
      rc = DL_ERR_WRITE;
      break;
    }
    if (got < n) {
      if (off + std::int64_t(got) < needed) rc = DL_ERR_READ;
      break;
    }
  }
  CloseFile(src);
  if (!CloseFile(dst) && rc == DL_OK) rc = DL_ERR_WRITE;
  return rc;
}

}  // namespace

DISPLIST::DISPLIST()
    : hGrupMem(nullptr),
      GrupBuf(nullptr),
      hTXMem(nullptr),
      TXBuf(nullptr),
      NumEnt(0),
      LastGrup(0),
      IterEnt(0),
      IterGrup(0),
      BufGrup(0),
      GrupFile(nullptr),
      TXFile(nullptr),
      GrupFileName(nullptr),
      TXFileName(nullptr),
      LastTXBlk(0),
      TXUsed(0),
      BufTXBlk(0),
      GrupLoaded(true),
      TXLoaded(true),
      Err(DL_OK),
      StepErr(DL_OK),
      BrokenBy(DL_OK),
      Empty('\0') {
  using namespace displist::port;
  int rc = DL_OK;
  char dir[kDirChars];
  GrupBuf = static_cast<ENTITA*>(AllocBlock(GRUP_BYTES, &hGrupMem));
  if (GrupBuf != nullptr) TXBuf = static_cast<char*>(AllocBlock(TXBLK_BYTES, &hTXMem));
  if (GrupBuf == nullptr || TXBuf == nullptr)
    rc = DL_ERR_NOMEM;
  else if (!TempDir(kPrefix, dir, sizeof dir))
    rc = DL_ERR_NOTMPDIR;
  else if ((rc = CreateTempFile(dir, kPrefix, &GrupFileName)) == DL_OK)
    rc = CreateTempFile(dir, kPrefix, &TXFileName);
  if (rc != DL_OK) {
    Release();
    BrokenBy = rc;
    Fail(rc);
  }
}

DISPLIST::DISPLIST(const DISPLIST& other) : DISPLIST() {
  CopyFrom(other);
}

DISPLIST::~DISPLIST() {
  Release();
}

DISPLIST& DISPLIST::operator=(const DISPLIST& other) {
  if (this == &other) return *this;
  // The target becomes a new list, failure state included: it reports what this assignment
  // did, not what happened to the list it replaces.
  DISPLIST copy(other);
  Swap(copy);  // copy now holds this list's former buffers and files and releases them
  return *this;
}

void DISPLIST::Fail(int code) {
  StepErr = code;
  if (Err == DL_OK) Err = code;
}

void DISPLIST::Release() {
  using namespace displist::port;
  if (GrupBuf != nullptr) FreeBlock(hGrupMem);
  if (TXBuf != nullptr) FreeBlock(hTXMem);
  if (GrupFileName != nullptr) RemoveFile(GrupFileName);
  if (TXFileName != nullptr) RemoveFile(TXFileName);
  FreeName(GrupFileName);
  FreeName(TXFileName);
  hGrupMem = hTXMem = nullptr;
  GrupBuf = nullptr;
  TXBuf = nullptr;
  GrupFileName = TXFileName = nullptr;
}

// The source's files are copied through this list's own group buffer, which then receives the
// source's buffer: the copy needs no memory beyond its own.
void DISPLIST::CopyFrom(const DISPLIST& other) {
  if (BrokenBy != DL_OK || other.BrokenBy != DL_OK) return;  // a broken source holds nothing
  // Every unit up to the last is in the file but the one in the buffer, unless it is the last.
  auto needed = [](std::int32_t last, std::int32_t buf, bool loaded, std::int32_t bytes) {
    return std::int64_t(loaded && buf == last ? last : last + 1) * bytes;
  };
  int rc = CopyFileBytes(other.GrupFileName, GrupFileName, GrupBuf, GRUP_BYTES,
                         needed(other.LastGrup, other.BufGrup, other.GrupLoaded, GRUP_BYTES));
  if (rc == DL_OK)
    rc = CopyFileBytes(other.TXFileName, TXFileName, GrupBuf, GRUP_BYTES,
                       needed(other.LastTXBlk, other.BufTXBlk, other.TXLoaded, TXBLK_BYTES));
  if (rc != DL_OK) {
    Release();
    BrokenBy = rc;
    Fail(rc);
    return;
  }
  std::memcpy(GrupBuf, other.GrupBuf, GRUP_BYTES);
  std::memcpy(TXBuf, other.TXBuf, TXBLK_BYTES);
  NumEnt = other.NumEnt;
  LastGrup = other.LastGrup;
  IterEnt = other.IterEnt;
  IterGrup = other.IterGrup;
  BufGrup = other.BufGrup;
  LastTXBlk = other.LastTXBlk;
  TXUsed = other.TXUsed;
  BufTXBlk = other.BufTXBlk;
  GrupLoaded = other.GrupLoaded;
  TXLoaded = other.TXLoaded;
}

void DISPLIST::Swap(DISPLIST& o) {
  using std::swap;
  swap(hGrupMem, o.hGrupMem);
  swap(GrupBuf, o.GrupBuf);
  swap(hTXMem, o.hTXMem);
  swap(TXBuf, o.TXBuf);
  swap(NumEnt, o.NumEnt);
  swap(LastGrup, o.LastGrup);
  swap(IterEnt, o.IterEnt);
  swap(IterGrup, o.IterGrup);
  swap(BufGrup, o.BufGrup);
  swap(GrupFile, o.GrupFile);
  swap(TXFile, o.TXFile);
  swap(GrupFileName, o.GrupFileName);
  swap(TXFileName, o.TXFileName);
  swap(LastTXBlk, o.LastTXBlk);
  swap(TXUsed, o.TXUsed);
  swap(BufTXBlk, o.BufTXBlk);
  swap(GrupLoaded, o.GrupLoaded);
  swap(TXLoaded, o.TXLoaded);
  swap(Err, o.Err);
  swap(StepErr, o.StepErr);
  swap(BrokenBy, o.BrokenBy);
}
