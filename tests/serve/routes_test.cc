// The server's answers, through httplib's client against a server on a free port: what needs
// the token and a right Host, and the 400s of bad requests.
#include <gtest/gtest.h>

#include <thread>

#include "reading/sample.h"
#include "serve/access.h"
#include "serve/level0_tile.h"
#include "served.h"

using namespace dxfview;
using namespace dxfview::serve;

namespace {

// One server and one drawing serve the whole suite. Tests share them, so none may leave them
// changed in a way another would notice.
class Server : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drawing_ = new Drawing(SampleDrawing());
    ASSERT_TRUE(drawing_->ok());
    server_ = new httplib::Server;
    Limit(*server_);
    access_.token = NewToken();
    access_.bound = "127.0.0.1";
    // The system picks a free port, known only once bound. It goes into access_ before Install
    // gets it, because a Host must name this port to be let in.
    access_.port = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(access_.port, 0);
    Install(*server_, *drawing_, access_);
    // listen_after_bind blocks until the server is stopped, so it runs on a thread of its own.
    thread_ = new std::thread([] { server_->listen_after_bind(); });
  }
  static void TearDownTestSuite() {
    // The order matters: stop ends the listening, join waits until the thread has left it, and
    // only then can the server and the drawing its handlers use be deleted.
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
    delete drawing_;
  }
  // Sends the right token as a cookie unless the caller gives a Cookie header of its own. The
  // result is empty when no response came, so callers check it before they look inside.
  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client c("127.0.0.1", access_.port);
    if (!headers.count("Cookie"))
      headers.emplace("Cookie", std::string(kCookie) + "=" + access_.token);
    return c.Get(path.c_str(), headers);
  }
  // Static, because SetUpTestSuite runs without a fixture object and each test gets a new one.
  static Drawing* drawing_;
  static httplib::Server* server_;
  static std::thread* thread_;
  static Access access_;
};
Drawing* Server::drawing_;
httplib::Server* Server::server_;
std::thread* Server::thread_;
Access Server::access_;

TEST_F(Server, TheTokenComesInTheAddressAndStaysAsACookie) {
  // A bare client rather than Get, so no cookie is sent and only the token in the address can let
  // it in.
  httplib::Client c("127.0.0.1", access_.port);
  auto page = c.Get(("/?token=" + access_.token).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string cookie = page->get_header_value("Set-Cookie");
  // Position 0 means the header starts with the name and token, and the semicolon in the pattern
  // shows that nothing is appended to the token.
  EXPECT_EQ(cookie.find(std::string(kCookie) + "=" + access_.token + ";"), 0u) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  auto info = Get("/drawing.json");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200);
  EXPECT_NE(info->body.find("\"max_level\":"), std::string::npos);
  auto tile = Get("/tiles/0/0/0.png");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->status, 200);
  EXPECT_EQ(tile->body.compare(0, 4, "\x89PNG"), 0);
}

// Level 0 is served from the tile kept at start; a layer hidden draws a tile of its own.
TEST_F(Server, LevelZeroIsTheKeptTileUnlessALayerIsHidden) {
  Drawing& d = *drawing_;
  std::vector<char> none, doors(d.read.layers.size(), 0);
  for (std::size_t i = 0; i < d.read.layers.size(); ++i)
    if (d.read.layers[i].name == "DOORS") doors[i] = 1;
  std::string all, some, why;
  {
    // The list is drawn from here while the server's thread is running, so the drawing's mutex is
    // held. The scope ends before the requests below, so no handler has to wait for this test to
    // let go.
    std::lock_guard<std::mutex> lock(d.mutex);
    const Box w = d.tiling.TileBox(0, 0, 0);
    ASSERT_TRUE(WindowPng(*d.list, d.index, d.read.layers, d.bounds, w, kTileSide, kTileSide, none,
                          &all, &why));
    ASSERT_TRUE(WindowPng(*d.list, d.index, d.read.layers, d.bounds, w, kTileSide, kTileSide, doors,
                          &some, &why));
  }
  // If hiding DOORS did not change the picture, the comparisons below could not tell the two tiles
  // apart.
  ASSERT_NE(all, some);
  auto kept = Get("/tiles/0/0/0.png");
  auto hidden = Get("/tiles/0/0/0.png?hide=DOORS");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(kept->body, all);
  EXPECT_EQ(hidden->body, some);
}

TEST_F(Server, BadRequestsAreRefused) {
  // A wrong token instead of an empty string: with an empty cookie field, Get would add the right
  // one.
  const std::string none = "dxfview_token=0";
  const std::string max = std::to_string(drawing_->tiling.max_level);
  // Columns at a level run from 0 to 2^level - 1, so this is the first one outside; at level 2 it
  // would be 4.
  const std::string past = std::to_string(1 << drawing_->tiling.max_level);
  // An empty host leaves the client's own Host header in place, and an empty cookie leaves the
  // right token that Get adds.
  struct Case {
    std::string path, host, cookie;
    int status;
  } cases[] = {
      {"/drawing.json", "", none, 403},  // no token
      {"/drawing.json?token=" + access_.token + "0", "", none, 403},
      {"/tiles/0/0/0.png", "evil.example", "", 403},  // DNS rebinding
      {"/tiles/0/0/0.png", "localhost", "", 200},
      {"/tiles/" + max + "/0/0.png", "", "", 200},
      {"/tiles/" + std::to_string(drawing_->tiling.max_level + 1) + "/0/0.png", "", "", 400},
      {"/tiles/" + max + "/" + past + "/0.png", "", "", 400},  // outside the drawing
      {"/tiles/0/0/-1.png", "", "", 400},
      {"/tiles/0/0/0", "", "", 400},
      {"/tiles/0/0/0.jpg", "", "", 400},
      {"/tiles/0/0/0/0.png", "", "", 400},
      {"/tiles/00000000000000000001/0/0.png", "", "", 400},
      {"/tiles/1e3/0/0.png", "", "", 400},
      {"/tiles/0/0x0/0.png", "", "", 400},
      {"/tiles//0/0.png", "", "", 400},
      {"/tiles/0/0/0.png?hide=" + std::string(5000, 'a'), "", "", 400},
      {"/tiles/0/0/0.png?hide=NO-SUCH-LAYER", "", "", 200},
      {"/search", "", "", 400},
      {"/search?q=", "", "", 400},
      {"/search?q=" + std::string(201, 'a'), "", "", 400},
      {"/search?q=a", "", "", 200},
      {"/render.png", "", "", 400},
      {"/render.png?window=0,0,1", "", "", 400},
      {"/render.png?window=1,0,0,1", "", "", 400},
      {"/render.png?window=0,0,nan,1", "", "", 400},
      {"/render.png?window=0,0,1e300,1", "", "", 400},
      {"/render.png?window=0,0,10,10&size=0", "", "", 400},
      {"/render.png?window=0,0,10,10&size=99999", "", "", 400},
      {"/render.png?window=0,0,10,10&size=64", "", "", 200},
      {"/render.svg?window=0,0,10,10", "", "", 200},
      {"/etc/passwd", "", "", 404},
      {"/leaflet.js/../../../etc/passwd", "", "", 404},
      {"/images/../leaflet.js", "", "", 404},
  };
  for (const Case& c : cases) {
    // The path is cut to 80 characters because one of them carries a layer name of 5000.
    SCOPED_TRACE(c.path.substr(0, 80) + " " + c.host);
    httplib::Headers h;
    // With the right port added, evil.example is refused for its name alone, and localhost passes.
    if (!c.host.empty()) h.emplace("Host", c.host + ":" + std::to_string(access_.port));
    if (!c.cookie.empty()) h.emplace("Cookie", c.cookie);
    auto r = Get(c.path, h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
  }
}

TEST_F(Server, OverlongRequestLinesAndHeadersAreRefused) {
  auto line = Get("/search?q=" + std::string(10000, 'a'));
  ASSERT_TRUE(line);
  EXPECT_GE(line->status, 400);
  httplib::Headers h = {{"X-Long", std::string(10000, 'a')}};
  auto header = Get("/drawing.json", h);
  // No response at all also counts as a refusal here, while the overlong request line above must
  // get an error status.
  EXPECT_TRUE(!header || header->status >= 400);
}

TEST_F(Server, ASearchFindsTheSamplesTexts) {
  auto r = Get("/search?q=e");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("\"text\":"), std::string::npos) << r->body;
}

}  // namespace
