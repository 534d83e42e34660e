#include "frontend/font.h"

namespace dxfview {
namespace {

// DejaVu Sans's advance widths in 2048ths of its em, from its file in fonts-dejavu-core:
// ASCII from the space to the tilde, then Latin-1 from the no-break space on.
const unsigned short kAscii[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716,
};
const unsigned short kLatin1[96] = {
    651,  821,  1303, 1303, 1303, 1303, 690,  1024, 1024, 2048, 965,  1253, 1716, 739,  2048, 1024,
    1024, 1716, 821,  821,  1024, 1303, 1303, 651,  1024, 821,  965,  1253, 1985, 1985, 1985, 1087,
    1401, 1401, 1401, 1401, 1401, 1401, 1995, 1430, 1294, 1294, 1294, 1294, 604,  604,  604,  604,
    1587, 1532, 1612, 1612, 1612, 1612, 1612, 1716, 1612, 1499, 1499, 1499, 1499, 1251, 1239, 1290,
    1255, 1255, 1255, 1255, 1255, 1255, 2011, 1126, 1260, 1260, 1260, 1260, 569,  569,  569,  569,
    1253, 1298, 1253, 1253, 1253, 1253, 1253, 1716, 1253, 1298, 1298, 1298, 1298, 1212, 1300, 1212,
};
constexpr double kOther = 1303;  // a digit's: most letters of other scripts are near it

}  // namespace

double LineWidth(const std::string& line) {
  double units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* end = p + line.size();
  while (p < end) {
    unsigned cp = *p;
    int n = 1;
    if (cp == '&') {  // an XML escape is one character
      const auto* semi = p;
      while (semi < end && *semi != ';') ++semi;
      const std::string name(p + 1, semi);
      cp = name == "amp"    ? '&'
           : name == "lt"   ? '<'
           : name == "gt"   ? '>'
           : name == "quot" ? '"'
                            : cp;
      n = semi < end ? int(semi - p) + 1 : 1;
    } else if (cp >= 0xc0) {
      n = cp >= 0xf0 ? 4 : cp >= 0xe0 ? 3 : 2;
      cp = n == 2 && p + 1 < end ? (cp & 0x1f) << 6 | (p[1] & 0x3f) : 0x100;
    }
    units += cp >= 32 && cp < 127    ? kAscii[cp - 32]
             : cp >= 160 && cp < 256 ? kLatin1[cp - 160]
                                     : kOther;
    p += n;
  }
  return units / 2048;
}

}  // namespace dxfview
