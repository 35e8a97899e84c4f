// The transfer of one command: its packet as a JSON body to its address, the answer handed back to it on
// the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"

namespace croptangle::server {

class WebCommandBase;

struct RestApiSettings {
  double timeoutSeconds = 10.0;
  std::string adminCredential;  // sent with admin commands only
  // Larger answers are not read (a POST's failure callback hears of it).
  std::size_t maxAnswerBytes = 32 * 1024 * 1024;
};

class RestApi {
 public:
  // The client must outlive this object. Completions that arrive after it is gone are dropped.
  RestApi(engine::HttpClient& http, RestApiSettings settings);
  RestApi(const RestApi&) = delete;
  RestApi& operator=(const RestApi&) = delete;

  // Failure (transport, HTTP error status, too large) calls DoFailCallback with the error text.
  void Post(std::shared_ptr<WebCommandBase> cmd);
  // Failure is silent.
  void Get(std::shared_ptr<WebCommandBase> cmd);

 private:
  void Send(engine::HttpRequest::Method method, std::shared_ptr<WebCommandBase> cmd);

  engine::HttpClient& http_;
  RestApiSettings settings_;
  engine::Lifetime lifetime_;
};

}  // namespace croptangle::server
