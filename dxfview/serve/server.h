// dxfview --serve: reads the drawing once into the list, then serves a page that shows it in a
// browser, tiles drawn from the list, until SIGINT, SIGTERM or SIGHUP ends it in order.
#ifndef DXFVIEW_SERVE_SERVER_H_
#define DXFVIEW_SERVE_SERVER_H_

#include <string>

namespace dxfview::serve {

struct ServeOptions {
  std::string drawing;  // a path, "-" for standard input, empty for the built-in sample
  std::string bind = "127.0.0.1";
  int port = 8080;  // 0: a free one
};

// Returns the exit status: 0 once stopped by a signal, 1 when the drawing cannot be read or
// the address cannot be bound.
int Serve(const ServeOptions& o);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_SERVER_H_
