// Stands in for the math that Visual Studio's <math.h> declares and Wine 8.0's lacks (the long
// double functions, erfc, nexttoward), all named by libc++'s <cmath>. Real MSVC brings its own.
// On this target long double is double, so each long double function is the double one.
#include_next <math.h>

#ifndef DISPLIST_MSVC_MATH_H_
#define DISPLIST_MSVC_MATH_H_
#ifdef __cplusplus
extern "C" {
#endif

_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);

// clang-format off
#define DL_LD1(f) \
  static __inline long double f##l(long double x) { return f((double)x); }
#define DL_LD2(f) \
  static __inline long double f##l(long double x, long double y) { return f((double)x, (double)y); }
DL_LD1(acos) DL_LD1(acosh) DL_LD1(asin) DL_LD1(asinh) DL_LD1(atan) DL_LD1(atanh) DL_LD1(cbrt)
DL_LD1(ceil) DL_LD1(cos) DL_LD1(cosh) DL_LD1(erf) DL_LD1(erfc) DL_LD1(exp) DL_LD1(exp2)
DL_LD1(expm1) DL_LD1(fabs) DL_LD1(floor) DL_LD1(lgamma) DL_LD1(log) DL_LD1(log10) DL_LD1(log1p)
DL_LD1(log2) DL_LD1(logb) DL_LD1(nearbyint) DL_LD1(sin) DL_LD1(sinh) DL_LD1(sqrt) DL_LD1(tan)
DL_LD1(tanh) DL_LD1(tgamma)
DL_LD2(atan2) DL_LD2(fdim) DL_LD2(fmax) DL_LD2(fmin) DL_LD2(fmod) DL_LD2(hypot) DL_LD2(nextafter)
DL_LD2(pow) DL_LD2(remainder)
#undef DL_LD1
#undef DL_LD2
static __inline long double frexpl(long double x, int* e) { return frexp((double)x, e); }
static __inline long double ldexpl(long double x, int e) { return ldexp((double)x, e); }
static __inline long double modfl(long double x, long double* i) {
  double d;
  double r = modf((double)x, &d);
  *i = d;
  return r;
}
static __inline long double remquol(long double x, long double y, int* q) {
  return remquo((double)x, (double)y, q);
}
static __inline long double scalbnl(long double x, int n) { return scalbn((double)x, n); }
static __inline long double scalblnl(long double x, long n) { return scalbln((double)x, n); }
static __inline int ilogbl(long double x) { return ilogb((double)x); }
static __inline long double nexttowardl(long double x, long double y) {
  return nexttoward((double)x, y);
}
// clang-format on

#ifdef __cplusplus
}
#endif
#endif
