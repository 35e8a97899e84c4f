// The network reachability check: can an address be reached at all (any HTTP answer counts)?
#pragma once

#include <functional>
#include <string>

#include "engine/base/http_client.h"

namespace croptangle::engine {

// Sends a GET to `url`; `done(true)` when any HTTP answer arrived (whatever its status), `done(false)` on a
// refused connection, a time-out, a name that does not resolve or a TLS failure. `done` runs on the main
// thread from the client's DispatchCompletions.
void CheckReachability(HttpClient& client, std::string url, std::function<void(bool reachable)> done,
                       double timeoutSeconds = 5.0);

}  // namespace croptangle::engine
