// Stands in for the two symbols that Visual Studio's static runtime library (msvcrt.lib) gives
// every module it links; real MSVC brings its own, and this file is then left out.
//
// _fltused: the compiler names it in every object that uses floating point; nothing reads it.
// The vftable of type_info: each module's type descriptors (the list's class has virtual
// functions, so RTTI describes it) point to it. Its one slot, the deleting destructor, is never
// called: type descriptors are static data that nothing deletes.
#include <stdlib.h>

extern "C" int _fltused = 0x9875;

namespace {
void TypeInfoDeleted() {
  abort();
}
}  // namespace

extern "C" void (*const displist_type_info_vftable[1])() __asm__("??_7type_info@@6B@") = {
    TypeInfoDeleted};
