// Tests that the HTTP client verifies TLS certificates unless a request turns verification off.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/base/curl_http_client.h"
#include "engine_base/temp_dir.h"

namespace croptangle::engine {
namespace {

// Serves a page over HTTPS with a freshly made self-signed certificate and requests it twice, with
// verification on and then off. The first must fail with an error and no body, the second must
// deliver the page, which shows that the certificate check alone made the difference.
TEST(HttpsTest, SelfSignedCertificateIsRefusedByDefault) {
  testing::TempDir dir;
  const auto cert = dir / "cert.pem";
  const auto key = dir / "key.pem";
  // -nodes leaves the key without a passphrase and -subj supplies the name, so openssl asks
  // nothing. The quotes keep paths with spaces whole.
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key.string() +
      "' -out '" + cert.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate here";

  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/secret",
             [](const httplib::Request&, httplib::Response& rs) { rs.set_content("s3cret", "text/plain"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  for (int i = 0; i < 500 && !server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));

  CurlHttpClient client;
  HttpResponse verified, unverified;
  HttpRequest rq;
  rq.url = "https://127.0.0.1:" + std::to_string(port) + "/secret";
  client.Send(rq, [&](const HttpResponse& r) { verified = r; });
  // Send() takes the request by value, so this change affects the second request only, even with
  // the first still in flight.
  rq.verifyTls = false;
  client.Send(rq, [&](const HttpResponse& r) { unverified = r; });
  for (int i = 0; i < 4000 && client.PendingCount() > 0; ++i) {
    client.DispatchCompletions();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(client.PendingCount(), 0);
  client.Shutdown();  // closes the kept-alive connection, so the server need not wait it out
  server.stop();
  thread.join();

  EXPECT_FALSE(verified.ok);
  // An empty body shows that nothing of the page was passed on before the refusal.
  EXPECT_TRUE(verified.body.empty());
  EXPECT_FALSE(verified.error.empty());
  EXPECT_TRUE(unverified.ok) << unverified.error;
  EXPECT_EQ(unverified.body, "s3cret");
}

}  // namespace
}  // namespace croptangle::engine
