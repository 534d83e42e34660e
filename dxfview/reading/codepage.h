// The code page of a drawing of DXF R2004 or older ($DWGCODEPAGE): its strings are bytes of it,
// where later versions write UTF-8.
#ifndef DXFVIEW_CODEPAGE_H_
#define DXFVIEW_CODEPAGE_H_

#include <cstdlib>
#include <string>

namespace dxfview {

// The upper half (bytes 0x80-0xff) of a Windows code page as $DWGCODEPAGE names it
// ("ANSI_1252"), as Unicode; null for a page not known.
const unsigned short* CodePage(const std::string& name);

// Bytes of that code page as UTF-8 (ASCII as it is).
std::string FromCodePage(const std::string& bytes, const unsigned short* upper);

}  // namespace dxfview

#endif  // DXFVIEW_CODEPAGE_H_
