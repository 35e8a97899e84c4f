// The level store over HTTP: each form is posted to the configured store address.
#pragma once

#include <string>

#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"
#include "map_tool/model/level_store.h"

namespace croptangle::map_tool {

class HttpLevelStore : public LevelStoreTransport {
 public:
  // `http` must outlive the store; its completions are run by Poll (or by whoever else dispatches them).
  HttpLevelStore(engine::HttpClient& http, std::string url, double timeoutSeconds = 20.0);

  void Post(StoreForm form, Completion done) override;
  void Poll() override;
  int PendingCount() const override { return pending_; }
  std::string Describe() const override { return url_; }

 private:
  engine::HttpClient& http_;
  std::string url_;
  double timeoutSeconds_;
  int pending_ = 0;
  engine::Lifetime lifetime_;  // answers arriving after the store is gone are dropped
};

}  // namespace croptangle::map_tool
