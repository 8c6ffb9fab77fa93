#pragma once
// TabBarHostView: a native tab bar whose children are TabPageViews (one per tab, in
// tab order) and optionally a TabAccessoryView. Owns its TabHostController, turns its
// notifications into events, and batches the container update per mounting
// transaction (the first change of a transaction schedules one update, run once
// the transaction has mounted). Main thread only; never recycled.

#include <memory>
#include <optional>
#include <vector>

#include "platform/script/component_view.h"
#include "screens/tab_host_controller.h"

namespace zol {

class TabBarHostView : public ComponentView, public TabHostObserver {
 public:
  TabBarHostView(ComponentContext& context, int tag);
  ~TabBarHostView() override;
  UIView& view() override { return *view_; }
  TabHostController& controller() const { return *controller_; }
  // The TabAccessoryView child set aside when the tab list was last rebuilt.
  ComponentView* accessory() const { return accessory_; }

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  void invalidate() override;

  // TabHostObserver
  void stateUpdated(const TabSelectionState& state, const TabSelectionContext& context) override;
  void requestRejected(const TabSelectionRequest& request, const std::optional<TabSelectionState>& state,
                       TabRejectionReason reason) override;
  void selectionPrevented(const std::string& preventedKey, const std::optional<TabSelectionState>& state) override;
  void moreTabSelected(const std::optional<TabSelectionState>& state) override;

  // Attaches the tab bar controller to the nearest enclosing controller when in a
  // window; then the transaction's update runs.
  void didMountTransaction();

 protected:
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  void scheduleTransactionEnd();
  void attach();

  std::shared_ptr<UIView> view_;
  std::shared_ptr<TabHostController> controller_;
  std::vector<ComponentView*> children_;
  bool tabListModified_ = false;
  bool accessoryModified_ = false;
  ComponentView* accessory_ = nullptr;
  bool transactionScheduled_ = false;
  // The default request counts as the one before the first.
  std::pair<std::string, std::int32_t> lastRequest_{"", 0};
  bool tintChanged_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
