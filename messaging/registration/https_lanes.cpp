/*
 * Spreads requests over a growing set of clients. Each lane counts its unfinished requests: send
 * raises the count and the completion lowers it.
 */
#include "messaging/registration/https_lanes.h"

namespace zol::messaging {

HttpsLanes::HttpsLanes(std::size_t limit, MakeClient makeClient)
    : limit_(limit == 0 ? 1 : limit), makeClient_(std::move(makeClient)) {}

std::size_t HttpsLanes::laneCount() const {
  std::lock_guard lock(mutex_);
  return lanes_.size();
}

void HttpsLanes::send(HttpRequest request, HttpsClient::Completion completion) {
  std::size_t chosen = 0;
  std::shared_ptr<HttpsClient> client;
  {
    // Choosing and counting share one lock, or two callers could take the same idle lane.
    std::lock_guard lock(mutex_);
    std::size_t index = 0;
    while (index < lanes_.size() && lanes_[index].busy > 0) ++index;
    if (index == lanes_.size()) {
      if (lanes_.size() < limit_)
        lanes_.push_back({makeClient_(), 0});
      else
        index = 0;
    }
    chosen = index;
    ++lanes_[chosen].busy;
    client = lanes_[chosen].client;
  }
  // Sent outside the lock, because the completion takes it too. It keeps an index, since a growing
  // vector moves its lanes; none is removed, so the index stays right.
  client->send(std::move(request), [self = shared_from_this(), chosen, completion = std::move(completion)](
                                       Expected<HttpResponse> response) {
    {
      std::lock_guard lock(self->mutex_);
      --self->lanes_[chosen].busy;
    }
    completion(std::move(response));
  });
}

}  // namespace zol::messaging
