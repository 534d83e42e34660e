// The class layout and the vtable that an MSVC-built host compiles against, checked against
// what displist.dll does: the offsets where a derived class finds the list's state, ENTITA's
// bytes as the DLL writes them, and the DLL's vtable slot by slot.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {

// The list's state as a derived class sees it, in the order MSVC lays it out after the vptr.
struct Member {
  const char* name;
  std::ptrdiff_t offset, expected;
};

struct Layouts : View {
  std::ptrdiff_t Off(const void* member) const {
    return static_cast<const char*>(member) - reinterpret_cast<const char*>(this);
  }
  void Check() const {
    const Member members[] = {
        {"hGrupMem", Off(&hGrupMem), 4},      {"GrupBuf", Off(&GrupBuf), 8},
        {"hTXMem", Off(&hTXMem), 12},         {"TXBuf", Off(&TXBuf), 16},
        {"NumEnt", Off(&NumEnt), 20},         {"LastGrup", Off(&LastGrup), 24},
        {"IterEnt", Off(&IterEnt), 28},       {"IterGrup", Off(&IterGrup), 32},
        {"BufGrup", Off(&BufGrup), 36},       {"GrupFile", Off(&GrupFile), 40},
        {"TXFile", Off(&TXFile), 44},         {"GrupFileName", Off(&GrupFileName), 48},
        {"TXFileName", Off(&TXFileName), 52}, {"LastTXBlk", Off(&LastTXBlk), 56},
        {"TXUsed", Off(&TXUsed), 60},         {"BufTXBlk", Off(&BufTXBlk), 64},
        {"GrupLoaded", Off(&GrupLoaded), 68}, {"TXLoaded", Off(&TXLoaded), 69},
    };
    for (const Member& m : members)
      if (!CHECK_EQ(m.offset, m.expected)) std::fprintf(stderr, "  member %s\n", m.name);
  }
};

// The state the DLL wrote, read where the host finds it.
void CheckStateWritten() {
  Layouts list;
  char text[] = "door";
  for (int n = 0; n < 1500; ++n) AddNth(list, n, n == 3 ? text : nullptr);
  CHECK(list.First() != nullptr);
  CHECK_EQ(list.NumEnt, 500);
  CHECK_EQ(list.LastGrup, 1);
  CHECK_EQ(list.IterGrup, 0);
  CHECK_EQ(list.IterEnt, 1);
  CHECK_EQ(list.BufGrup, 0);
  CHECK(list.GrupLoaded && list.TXLoaded);
  CHECK(IsNth(&list.GrupBuf[999], 999));
  CHECK_EQ(list.LastTXBlk, 0);
  CHECK_EQ(list.TXUsed, 5);
  CHECK(std::strcmp(list.TXBuf, "door") == 0);
  CHECK(list.GrupFile == nullptr && list.TXFile == nullptr);  // open only during a transfer
  CHECK(FileExists(list.GrupFileName) && FileExists(list.TXFileName));
  CHECK(std::strcmp(list.GrupFileName, list.TXFileName) != 0);
  CHECK(list.hGrupMem != nullptr && list.hTXMem != nullptr);
}

// MSVC places a derived class's members after the whole base, tail padding included (the
// Itanium ABI of MinGW would reuse it: offset 85).
struct Tail : DISPLIST {
  char after;
};

// Reads a field out of raw record bytes at its offset.
template <typename T>
T At(const unsigned char* bytes, std::size_t off) {
  T v;
  std::memcpy(&v, bytes + off, sizeof v);
  return v;
}

void CheckEntita(const unsigned char* b, const char* where) {
  const bool ok = CHECK(b[0] == 'L' && b[1] == 2 && b[2] == 3 && b[3] == 4) &&
                  CHECK(At<double>(b, 4) == 1.25 && At<double>(b, 12) == -2.5) &&
                  CHECK(At<double>(b, 20) == 1e300 && At<double>(b, 28) == 4.0) &&
                  CHECK(At<double>(b, 36) == 0.5) && CHECK_EQ(At<std::int32_t>(b, 44), -77) &&
                  CHECK_EQ(At<std::int32_t>(b, 48), 0) && CHECK_EQ(At<std::uint32_t>(b, 52), 4);
  if (!ok) std::fprintf(stderr, "  in %s\n", where);
}

// ENTITA's 56 bytes as the DLL writes them, in its buffer and in the group file.
void CheckRecordBytes() {
  CHECK_EQ(sizeof(ENTITA), 56);
  CHECK_EQ(alignof(ENTITA), 4);
  View list;
  char text[] = "door";
  list.Add('L', 2, 3, 4, 1.25, -2.5, 1e300, 4.0, 0.5, -77, text);
  CHECK_EQ(list.GetErr(), DL_OK);
  CheckEntita(reinterpret_cast<const unsigned char*>(list.First()), "the group buffer");
  list.ReadGrup(0, 1);  // the buffer into the file
  unsigned char file[56] = {};
  FILE* f = std::fopen(list.GrupFileName, "rb");
  CHECK(f != nullptr && std::fread(file, 1, sizeof file, f) == sizeof file);
  if (f != nullptr) std::fclose(f);
  CheckEntita(file, "the group file");
}

// The DLL's exported function named by its MSVC name.
void* Export(const char* name) {
  void* p = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("displist.dll"), name));
  if (!CHECK(p != nullptr)) std::fprintf(stderr, "  no export %s\n", name);
  return p;
}

// The vtable of a list the DLL made: its exported address, its four slots in declaration order,
// and the RTTI before it, which dynamic_cast reads.
void CheckVtable() {
  DISPLIST plain;
  void* const* vt = *reinterpret_cast<void* const* const*>(&plain);
  CHECK(vt == Export("??_7DISPLIST@@6B@"));
  const char* slots[] = {"?Incre@DISPLIST@@UAEXXZ", "?Add@DISPLIST@@UAEXDDDDNNNNNHPAD@Z",
                         "?ReadGrup@DISPLIST@@UAEXJH@Z", "?ReadTXBlk@DISPLIST@@UAEXJH@Z"};
  for (int i = 0; i < 4; ++i)
    if (!CHECK(vt[i] == Export(slots[i]))) std::fprintf(stderr, "  slot %d\n", i);
  CHECK(vt[-1] != nullptr);  // the complete object locator
  DISPLIST* as_base = &plain;
  CHECK(dynamic_cast<View*>(as_base) == nullptr);
  View view;
  as_base = &view;
  CHECK(dynamic_cast<View*>(as_base) == &view);
}

}  // namespace

void Layout() {
  CHECK_EQ(sizeof(DISPLIST), 88);
  CHECK_EQ(alignof(DISPLIST), 4);
  Layouts().Check();
  CheckStateWritten();
  Tail tail;
  CHECK_EQ(reinterpret_cast<char*>(&tail.after) - reinterpret_cast<char*>(&tail), 88);
  CheckRecordBytes();
  CheckVtable();
}

}  // namespace host
