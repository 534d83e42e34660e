// Who may use dxfview --serve: whoever holds the token printed at its start (other users of
// the machine and other web pages do not), through a Host that names the server itself (a
// name another site's DNS points at it is refused: DNS rebinding).
#ifndef DXFVIEW_SERVE_ACCESS_H_
#define DXFVIEW_SERVE_ACCESS_H_

#include <string>

namespace dxfview::serve {

constexpr char kCookie[] = "dxfview_token";

// 32 hex digits from the system's random source; empty if it gives none.
std::string NewToken();
// Takes as long whatever a and b hold, up to the token's length.
bool SameToken(const std::string& given, const std::string& token);
// The token in a Cookie header, or empty.
std::string CookieToken(const std::string& cookies);
// host is the Host header: the bound address, localhost or an address literal (which no DNS
// name can be), with the port.
bool HostAllowed(const std::string& host, const std::string& bound, int port);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_ACCESS_H_
