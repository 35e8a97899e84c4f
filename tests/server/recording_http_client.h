// A test HTTP client that records every request and completes it only when the test says so.
#pragma once

#include <utility>
#include <vector>

#include "engine/base/http_client.h"

namespace croptangle::server::testing {

class RecordingHttpClient final : public engine::HttpClient {
 public:
  struct Sent {
    engine::HttpRequest request;
    Completion done;
  };

  void Send(engine::HttpRequest request, Completion done) override {
    sent.push_back({std::move(request), std::move(done)});
  }
  void DispatchCompletions() override {}
  int PendingCount() const override { return static_cast<int>(sent.size()); }

  // Completes request i with an HTTP answer, as the main thread would see it.
  void Answer(std::size_t i, long status, std::string body) {
    engine::HttpResponse response;
    response.ok = true;
    response.status = status;
    response.body = std::move(body);
    sent.at(i).done(response);
  }
  void FailTransfer(std::size_t i, std::string error) {
    engine::HttpResponse response;
    response.error = std::move(error);
    sent.at(i).done(response);
  }

  std::vector<Sent> sent;
};

}  // namespace croptangle::server::testing
