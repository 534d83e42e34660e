// displist: the display list of a drawing application.
//
// An append-only, ordered list of 56-byte entity records, each with an optional text. Only one
// group of GRUP_ENTS records and one TXBLK_BYTES text block are held in memory; the rest is
// paged to two temporary files that exist exactly as long as the list.
#ifndef DISPLIST_DISPLIST_H_
#define DISPLIST_DISPLIST_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#if defined(DISPLIST_STATIC)
#define DISPLIST_API
#elif defined(DISPLIST_BUILDING)
#define DISPLIST_API __declspec(dllexport)
#else
#define DISPLIST_API __declspec(dllimport)
#endif
#else
#define DISPLIST_API __attribute__((visibility("default")))
#endif

// Private members stay out of the export table, so calls between them bind directly.
#if defined(_WIN32)
#define DISPLIST_LOCAL
#else
#define DISPLIST_LOCAL __attribute__((visibility("hidden")))
#endif

// One entity. The same 56 bytes are the unit of the group buffer and of the group file, so the
// layout is a file format: little-endian, 4-byte packing, no padding.
#pragma pack(push, 4)
struct ENTITA {
  char Ch1;
  char Ch2;
  char Ch3;
  char Ch4;
  double Val1;
  double Val2;
  double Val3;
  double Val4;
  double Val5;
  std::int32_t IVal;
  std::int32_t TxtPos;   // text block * TXBLK_BYTES + offset in the block
  std::uint32_t TxtLen;  // bytes, without the terminating zero
};
#pragma pack(pop)

static_assert(sizeof(ENTITA) == 56, "ENTITA is a 56-byte file record");
static_assert(offsetof(ENTITA, Ch1) == 0 && offsetof(ENTITA, Ch2) == 1 &&
                  offsetof(ENTITA, Ch3) == 2 && offsetof(ENTITA, Ch4) == 3,
              "ENTITA characters");
static_assert(offsetof(ENTITA, Val1) == 4 && offsetof(ENTITA, Val2) == 12 &&
                  offsetof(ENTITA, Val3) == 20 && offsetof(ENTITA, Val4) == 28 &&
                  offsetof(ENTITA, Val5) == 36,
              "ENTITA values");
static_assert(offsetof(ENTITA, IVal) == 44 && offsetof(ENTITA, TxtPos) == 48 &&
                  offsetof(ENTITA, TxtLen) == 52,
              "ENTITA integers");

constexpr std::int32_t GRUP_ENTS = 1000;                                       // records per group
constexpr std::int32_t GRUP_BYTES = GRUP_ENTS * std::int32_t(sizeof(ENTITA));  // 56,000
constexpr std::int32_t TXBLK_BYTES = 2048;  // bytes per text block

// Failure codes returned by DISPLIST::GetErr(). 0 means no failure.
constexpr int DL_OK = 0;
constexpr int DL_ERR_NOMEM = 1;     // a buffer could not be allocated
constexpr int DL_ERR_NOTMPDIR = 2;  // no directory for temporary files, or one too long (*)
constexpr int DL_ERR_NONAME = 3;    // no free temporary file name could be found
constexpr int DL_ERR_CREATE = 4;    // a temporary file could not be created
constexpr int DL_ERR_OPEN = 5;      // a transfer could not open its file, or found another there
constexpr int DL_ERR_WRITE = 6;     // a write to a file failed or was short
constexpr int DL_ERR_READ = 7;      // a read from a file failed or was short
constexpr int DL_ERR_RANGE = 8;     // a group, block or text position outside the list
constexpr int DL_ERR_FULL = 9;      // the list cannot number another group or text block
constexpr int DL_ERR_TEXTCUT = 10;  // a text longer than 2047 bytes was stored cut to 2047
// (*) longer than 255 characters, or than leaves room for the file names within the system's
// bound on a path: 247 characters on Windows.

// Handle of a buffer's memory block, as the platform hands it out.
typedef void* DL_HMEM;

class DISPLIST_API DISPLIST {
 public:
  DISPLIST();
  DISPLIST(const DISPLIST& other);  // an independent list with its own buffers and files
  ~DISPLIST();
  // The target becomes a new list: GetErr then reports the assignment's own outcome.
  DISPLIST& operator=(const DISPLIST& other);

  // Paging steps. The list calls them through dispatch, so an override changes what Add, Next
  // and GetEntText do.
  virtual void Incre();
  virtual void Add(char Ch1, char Ch2, char Ch3, char Ch4, double Val1, double Val2, double Val3,
                   double Val4, double Val5, int IVal, char* Text);
  virtual void ReadGrup(long Grup, int SaveOnly);
  virtual void ReadTXBlk(long Blk, int SaveOnly);

  // Restarts the walk; the first record or null for an empty list.
  ENTITA* First();
  // The next record in order of addition, or null after the last one (or when its group cannot
  // be read: GetErr then says so and the walk stays where it was).
  ENTITA* Next();
  // The text of a record of this list. Never null: for a position this list never wrote, or a
  // block that cannot be read, an empty text owned by the list. Past the last text of a block
  // lie zeros, which read as the empty text.
  char* GetEntText(ENTITA* rec);

  // 0 while everything went well; otherwise the first failure since construction or ClearErr.
  int GetErr() const { return Err; }
  void ClearErr() { Err = DL_OK; }

 protected:
  DL_HMEM hGrupMem;
  ENTITA* GrupBuf;
  DL_HMEM hTXMem;
  char* TXBuf;
  std::int32_t NumEnt;    // records in the last group, 0 to 999 between calls
  std::int32_t LastGrup;  // the group being filled
  std::int32_t IterEnt;   // walk cursor: slot in the group
  std::int32_t IterGrup;  // walk cursor: group
  std::int32_t BufGrup;   // the group held in the group buffer
  FILE* GrupFile;         // used only during a transfer
  FILE* TXFile;
  char* GrupFileName;
  char* TXFileName;
  std::int32_t LastTXBlk;  // the text block being filled
  std::uint32_t TXUsed;    // bytes used in the last block, 0 to 2048
  std::int32_t BufTXBlk;   // the text block held in the text buffer

  // False after a read into the buffer failed part way: the buffer then holds no unit, its
  // number (BufGrup, BufTXBlk) is only the last one that was complete, and the next switch
  // writes nothing back. The file holds every unit in that case.
  bool GrupLoaded;
  bool TXLoaded;

  // Records a failure: GetErr keeps the first one, and the operation that dispatched the
  // paging step in which it happened treats that step as not done.
  void Fail(int code);

 private:
  // A list without buffers and files reports why on every use. Checked on every call, so inline.
  bool Broken() {
    if (BrokenBy == DL_OK) return false;
    Fail(BrokenBy);
    return true;
  }
  DISPLIST_LOCAL void Release();
  DISPLIST_LOCAL void CopyFrom(const DISPLIST& other);
  DISPLIST_LOCAL void Swap(DISPLIST& other);
  DISPLIST_LOCAL void CountFullGrup();
  DISPLIST_LOCAL bool AtLastGrup() const;
  struct PlacedText {
    std::int32_t pos;  // TxtPos of the text
    bool ok;           // false: the text could not be placed
    bool cut;          // stored cut to 2047 bytes
  };
  DISPLIST_LOCAL PlacedText StoreText(const char* text, ENTITA* slot);
  DISPLIST_LOCAL char* NoText();

  int Err;       // first failure since construction or ClearErr
  int StepErr;   // failure inside the paging step just dispatched
  int BrokenBy;  // why the list has no buffers and files; 0 while it is usable
  char Empty;    // the empty text that GetEntText hands out when it has no other
};

#endif  // DISPLIST_DISPLIST_H_
