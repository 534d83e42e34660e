// The page of dxfview --serve (page.html, built in).
#ifndef DXFVIEW_SERVE_PAGE_H_
#define DXFVIEW_SERVE_PAGE_H_

namespace dxfview::serve {
extern const char kPage[];
}

#endif  // DXFVIEW_SERVE_PAGE_H_
