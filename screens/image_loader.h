#pragma once
// The script runtime's image loader as the header and tab components use it: an image
// source ({"uri": ..., "width": ..., "height": ..., "scale": ...}) in, a UIImage out,
// answered asynchronously on the main queue exactly once. Main thread only.

#include <functional>
#include <memory>

#include "platform/environment.h"
#include "platform/expected.h"
#include "platform/uikit/ui_image.h"
#include "platform/value.h"

namespace zol {

class ImageLoader {
 public:
  using Completion = std::function<void(Expected<UIImagePointer>)>;
  virtual ~ImageLoader() = default;
  virtual void loadImage(const Value& source, Completion completion) = 0;
};

// Loads "data:" URIs (Base64 or plain) and files: an absolute path, a "file://" URI,
// or a path relative to the application bundle. Other schemes answer an error. The
// model does not decode pixels: the image takes the source's width, height and scale.
class LocalImageLoader : public ImageLoader {
 public:
  explicit LocalImageLoader(Environment& environment) : environment_(environment) {}
  void loadImage(const Value& source, Completion completion) override;

 private:
  Environment& environment_;
};

}  // namespace zol
