// Wine 8.0's <winnt.h> defines these eight inline on i386, under names that clang treats as
// builtins; they get other names here. The Windows SDK of real MSVC brings its own <winnt.h>.
#define _InterlockedAnd64 displist_InterlockedAnd64
#define _InterlockedCompareExchangePointer displist_InterlockedCompareExchangePointer
#define _InterlockedDecrement64 displist_InterlockedDecrement64
#define _InterlockedExchangeAdd64 displist_InterlockedExchangeAdd64
#define _InterlockedExchangePointer displist_InterlockedExchangePointer
#define _InterlockedIncrement64 displist_InterlockedIncrement64
#define _InterlockedOr64 displist_InterlockedOr64
#define _InterlockedXor64 displist_InterlockedXor64
#include_next <winnt.h>
