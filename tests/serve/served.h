// A drawing read into what dxfview --serve keeps of it, for the tests of the server.
#ifndef DXFVIEW_TESTS_SERVED_H_
#define DXFVIEW_TESTS_SERVED_H_

#include <string>

#include "serve/routes.h"

namespace dxfview::serve {

inline std::string Dxf(const std::string& entities, const std::string& blocks = "",
                       const std::string& tables = "") {
  return "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" + blocks +
         "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}
inline std::string Line(double x0, double y0, double x1, double y1, const char* layer = "0") {
  return std::string("0\nLINE\n8\n") + layer + "\n10\n" + std::to_string(x0) + "\n20\n" +
         std::to_string(y0) + "\n11\n" + std::to_string(x1) + "\n21\n" + std::to_string(y1) + "\n";
}
inline std::string Text(double x, double y, const std::string& s, const char* layer = "0") {
  return std::string("0\nTEXT\n8\n") + layer + "\n10\n" + std::to_string(x) + "\n20\n" +
         std::to_string(y) + "\n40\n1\n1\n" + s + "\n";
}

// Read and indexed; ok() says whether it went well.
struct Drawing : Served {
  explicit Drawing(const std::string& dxf, bool spatial = true) {
    read = ReadDxf(dxf.data(), dxf.size(), *list, nullptr, false);
    name = "test";
    ok_ = read.ok && Prepare(*this, &why_, spatial);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::string why_;
};

}  // namespace dxfview::serve

#endif  // DXFVIEW_TESTS_SERVED_H_
