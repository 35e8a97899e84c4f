// RestApi: JSON bodies for GET and POST alike, the failure rule of each method, no secrets in the log.
#include "server/rest_api.h"

#include <exception>
#include <utility>

#include "engine/base/logging.h"
#include "server/web_command.h"

namespace croptangle::server {

// The credential is taken from settings_ because the parameter has already been moved from. It is
// registered with the log here, before a command can be sent.
RestApi::RestApi(engine::HttpClient& http, RestApiSettings settings)
    : http_(http), settings_(std::move(settings)) {
  engine::AddLogSecret(settings_.adminCredential);
}

void RestApi::Post(std::shared_ptr<WebCommandBase> cmd) {
  Send(engine::HttpRequest::Method::POST, std::move(cmd));
}

void RestApi::Get(std::shared_ptr<WebCommandBase> cmd) {
  Send(engine::HttpRequest::Method::GET, std::move(cmd));
}

void RestApi::Send(engine::HttpRequest::Method method, std::shared_ptr<WebCommandBase> cmd) {
  // A null command is dropped without a request or a callback.
  if (!cmd) return;
  engine::HttpRequest request;
  request.method = method;
  request.url = cmd->URL;
  request.body = cmd->RequestBody();
  request.headers["Content-Type"] = "application/json";
  // Commands not marked adminServer go out without the credential, even when one is configured.
  if (cmd->adminServer && !settings_.adminCredential.empty()) {
    request.headers["Authorization"] = "Bearer " + settings_.adminCredential;
  }
  request.timeoutSeconds = settings_.timeoutSeconds;
  request.verifyTls = true;

  const bool isPost = method == engine::HttpRequest::Method::POST;
  // Only the endpoint path is logged: bodies carry the device id and the player number.
  engine::LogDebug("{} {}", isPost ? "POST" : "GET", cmd->subUrl);
  // Holding cmd keeps the command alive until the answer arrives. The size limit is copied and the
  // lifetime is checked first, so the completion never touches this RestApi object.
  http_.Send(std::move(request), [cmd, isPost, alive = lifetime_.Ref(),
                                  maxBytes = settings_.maxAnswerBytes](const engine::HttpResponse& response) {
    if (!alive.Alive()) return;
    std::string failure;
    // The first matching failure wins. Statuses 200 to 299 pass, and so does a body of exactly
    // maxBytes.
    if (!response.ok) {
      failure = response.error.empty() ? "no answer" : response.error;
    } else if (response.status < 200 || response.status >= 300) {
      failure = "HTTP status " + std::to_string(response.status);
    } else if (response.body.size() > maxBytes) {
      failure = "answer too large";
    }
    // Exceptions from the command's handlers end here instead of reaching the HTTP client. A
    // throwing DoCallback is only logged; it does not trigger DoFailCallback.
    try {
      if (failure.empty()) {
        cmd->DoCallback(response.body);
      } else {
        engine::LogDebug("{} failed: {}", cmd->subUrl, failure);
        if (isPost) cmd->DoFailCallback(failure);
      }
    } catch (const std::exception& e) {
      engine::LogError("{}: answer handler threw: {}", cmd->subUrl, e.what());
    } catch (...) {
      engine::LogError("{}: answer handler threw", cmd->subUrl);
    }
  });
}

}  // namespace croptangle::server
