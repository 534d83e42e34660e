// Who gets in: the token, compared whole, and a Host that names the server.
#include <gtest/gtest.h>

#include "serve/access.h"

using namespace dxfview::serve;

// With find_first_not_of giving npos, all 32 characters are lower-case hex digits. Two tokens in a
// row must also differ, which a fixed value would fail.
TEST(Access, TokensAreRandomHex) {
  const std::string a = NewToken(), b = NewToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(Access, OnlyTheWholeTokenIsTheToken) {
  const std::string t = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(SameToken(t, t));
  // Near misses of t: empty, one character short, one too many, only the first digit changed, only
  // the last changed (f to 0), and 32 NUL bytes, which have the right length but no right
  // character.
  const std::string wrong[] = {"",
                               t.substr(0, 31),
                               t + "0",
                               "1" + t.substr(1),
                               t.substr(0, 31) + "0",
                               std::string(32, '\0')};
  for (const auto& w : wrong) EXPECT_FALSE(SameToken(w, t)) << w;
  // Equal strings are not enough: an empty token matches nothing, not even another empty one.
  EXPECT_FALSE(SameToken("", ""));
}

TEST(Access, TheCookieCarriesTheToken) {
  EXPECT_EQ(CookieToken("dxfview_token=abc"), "abc");
  EXPECT_EQ(CookieToken("a=1; dxfview_token=abc; b=2"), "abc");
  // The cookie's name must match whole, so a longer name that merely ends in it yields no token.
  EXPECT_EQ(CookieToken("xdxfview_token=abc"), "");
  EXPECT_EQ(CookieToken("a=1"), "");
  EXPECT_EQ(CookieToken(""), "");
}

TEST(Access, TheHostNamesTheServer) {
  struct Case {
    const char* host;
    const char* bound;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", true},
      {"localhost:8080", "127.0.0.1", true},
      {"LocalHost:8080", "127.0.0.1", true},
      {"192.168.1.5:8080", "0.0.0.0", true},  // an address literal: no DNS name
      {"[::1]:8080", "::1", true},
      {"myhost:8080", "myhost", true},  // the name it was bound to
      {"127.0.0.1:8081", "127.0.0.1", false},
      {"127.0.0.1", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},
      {"evil.example:8080", "127.0.0.1", false},  // DNS rebinding
      {"localhost.evil.example:8080", "127.0.0.1", false},
      {"1.2.3.4.evil:8080", "127.0.0.1", false},
      {"1.2.3:8080", "127.0.0.1", false},
      {":8080", "127.0.0.1", false},
      {"", "127.0.0.1", false},
  };
  // The server's port is 8080 in each case, so a Host with 8081 or with no port is refused even
  // when its name is right.
  for (const auto& c : cases) EXPECT_EQ(HostAllowed(c.host, c.bound, 8080), c.allowed) << c.host;
}
