#pragma once
// HeaderSearchView: the search bar of a screen's header. Owns a UISearchController
// whose bar has this view as delegate; reports every search-bar interaction and
// answers the search commands. Main thread only; never recycled.

#include <memory>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_navigation_item.h"
#include "platform/uikit/ui_search_controller.h"

namespace zol {

class HeaderSearchView : public ComponentView, public UISearchBarDelegate {
 public:
  HeaderSearchView(ComponentContext& context, int tag);
  ~HeaderSearchView() override;
  UIView& view() override { return *view_; }

  std::shared_ptr<UISearchController> controller() const { return controller_; }
  bool hideWhenScrolling() const { return hideWhenScrolling_; }
  UINavigationItemSearchBarPlacement placement() const { return placement_; }

  void handleCommand(std::string_view command, const ValueList& arguments) override;

  // UISearchBarDelegate
  void searchBarTextDidBeginEditing(UISearchBar&) override;
  void searchBarTextDidEndEditing(UISearchBar&) override;
  void searchBarTextDidChange(UISearchBar&, const std::string& text) override;
  void searchBarSearchButtonClicked(UISearchBar&) override;
  void searchBarCancelButtonClicked(UISearchBar&) override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  // "obscureBackground" / "hideNavigationBar": "true"/"false" set and remember the
  // setting; back to "undefined" keeps the last value with a warning.
  void applyTriState(std::string_view name, const Value& value, bool& setting, bool& wasSet);
  void showCancelButtonUnlessAutomatic(bool shows);

  std::shared_ptr<UIView> view_;
  std::shared_ptr<UISearchController> controller_;
  bool hideWhenScrolling_ = true;
  UINavigationItemSearchBarPlacement placement_ = UINavigationItemSearchBarPlacement::Automatic;
  bool obscureBackgroundSet_ = false;
  bool hideNavigationBarSet_ = false;
  bool allowToolbarIntegration_ = true;
};

}  // namespace zol
