// The groups whose absence dxflib reads as a value that files write often: a zero elevation,
// an extrusion of (0, 0, 1), an INSERT's scale of 1, and a few more. dxflib parses every number
// it is handed through a string stream of its own, so that such a group costs it as much as a
// coordinate; given as that value, it can be left out, and dxflib takes the same.
#ifndef DXFVIEW_DXFLIB_DEFAULTS_H_
#define DXFVIEW_DXFLIB_DEFAULTS_H_

#include <cstddef>
#include <string>

namespace dxfview {

// The defaults that hold in an entity of this kind, one bit each; none for a name that dxflib
// takes for a setting, whose first code decides what the setting is.
unsigned DefaultsOf(const std::string& kind);

// The bit of code among defaults, or 0.
unsigned DefaultOf(unsigned defaults, long code);

// Whether value, as written, is the default of that bit's group: exactly +0 or 1 (blanks
// around it, a plus, digits and a point; -0, commas and exponents are left to dxflib).
bool IsDefault(unsigned bit, const char* value, std::size_t n);

}  // namespace dxfview

#endif  // DXFVIEW_DXFLIB_DEFAULTS_H_
