// Stands in for the program startup that Visual Studio's static runtime library (msvcrt.lib)
// links into every program; real MSVC brings its own. Only the test programs built here with
// clang-cl link it, never displist.dll. Wine's own startup code would not run the C++ static
// initializers, which MSVC places between the sections .CRT$XCA and .CRT$XCZ.
//
// The universal C runtime's functions are declared here rather than through its headers, which
// declare atexit as an import: here it is the module's own, as in MSVC's runtime.
extern "C" {
typedef void(__cdecl* InitFn)();
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment();
__declspec(dllimport) void __cdecl _set_app_type(int type);
__declspec(dllimport) void __cdecl _initterm(InitFn* first, InitFn* last);
__declspec(dllimport) int __cdecl _crt_atexit(InitFn f);
__declspec(dllimport) int* __cdecl __p___argc();
__declspec(dllimport) char*** __p___argv();
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int code);
__declspec(dllimport) __declspec(noreturn) void __cdecl abort();
__declspec(dllimport) void* __cdecl malloc(decltype(sizeof 0) n);
__declspec(dllimport) void __cdecl free(void* p);

int main(int argc, char** argv);

#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) InitFn displist_first_init = nullptr;
__declspec(allocate(".CRT$XCZ")) InitFn displist_last_init = nullptr;

// The entry point: arguments, environment, static initializers, main, then exit, which runs
// what atexit registered and flushes the streams.
void __cdecl mainCRTStartup() {
  _set_app_type(1);           // a console program
  _configure_narrow_argv(1);  // arguments as given, no wildcard expansion
  _initialize_narrow_environment();
  _initterm(&displist_first_init, &displist_last_init);
  exit(main(*__p___argc(), *__p___argv()));
}

// For a program, the process's table of exit functions is the module's.
int __cdecl atexit(InitFn f) {
  return _crt_atexit(f);
}
}  // extern "C"

void* operator new(decltype(sizeof 0) n) {
  void* p = malloc(n != 0 ? n : 1);
  if (p == nullptr) abort();
  return p;
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete(void* p, decltype(sizeof 0)) noexcept {
  free(p);
}

// The load configuration, which names the table of exception handlers that lld-link makes
// (/safeseh); without it the program is marked as having none, and Windows would refuse to
// run the handlers of its C++ exceptions. Fields past the table's are left out (size 72).
extern "C" {
extern void* __safe_se_handler_table[];
extern char __safe_se_handler_count;  // an absolute symbol: its address is the count
extern const struct {
  unsigned long size;
  unsigned long fields[15];
  void** table;
  const void* count;
} _load_config_used = {
    sizeof _load_config_used, {}, __safe_se_handler_table, &__safe_se_handler_count};
}
