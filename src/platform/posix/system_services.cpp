/*
 * Builds the set of Linux services in one call, each behind a shared pointer to its interface, so
 * callers need not know the concrete classes.
 */
#include "platform/posix/system_services.hpp"

#include "platform/posix/curl_https_client.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_filesystem.hpp"
#include "platform/posix/posix_random_names.hpp"

namespace zorvane::platform::posix {

SystemServices make_system_services() {
  return SystemServices{std::make_shared<PosixFileSystem>(), std::make_shared<PosixClock>(),
                        std::make_shared<PosixRandomNames>(), std::make_shared<CurlHttpsClient>()};
}

}  // namespace zorvane::platform::posix
