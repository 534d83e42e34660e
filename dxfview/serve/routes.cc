/*
 * Answers the HTTP requests for one drawing: its page, its facts as JSON, text search, map tiles
 * and pictures of a window. Prepare comes first: it settles the bounds, the tiling and the index,
 * and may swap the list for a spatially ordered copy. Install then puts the host and token checks
 * ahead of its routes. Handlers run on several threads and share one Served, so search and drawing
 * hold its mutex while they use the list. Tiles of the first levels are kept in its store, where
 * they are found without that lock. Bad parameters get a 400, a failed drawing a 500.
 */
#include "serve/routes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frontend/colours.h"
#include "frontend/walks.h"
#include "interrupts.h"
#include "output/png_picture.h"
#include "output/svg.h"
#include "serve/access.h"
#include "serve/level0_tile.h"
#include "serve/page.h"
#include "serve/spatial_order.h"

#ifndef DXFVIEW_LEAFLET_DIR
// The build may define another directory; this default is used when it does not.
#define DXFVIEW_LEAFLET_DIR "/usr/share/javascript/leaflet"
#endif

namespace dxfview::serve {
namespace {

constexpr std::size_t kMaxQuery = 200;    // bytes of a search
constexpr std::size_t kMaxHide = 4096;    // bytes of the layers to leave out
constexpr std::size_t kMaxResults = 100;  // of a search
constexpr int kTile = kTileSide;          // pixels
constexpr int kMaxRenderSide = 4096;      // pixels of a picture of the view

// JSON's string: UTF-8 passed, control characters escaped, bytes that are not UTF-8 replaced.
std::string Json(const std::string& s) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    // The sequence's length from its first byte's high bits: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4
    // is 14, so 3. A continuation byte met first, such as 0x80, gives 0 and is replaced.
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && p + n <= end;
    for (int i = 1; ok && i < n; ++i) ok = (p[i] & 0xc0) == 0x80;
    if (!ok) {
      // Only one byte is passed over, so that a good character right after a broken sequence is
      // still read.
      out += "\\ufffd", ++p;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\', out += char(c);
    } else if (c < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else {
      out.append(reinterpret_cast<const char*>(p), std::size_t(n));
    }
    p += n;
  }
  return out + "\"";
}

// JSON has no infinities, and an empty Box is made of them, so they become null. 17 significant
// digits bring every double back exactly.
std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

void Bad(httplib::Response& res, const std::string& why) {
  res.status = 400;
  res.set_content(why + "\n", "text/plain");
}

// A whole number of at most 9 digits, nothing else.
bool Whole(const std::string& s, long long* v) {
  // Nine digits at most keep the value under 10^9, so callers may narrow it to int. A sign is
  // refused as any other character is, so the result is not negative.
  if (s.empty() || s.size() > 9) return false;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *v = n;
  return true;
}

// X0,Y0,X1,Y1 with X1 > X0 and Y1 > Y0, as --window takes it.
bool ParseWindow(const std::string& s, Box* b) {
  if (s.size() > 200) return false;
  double v[4];
  const char* p = s.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end;
    v[i] = std::strtod(p, &end);
    // A number must have been read (end moved) and be followed by a comma, or by the string's end
    // after the fourth. An absent parameter comes as an empty string and fails here at once.
    if (end == p || (i < 3 && *end != ',') || (i == 3 && *end != '\0')) return false;
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxMagnitude) return false;
    p = end + 1;
  }
  if (!(v[2] > v[0]) || !(v[3] > v[1])) return false;
  *b = Box();
  // A new Box is inside out, from infinity to minus infinity, so adding two opposite corners sets
  // all four sides.
  b->Add(v[0], v[1]), b->Add(v[2], v[3]);
  return true;
}

// ?hide=NAME,NAME as a flag per layer; false when too long. Names the drawing does not have
// are no layer to leave out.
bool ParseHide(const httplib::Request& req, const std::vector<Layer>& layers,
               std::vector<char>* hidden, std::string* key) {
  // An empty hidden means that no layer is left out; otherwise it has one flag per layer.
  hidden->clear();
  if (!req.has_param("hide")) return true;
  const std::string s = req.get_param_value("hide");
  if (s.size() > kMaxHide) return false;
  if (s.empty()) return true;
  hidden->assign(layers.size(), 0);
  std::size_t at = 0;
  // With "A,B" the names start at 0 and 2; after the last one at becomes 4, past the size of 3,
  // and the loop ends.
  while (at <= s.size()) {
    std::size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string name = s.substr(at, end - at);
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i].name == name) (*hidden)[i] = 1;
    at = end + 1;
  }
  // The key is built from the flags, not from the request, so order, repeats and unknown names do
  // not matter: with layers 0, A and B, both "B,A,B" and "A,B,none" add "1,2,".
  for (std::size_t i = 0; i < hidden->size(); ++i)
    if ((*hidden)[i]) *key += std::to_string(i) + ",";
  return true;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return bool(f) || f.eof();
}

// Set on every response, refusals included. The page's address may carry the token: no-referrer
// keeps it out of the Referer header, and no-store keeps responses out of caches.
void Secure(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

std::string DrawingJson(Served& s) {
  std::string j = "{\"name\":" + Json(s.name);
  const Box& e = s.extent;
  j += ",\"extent\":[" + Num(e.x0) + "," + Num(e.y0) + "," + Num(e.x1) + "," + Num(e.y1) + "]";
  const Box& b = s.bounds;
  j += ",\"bounds\":[" + Num(b.x0) + "," + Num(b.y0) + "," + Num(b.x1) + "," + Num(b.y1) + "]";
  j += ",\"tiles\":{\"x0\":" + Num(s.tiling.x0) + ",\"y1\":" + Num(s.tiling.y1) +
       ",\"side\":" + Num(s.tiling.side) + ",\"size\":" + std::to_string(kTile) + "}";
  j += ",\"max_level\":" + std::to_string(s.tiling.max_level);
  j += ",\"layers\":[";
  const auto& counts = s.index.layer_counts();
  for (std::size_t i = 0; i < s.read.layers.size(); ++i) {
    const Layer& l = s.read.layers[i];
    if (i) j += ",";
    // The sign is dropped to find the colour, as an ACI number may be negative for a layer that is
    // off; the state itself goes out as "off".
    j += "{\"name\":" + Json(l.name) + ",\"colour\":" + Json(AciColour(std::abs(l.colour))) +
         ",\"count\":" + std::to_string(i < counts.size() ? counts[i] : 0) +
         ",\"off\":" + (l.hidden ? "true" : "false") + "}";
  }
  const ReadResult& r = s.read;
  j += "],\"counts\":{\"entities\":" + std::to_string(r.entities) +
       ",\"records\":" + std::to_string(r.records) + ",\"blocks\":" + std::to_string(r.blocks) +
       ",\"groups\":" + std::to_string(s.list->Groups()) +
       ",\"text_bytes\":" + std::to_string(r.text_bytes) +
       ",\"left_out\":" + std::to_string(r.left_out) +
       ",\"missing_blocks\":" + std::to_string(r.missing_blocks) + "}";
  j += ",\"order\":" + std::string(s.spatial ? "\"spatial\"" : "\"as read\"");
  j += ",\"problem\":" + Json(r.problem) + "}";
  return j;
}

bool Contains(const char* text, const std::string& q) {
  const std::size_t n = std::strlen(text);
  // The sum is compared, not n - q.size(), which would wrap round to a huge unsigned number when
  // the text is shorter than the search.
  for (std::size_t i = 0; i + q.size() <= n; ++i) {
    std::size_t k = 0;
    while (k < q.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                               std::tolower(static_cast<unsigned char>(q[k])))
      ++k;
    if (k == q.size()) return true;
  }
  return false;
}

std::string Search(Served& s, const std::string& q) {
  std::string j = "{\"results\":[";
  std::size_t found = 0;
  bool failed = false;
  // Held for the whole walk, as drawing handlers on other threads use the same list.
  std::lock_guard<std::mutex> lock(s.mutex);
  const std::vector<long> groups = s.index.TextGroups();
  s.list->ClearErr();
  WalkGroups(
      *s.list, groups,
      [&](ENTITA* r) {
        // Texts inside block definitions are skipped because their coordinates are the block's
        // own, not a place in the drawing; hidden ones because they are not drawn. Once the limit
        // is reached the rest of the walk adds nothing.
        if (found >= kMaxResults || (r->Ch1 != kText && r->Ch1 != kMText) ||
            (Flags(*r) & (kInBlock | kHidden)))
          return;
        const char* text = s.list->GetEntText(r);
        if (!Contains(text, q)) return;
        // In a text's head record IVal is its layer index; one out of range gives an empty name.
        const std::int32_t layer = r->IVal;
        const std::string name = layer >= 0 && std::size_t(layer) < s.read.layers.size()
                                     ? s.read.layers[layer].name
                                     : "";
        j += std::string(found++ ? "," : "") + "{\"text\":" + Json(text) +
             ",\"x\":" + Num(r->Val1) + ",\"y\":" + Num(r->Val2) + ",\"height\":" + Num(r->Val3) +
             ",\"layer\":" + Json(name) + "}";
      },
      &failed);
  s.list->ClearErr();
  // "more" is true as soon as the limit is reached, so it means that there may be more.
  return j + "],\"more\":" + (found >= kMaxResults ? "true" : "false") + "}";
}

void Tile(Served& s, const httplib::Request& req, httplib::Response& res) {
  int z;
  long long x, y;
  if (!ParseTile(req.matches[1], s.tiling, &z, &x, &y)) return Bad(res, "no such tile");
  std::vector<char> hidden;
  // The key is the tile's, a bar, then the hidden layers' indexes: "3/2/5|1,4," is tile 3/2/5
  // without layers 1 and 4. The same tile with other layers hidden is thus kept apart.
  std::string key = TileKey(z, x, y);
  if (!ParseHide(req, s.read.layers, &hidden, &key)) return Bad(res, "hide: too long");
  std::string png, why;
  const bool keep = z <= Served::kKeptLevels;
  // The store is asked before the list's mutex is taken, so a kept tile does not wait for a
  // picture being drawn. Deeper levels are drawn at each request.
  if (!(keep && s.store.Find(key, &png))) {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!WindowPng(*s.list, s.index, s.read.layers, s.bounds, s.tiling.TileBox(z, x, y), kTile,
                   kTile, hidden, &png, &why)) {
      res.status = 500;
      res.set_content(why + "\n", "text/plain");
      return;
    }
    // A failed drawing has returned above, so an error is not kept as a tile.
    if (keep) s.store.Keep(key, png);
  }
  res.set_content(png, "image/png");
}

void RenderView(Served& s, const httplib::Request& req, httplib::Response& res, bool png) {
  Box window;
  if (!ParseWindow(req.get_param_value("window"), &window))
    return Bad(res, "window: want X0,Y0,X1,Y1 with X1 > X0 and Y1 > Y0");
  // The longer side in pixels when none is asked for. A given size is checked for both formats,
  // but only the PNG uses it.
  long long side = 2000;
  if (req.has_param("size") &&
      (!Whole(req.get_param_value("size"), &side) || side < 1 || side > kMaxRenderSide))
    return Bad(res, "size: want whole pixels from 1 to " + std::to_string(kMaxRenderSide));
  std::vector<char> hidden;
  std::string key;
  if (!ParseHide(req, s.read.layers, &hidden, &key)) return Bad(res, "hide: too long");
  std::string out, why;
  // Held until the return, for either format. The SVG is sent after that, from its own file, so a
  // slow client does not keep the list locked.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (png) {
    int w, h;
    // This first call only tells which side is longer; the second sets that side. A window twice
    // as wide as high, with size 1000, has its width set to 1000 and its height left to follow.
    PictureSize(s.bounds, &window, 0, 0, &w, &h);
    // The longer side as asked, the other following the window's shape.
    if (w >= h)
      PictureSize(s.bounds, &window, int(side), 0, &w, &h);
    else
      PictureSize(s.bounds, &window, 0, int(side), &w, &h);
    if (!WindowPng(*s.list, s.index, s.read.layers, s.bounds, window, w, h, hidden, &out, &why)) {
      res.status = 500;
      res.set_content(why + "\n", "text/plain");
      return;
    }
    res.set_content(out, "image/png");
    res.set_header("Content-Disposition", "attachment; filename=\"view.png\"");
    return;
  }
  // The SVG as dxfview --window writes it, in a file of its own: it may be large.
  FILE* f = std::tmpfile();
  if (f == nullptr) {
    res.status = 500;
    return;
  }
  const bool drawn =
      WindowSvg(*s.list, s.index, s.read.layers, s.extent, s.bounds, window, hidden, f);
  std::fflush(f);
  const long size = std::ftell(f);
  // The size is needed before sending begins, and a write error may show only after the flush, so
  // both are looked at here, while a 500 can still be given.
  if (!drawn || size < 0 || std::ferror(f)) {
    std::fclose(f);
    res.status = 500;
    return;
  }
  std::rewind(f);
  // From here the response owns f: the last function closes it when the response is done with,
  // whether or not all was sent. The error path above closes it itself, as no provider is set yet.
  res.set_content_provider(
      std::size_t(size), "image/svg+xml",
      [f](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // At most 64 KiB are sent per call, and the server calls again with a higher offset until
        // the whole size is out. Returning false breaks the transfer off.
        char buf[65536];
        if (std::fseek(f, long(offset), SEEK_SET) != 0) return false;
        const std::size_t n = std::fread(buf, 1, std::min(length, sizeof buf), f);
        return n > 0 && sink.write(buf, n);
      },
      [f](bool) { std::fclose(f); });
  res.set_header("Content-Disposition", "attachment; filename=\"view.svg\"");
}

}  // namespace

bool ParseTile(const std::string& s, const Tiling& t, int* z, long long* x, long long* y) {
  // For "3/2/5.png", a is 1 and b is 3, and the pieces are "3", "2" and "5". A further slash, as
  // in "3/2/5/1.png", lands in the last piece, which Whole then refuses.
  const std::size_t a = s.find('/'), b = a == std::string::npos ? a : s.find('/', a + 1);
  // The last condition keeps the second slash ahead of ".png", so that the length computed for y
  // below cannot wrap.
  if (b == std::string::npos || s.size() < 4 || s.compare(s.size() - 4, 4, ".png") != 0 ||
      b + 1 > s.size() - 4)
    return false;
  long long zz;
  if (!Whole(s.substr(0, a), &zz) || !Whole(s.substr(a + 1, b - a - 1), x) ||
      !Whole(s.substr(b + 1, s.size() - 4 - b - 1), y) || zz > 60)
    return false;
  *z = int(zz);
  return t.Valid(*z, *x, *y);
}

// Must be done before requests are served: it replaces the list and fills the index without taking
// the mutex. On false, why holds the display list's error.
bool Prepare(Served& s, std::string* why, bool spatial) {
  const ReadResult& r = s.read;
  // Bounds already known from reading spare a walk of the whole list.
  if (r.appended_known) {
    s.extent = r.appended_extent, s.bounds = r.appended_bounds;
  } else {
    Counts c;
    s.extent = Extent(*s.list, &c, nullptr, &s.bounds);
  }
  s.tiling = Tiling::Of(s.bounds, r.entities);
  s.list->ClearErr();
  // The walk that builds the index draws the level-0 tile too; of the list as read, only as
  // long as it may be the list served.
  std::string level0;
  // Run once for the list as read and again for a copy. Each run clears level0 first, so in the
  // end it belongs to the list last indexed, or is empty.
  auto index = [&](const std::function<bool(long)>& go_on) {
    if (IndexWithLevel0(*s.list, s.index, r.layers, s.bounds, s.tiling, go_on, &level0))
      return true;
    *why = "the display list failed (error " + std::to_string(s.list->GetErr()) + ")";
    return false;
  };
  const bool may_copy = spatial && s.list->Groups() > 16;
  double passed = 0;  // the spread of the groups passed so far: boxes only grow, a bound below
  const bool built = index([&](long g) {
    // On entering group g the walk has finished group g - 1, so its box can be counted. Dividing
    // by all groups, not by those passed, keeps this at or below the final mean: once over the
    // limit, it stays over.
    if (g > 0) passed += BoxSpread(s.index.boxes()[g - 1], s.tiling);
    return !(may_copy && passed / double(s.index.groups()) > kMaxSpread);
  });
  if (!built) return false;
  // Measured again on the finished index, as the running sum leaves out the last group.
  if (may_copy && GroupSpread(s.index, s.tiling) > kMaxSpread) {
    // The lists' files are made and removed while no signal can come between.
    HoldInterrupts hold;
    std::string failed;
    // Without a copy the list as read is still served. Its level-0 picture may have been given up
    // by then, and that tile is drawn when first asked for.
    if (auto copy = SpatialCopy(*s.list, s.tiling, &failed)) {
      s.list = std::move(copy);
      s.list->KeepFileNames();
      s.spatial = true;
    }
    // The copy has its entities in other groups, so the index of the old list does not fit it.
    // This time the drawing is not given up, as this list is the one served.
    if (s.spatial && !index([](long) { return true; })) return false;
  }
  // An empty picture must not be kept, or it would be served as the tile. The key is the one Tile
  // makes when no layer is hidden.
  if (!level0.empty()) s.store.Keep(TileKey(0, 0, 0), level0);
  s.list->ClearErr();
  return true;
}

// To be called before the server listens, which is when the thread pool is made.
void Limit(httplib::Server& server) {
  // Sixteen connections at a time, each holding a thread while it is open (a browser opens six):
  // one that stalls is cut after the read timeout, one left idle after the keep-alive timeout.
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(2);
  // A connection is closed after 100 requests, so that one busy client gives its thread back now
  // and then.
  server.set_keep_alive_max_count(100);
  server.set_payload_max_length(1024);  // requests carry no body
  // A tile goes out as headers and a body: without this, the second write waits for the
  // client's delayed acknowledgement of the first, some 40 ms.
  server.set_tcp_nodelay(true);
}

// The handlers copy access but refer to s, which must outlive the server.
void Install(httplib::Server& server, Served& s, const Access& access) {
  // Runs before any route is matched, so a route added below is covered too. The Host is checked
  // before the token is looked at, and the method last.
  server.set_pre_routing_handler([access](const httplib::Request& req, httplib::Response& res) {
    Secure(res);
    if (!HostAllowed(req.get_header_value("Host"), access.bound, access.port)) {
      res.status = 403;
      res.set_content("Host not allowed\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A token in the address goes before the cookie: a wrong one is refused even if the cookie is
    // right.
    const std::string given = req.has_param("token") ? req.get_param_value("token")
                                                     : CookieToken(req.get_header_value("Cookie"));
    if (!SameToken(given, access.token)) {
      res.status = 403;
      res.set_content("the address printed by dxfview --serve, with its token, is needed\n",
                      "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD") {
      res.status = 405;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // An exception from a handler ends as a plain 500 that tells nothing of its cause.
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("failed\n", "text/plain");
      });
  server.Get("/", [access](const httplib::Request&, httplib::Response& res) {
    // The address carries the token once; the cookie then lets the page's own requests through
    // without it. HttpOnly hides it from scripts, and SameSite=Strict keeps it off requests that
    // other sites start.
    res.set_header("Set-Cookie", std::string(kCookie) + "=" + access.token +
                                     "; Path=/; HttpOnly; SameSite=Strict");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data: blob:; style-src 'self' "
                   "'unsafe-inline'; script-src 'self' 'unsafe-inline'");
    res.set_content(kPage, "text/html; charset=utf-8");
  });
  // Leaflet's files from the installed package, by fixed names only.
  static const char* const kFiles[][3] = {
      {"/leaflet.js", "leaflet.js", "application/javascript"},
      {"/leaflet.css", "leaflet.css", "text/css"},
      {"/images/layers.png", "images/layers.png", "image/png"},
      {"/images/layers-2x.png", "images/layers-2x.png", "image/png"},
      {"/images/marker-icon.png", "images/marker-icon.png", "image/png"},
      {"/images/marker-icon-2x.png", "images/marker-icon-2x.png", "image/png"},
      {"/images/marker-shadow.png", "images/marker-shadow.png", "image/png"},
  };
  for (const auto& f : kFiles) {
    const std::string path = std::string(DXFVIEW_LEAFLET_DIR) + "/" + f[1];
    const std::string type = f[2];
    // path and type are captured by value, as they end with each turn of the loop. The file is
    // read at each request, so a package installed later is found without a restart.
    server.Get(f[0], [path, type](const httplib::Request&, httplib::Response& res) {
      std::string body;
      if (!ReadFile(path, &body)) {
        res.status = 404;
        res.set_content("not installed: " + path + " (libjs-leaflet)\n", "text/plain");
        return;
      }
      res.set_content(body, type.c_str());
    });
  }
  server.Get("/drawing.json", [&s](const httplib::Request&, httplib::Response& res) {
    res.set_content(DrawingJson(s), "application/json");
  });
  server.Get("/search", [&s](const httplib::Request& req, httplib::Response& res) {
    const std::string q = req.get_param_value("q");
    // An absent q reads as empty and gets the same 400.
    if (q.empty() || q.size() > kMaxQuery)
      return Bad(res, "q: want 1 to " + std::to_string(kMaxQuery) + " bytes");
    res.set_content(Search(s, q), "application/json");
  });
  // The pattern takes anything after /tiles/, slashes included; ParseTile decides what is a tile.
  server.Get(R"(/tiles/(.*))",
             [&s](const httplib::Request& req, httplib::Response& res) { Tile(s, req, res); });
  server.Get("/render.png", [&s](const httplib::Request& req, httplib::Response& res) {
    RenderView(s, req, res, true);
  });
  server.Get("/render.svg", [&s](const httplib::Request& req, httplib::Response& res) {
    RenderView(s, req, res, false);
  });
}

}  // namespace dxfview::serve
