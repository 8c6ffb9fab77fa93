// The libcurl HTTPS client against a local peer.
#include "platform/https.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_http_service.h"
#include "platform/testing/manual_dispatch.h"

namespace zol {
namespace {

class HttpsClientTest : public ::testing::Test {
 protected:
  // Sends and runs the transfer on the test thread; the completion must have run.
  Expected<HttpResponse> send(HttpRequest request) {
    std::optional<Expected<HttpResponse>> result;
    client_->send(std::move(request), [&](Expected<HttpResponse> response) { result.emplace(std::move(response)); });
    dispatch_.drain();
    if (!result) throw std::runtime_error("the completion did not run");
    return std::move(*result);
  }

  ManualDispatch dispatch_;
  std::shared_ptr<HttpsClient> client_ = HttpsClient::create({dispatch_.createSerialQueue("https")});
  FakeHttpService peer_;
};

TEST_F(HttpsClientTest, ChecksThatMethodHeadersAndBodyArriveAndTheAnswerComesBackWhole) {
  peer_.answerNext({201, R"({"ok":true})", "application/json"});
  auto response = send({"POST", peer_.baseAddress() + "/v1/things?x=1", {{"X-Custom", "one"}, {"Content-Type", "application/json"}},
                        R"({"a":1})", std::chrono::seconds(10)});
  ASSERT_TRUE(response) << response.error().describe();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  EXPECT_EQ(response->header("content-type"), "application/json");

  const auto requests = peer_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/things");
  EXPECT_EQ(request.header("x-custom"), "one");
  EXPECT_EQ(request.body, R"({"a":1})");
  EXPECT_EQ(request.header("expect"), std::nullopt);
}

TEST_F(HttpsClientTest, ChecksThatErrorStatusesAreResponsesAndADeleteCarriesItsBody) {
  for (int status : {400, 404, 500, 503}) {
    peer_.answerNext({status, "nope", "text/plain"});
    auto response = send({"DELETE", peer_.baseAddress() + "/gone/", {}, "{}", std::chrono::seconds(10)});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(response->body, "nope");
  }
  EXPECT_EQ(peer_.requests().back().method, "DELETE");
  EXPECT_EQ(peer_.requests().back().body, "{}");
}

TEST_F(HttpsClientTest, ChecksThatARefusedConnectionAndForeignSchemesFailAsErrors) {
  int closedPort = 0;
  {
    FakeHttpService stopped;
    closedPort = stopped.port();
  }
  auto refused = send({"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, "", std::chrono::seconds(10)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().domain, kHttpsErrorDomain);
  EXPECT_EQ(refused.error().code, static_cast<long>(HttpsErrorCode::CannotConnect));

  for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/", "", "127.0.0.1:80/"}) {
    auto refusedScheme = send({"GET", address, {}, "", std::chrono::seconds(10)});
    ASSERT_FALSE(refusedScheme) << address;
    EXPECT_EQ(refusedScheme.error().code, static_cast<long>(HttpsErrorCode::InvalidRequest)) << address;
  }
}

TEST_F(HttpsClientTest, ChecksThatARedirectIsReturnedNotFollowed) {
  peer_.setResponder([](const FakeHttpService::Request& request) {
    if (request.path == "/elsewhere") return FakeHttpService::Answer{200, "followed", "text/plain"};
    return FakeHttpService::Answer{302, "", "text/plain"};
  });
  auto response = send({"GET", peer_.baseAddress() + "/start", {}, "", std::chrono::seconds(10)});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(peer_.requestCount(), 1u);
}

}  // namespace
}  // namespace zol
