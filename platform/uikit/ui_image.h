#pragma once
// UIImage of the headless UIKit model: where an image came from, its size and how it
// is drawn. Images are immutable and shared.

#include <memory>
#include <string>

#include "platform/uikit/geometry.h"

namespace zol {

enum class UIImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

struct UIImage {
  enum class Origin { SystemSymbol, AssetCatalog, Loaded };
  Origin origin = Origin::Loaded;
  std::string name;  // symbol or asset name, or the loaded source's URI
  Size size;
  double scale = 1;
  UIImageRenderingMode renderingMode = UIImageRenderingMode::Automatic;

  // systemImageNamed: and imageNamed: (the model has every name).
  static std::shared_ptr<const UIImage> systemImageNamed(std::string name) {
    return std::make_shared<const UIImage>(UIImage{Origin::SystemSymbol, std::move(name), {17, 17}});
  }
  static std::shared_ptr<const UIImage> imageNamed(std::string name) {
    return std::make_shared<const UIImage>(UIImage{Origin::AssetCatalog, std::move(name), {24, 24}});
  }
  std::shared_ptr<const UIImage> withRenderingMode(UIImageRenderingMode mode) const {
    UIImage copy = *this;
    copy.renderingMode = mode;
    return std::make_shared<const UIImage>(std::move(copy));
  }
  // "sf:star", "asset:Logo", or the loaded source, with "(template)" when tinted.
  std::string describe() const {
    std::string text = origin == Origin::SystemSymbol ? "sf:" + name : origin == Origin::AssetCatalog ? "asset:" + name : name;
    if (renderingMode == UIImageRenderingMode::AlwaysTemplate) text += " (template)";
    if (renderingMode == UIImageRenderingMode::AlwaysOriginal) text += " (original)";
    return text;
  }
};

using UIImagePointer = std::shared_ptr<const UIImage>;

}  // namespace zol
