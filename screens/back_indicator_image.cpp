/*
 * Remembers the image of the latest source only, loading it on first request, and finds that
 * source in a props value.
 */
#include "screens/back_indicator_image.h"

namespace zol {

BackIndicatorImage::BackIndicatorImage(std::shared_ptr<ImageLoader> loader, std::function<void()> arrived)
    : loader_(std::move(loader)), arrived_(std::move(arrived)) {}

std::optional<UIImagePointer> BackIndicatorImage::imageFor(const Value& source) {
  // Nothing while loading; a null image after failure, so a failed source is not requested again.
  if (load_ && load_->source == source) return load_->image;
  load_ = std::make_shared<Load>(Load{source, std::nullopt});
  std::weak_ptr<Load> pending = load_;
  loader_->loadImage(source, [pending, arrived = arrived_](Expected<UIImagePointer> image) {
    auto load = pending.lock();
    // A newer source has replaced this load, so its late answer is dropped.
    if (!load) return;
    load->image = image ? *image : nullptr;
    if (arrived) arrived();
  });
  return std::nullopt;
}

const Value* imageSourceOf(const Value& props) {
  auto source = props.find("source");
  if (source == props.end()) return nullptr;
  if (source->is_object()) return &*source;
  // Of several candidates only the first counts; the pointer reaches into `props`.
  if (source->is_array() && !source->empty() && source->front().is_object()) return &source->front();
  return nullptr;
}

}  // namespace zol
