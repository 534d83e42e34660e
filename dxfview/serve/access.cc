/*
 * Makes the token and runs the checks that a request must pass: a Host that names this server, and
 * the same token brought back, perhaps in a Cookie header. The functions share no state, and the
 * caller keeps the token. An empty string stands for no token throughout, so a failed random
 * source or a missing cookie ends in a refusal.
 */
#include "serve/access.h"

#include <sys/random.h>

#include <cctype>
#include <cstdint>

namespace dxfview::serve {

std::string NewToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may give fewer bytes than asked, hence the loop over what is left.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return "";
    got += std::size_t(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) t += hex[b >> 4], t += hex[b & 15];
  return t;
}

bool SameToken(const std::string& given, const std::string& token) {
  if (token.empty()) return false;
  // A wrong length is noted, not returned early, and a short given is read as zeros: the loop's
  // length depends on token alone.
  unsigned diff = given.size() != token.size();
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= unsigned(static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                     static_cast<unsigned char>(token[i]));
  return diff == 0;
}

std::string CookieToken(const std::string& cookies) {
  const std::string name = std::string(kCookie) + "=";
  std::size_t at = 0;
  while (at < cookies.size()) {
    while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
    std::size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    // Compared only at a pair's start, so "xdxfview_token=1" does not match.
    if (cookies.compare(at, name.size(), name) == 0)
      return cookies.substr(at + name.size(), end - at - name.size());
    at = end;
  }
  return "";
}

namespace {

bool Ipv4(const std::string& s) {
  int parts = 0, digits = 0;
  for (char c : s) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts, digits = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

bool Ipv6(const std::string& s) {  // in brackets, as a Host has it
  if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
  for (std::size_t i = 1; i + 1 < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i])) && s[i] != ':' && s[i] != '.')
      return false;
  return true;
}

}  // namespace

bool HostAllowed(const std::string& host, const std::string& bound, int port) {
  const std::string tail = ":" + std::to_string(port);
  // A host of nothing but the port is refused too, as its name would be empty.
  if (host.size() <= tail.size() || host.compare(host.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  std::string name = host.substr(0, host.size() - tail.size());
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name == "localhost" || name == bound || Ipv4(name) || Ipv6(name);
}

}  // namespace dxfview::serve
