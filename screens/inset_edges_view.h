#pragma once
// InsetEdgesView: adds the insets of its nearest InsetSourceView (its own safe-area
// insets when it has none) to its layout node's padding or margin ("mode"), per edge
// ("edges": "off", "maximum" or additive). It reads the insets when it enters or
// leaves a window, after every property update and whenever its source reports; it
// republishes only when some edge moved by more than one physical pixel or its style
// changed. Main thread only; recyclable.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/script/component_view.h"
#include "screens/inset_rules.h"

namespace zol {

class InsetEdgesView : public ComponentView {
 public:
  InsetEdgesView(ComponentContext& context, int tag);
  ~InsetEdgesView() override;

  UIView& view() override { return *view_; }
  const EdgeInsets& appliedInsets() const { return applied_; }
  // The source changed (window entry or exit): observe the new one, then update.
  void findSource();
  // Reads the source's insets and publishes padding and margin when they moved.
  void update(bool styleChanged);

  void prepareForRecycle() override;

 protected:
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  void stopObserving();
  EdgeInsets sourceInsets() const;
  void publish();

  std::shared_ptr<UIView> view_;
  std::weak_ptr<UIView> sourceView_;
  std::uint64_t observation_ = 0;
  EdgeInsets applied_;
  std::optional<LayoutEdges> published_;
};

}  // namespace zol
