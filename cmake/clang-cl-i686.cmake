# Cross build for 32-bit Windows in the MSVC C++ ABI, the one that hosts built with Microsoft's
# compiler use: clang-cl and lld-link from Debian's LLVM 14. Wine's MSVC-style headers and the
# import libraries made from Wine's stand in for the Windows SDK and the universal C runtime,
# libc++'s headers for the C++ library (header-only parts), cmake/msvc/ for what Visual Studio
# would add. bash .ci/msvc-setup prepares the machine. Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-lib-14)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_MT llvm-mt-14)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The compiler checks build a static library: linking a program needs cmake/msvc/startup.cc.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The DLL form of the runtime, in every configuration: there is no debug runtime here.
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)

set(DISPLIST_MSVC_LIBS "${CMAKE_CURRENT_LIST_DIR}/../build/msvc-libs" CACHE PATH
    "Import libraries made by .ci/msvc-setup")
set(DISPLIST_MSVC_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "Wine's MSVC-style headers")
set(DISPLIST_MSVC_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
if(NOT EXISTS "${DISPLIST_MSVC_LIBS}/ucrtbase.lib")
  message(FATAL_ERROR "No import libraries in ${DISPLIST_MSVC_LIBS}: run bash .ci/msvc-setup")
endif()
# The project links what Visual Studio's static runtime would give each module from cmake/msvc.
set(DISPLIST_MSVC_STANDINS ON)
set(displist_msvc_dir "${CMAKE_CURRENT_LIST_DIR}/msvc")

# libc++'s wrappers first, then the shim that fills gaps in Wine's headers, then Wine's. /Zl
# and _LIBCPP_NO_AUTO_LINK: the objects name no default libraries (msvcrt.lib, c++.lib), which
# do not exist here; the libraries are given below. /GS-: no stack cookie, whose setup belongs
# to Visual Studio's runtime. /Zc:threadSafeInit-: local statics need no runtime support.
string(CONCAT displist_msvc_flags
  " /imsvc ${DISPLIST_MSVC_LIBCXX_INCLUDE} /imsvc ${displist_msvc_dir}/include"
  " /imsvc ${DISPLIST_MSVC_WINE_INCLUDE}/msvcrt /imsvc ${DISPLIST_MSVC_WINE_INCLUDE}/windows"
  " /Zl /GS- /Zc:threadSafeInit- -D_LIBCPP_NO_AUTO_LINK")
set(CMAKE_CXX_FLAGS_INIT "${displist_msvc_flags}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/libpath:${DISPLIST_MSVC_LIBS} /manifest:no")
endforeach()
set(CMAKE_CXX_STANDARD_LIBRARIES "kernel32.lib ucrtbase.lib" CACHE STRING "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DISPLIST_MSVC_LIBS DISPLIST_MSVC_WINE_INCLUDE
     DISPLIST_MSVC_LIBCXX_INCLUDE)
