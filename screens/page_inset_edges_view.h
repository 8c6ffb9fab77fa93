#pragma once
// PageInsetEdgesView: adds its enclosing screen's safe-area insets to its layout
// node's padding on the edges enabled in "edges" (booleans). "insetType" ("all",
// "system", "interface") is accepted; the screen's safe-area insets are always used.
// It reads the insets after it first moves into a window, after every property update
// and when its screen reports a change, and publishes at once when some edge moved by
// more than one physical pixel. Main thread only; recyclable.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/script/component_view.h"

namespace zol {

class PageInsetEdgesView : public ComponentView {
 public:
  PageInsetEdgesView(ComponentContext& context, int tag);
  ~PageInsetEdgesView() override;

  UIView& view() override { return *view_; }
  const EdgeInsets& appliedInsets() const { return applied_; }
  void findProvider();
  void update(bool propsChanged);
  void prepareForRecycle() override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  void stopObserving();
  void publish();

  std::shared_ptr<UIView> view_;
  std::weak_ptr<UIView> providerView_;
  std::uint64_t observation_ = 0;
  EdgeInsets applied_;
  std::optional<LayoutEdges> published_;
};

}  // namespace zol
