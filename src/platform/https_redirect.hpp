#pragma once

// Where a redirect leads: its Location resolved against the address that
// answered with it, as a browser or libcurl resolves a reference (RFC 3986,
// section 5.2). For a client that follows redirects itself.

#include <string>
#include <string_view>

namespace zorvane::platform {

// `base` is an absolute address; `location` an absolute address, a
// scheme-relative one ("//host/p"), an absolute path or a relative reference.
// The fragment is left out: it is never sent.
std::string resolve_location(std::string_view base, std::string_view location);

}  // namespace zorvane::platform
