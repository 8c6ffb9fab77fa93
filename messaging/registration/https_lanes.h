#pragma once
// Several HTTPS clients, each on its own serial queue, so that requests that may run
// side by side (topic changes, up to 10 at once) do. A request goes to an idle lane; a
// new lane is made while all are busy and fewer than the limit exist; beyond that it
// waits on the first lane. Thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/https.h"

namespace zol::messaging {

class HttpsLanes : public std::enable_shared_from_this<HttpsLanes> {
 public:
  using MakeClient = std::function<std::shared_ptr<HttpsClient>()>;

  HttpsLanes(std::size_t limit, MakeClient makeClient);

  // The completion runs on the lane's queue, exactly once.
  void send(HttpRequest request, HttpsClient::Completion completion);
  std::size_t laneCount() const;

 private:
  struct Lane {
    std::shared_ptr<HttpsClient> client;
    std::size_t busy = 0;
  };

  const std::size_t limit_;
  MakeClient makeClient_;
  mutable std::mutex mutex_;
  std::vector<Lane> lanes_;
};

}  // namespace zol::messaging
