#pragma once
// The image of a header's "back" item (its first child's image source), loaded once
// per source through the image loader. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/ui_image.h"
#include "platform/value.h"
#include "screens/image_loader.h"

namespace zol {

class BackIndicatorImage {
 public:
  // `arrived` runs on the main queue when a load this object started has ended.
  BackIndicatorImage(std::shared_ptr<ImageLoader> loader, std::function<void()> arrived);

  // The image of `source` once loaded (null when it could not be loaded); nothing
  // while it loads. The first ask for a source starts its load.
  std::optional<UIImagePointer> imageFor(const Value& source);

 private:
  struct Load {
    Value source;
    std::optional<UIImagePointer> image;
  };
  std::shared_ptr<ImageLoader> loader_;
  std::function<void()> arrived_;
  // Replaced for a new source, so the answer of an older load finds it gone.
  std::shared_ptr<Load> load_;
};

// The image source of an image view's props: "source" as an object, or the first
// element of a list of sources; null without one.
const Value* imageSourceOf(const Value& props);

}  // namespace zol
