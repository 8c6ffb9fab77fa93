/*
 * Turns script properties into the state of one tab bar item and its controller. Property values
 * are first stored in fields; once a batch is in, the changes are sorted into item, appearance and
 * orientation work and the host is told only of what applies. Title and badge are written at once,
 * even without a host, while appearances and icons wait until applyAppearanceAndIcons is called.
 * Replacing the bar item for a system item discards what the old one carried, so that change also
 * triggers the title, badge, icon and accessibility updates.
 */
#include "screens/tab_page_view.h"

#include <array>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_tab_bar_controller.h"
#include "platform/uikit/ui_table_view.h"
#include "screens/safe_area_provider.h"
#include "screens/script_values.h"
#include "screens/tab_appearance.h"
#include "screens/tab_bar_host_view.h"
#include "screens/tab_host_controller.h"
#include "screens/tab_page_controller.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(TabPageView, false);

namespace {
constexpr std::string_view kComponent = "TabPageView";

class TabUIView : public ScreenSafeAreaView {
 public:
  std::string className() const override { return "TabPageView"; }
};

// Note that "portrait" allows both upright and upside down, while "portraitUp" and "portraitDown"
// allow one each.
constexpr std::array<std::pair<std::string_view, UIInterfaceOrientationMask>, 8> kOrientations{{
    {"all", kUIInterfaceOrientationMaskAll},
    {"allButUpsideDown", kUIInterfaceOrientationMaskAllButUpsideDown},
    {"portrait", kUIInterfaceOrientationMaskPortrait | kUIInterfaceOrientationMaskPortraitUpsideDown},
    {"portraitUp", kUIInterfaceOrientationMaskPortrait},
    {"portraitDown", kUIInterfaceOrientationMaskPortraitUpsideDown},
    {"landscape", kUIInterfaceOrientationMaskLandscape},
    {"landscapeLeft", kUIInterfaceOrientationMaskLandscapeLeft},
    {"landscapeRight", kUIInterfaceOrientationMaskLandscapeRight},
}};

// In the order of the "systemItem" names after "none".
constexpr std::array<UITabBarSystemItem, 12> kSystemItems{
    UITabBarSystemItem::Bookmarks, UITabBarSystemItem::Contacts,  UITabBarSystemItem::Downloads,
    UITabBarSystemItem::Favorites, UITabBarSystemItem::Featured,  UITabBarSystemItem::History,
    UITabBarSystemItem::More,      UITabBarSystemItem::MostRecent, UITabBarSystemItem::MostViewed,
    UITabBarSystemItem::Recents,   UITabBarSystemItem::Search,    UITabBarSystemItem::TopRated};
}  // namespace

// The view has to exist before the controller, which takes it as its own view along with a plain
// pointer back to this tab.
TabPageView::TabPageView(ComponentContext& context, int tag)
    : ComponentView(context, tag), view_(std::make_shared<TabUIView>()),
      imageLoader_(std::make_shared<LocalImageLoader>(context.environment())) {
  view_->setTag(tag);
  controller_ = std::make_shared<TabPageController>(*this, view_);
}

// Others may still share the controller, so its pointer to this tab is cleared before the tab's
// memory goes.
TabPageView::~TabPageView() {
  if (controller_) controller_->detachTab();
}

void TabPageView::applyProperty(std::string_view name, const Value& value) {
  if (name == "screenKey") screenKey_ = stringOr(value);
  else if (name == "preventNativeSelection") preventNativeSelection_ = boolOr(value, false);
  else if (name == "title") title_ = stringOr(value);
  else if (name == "isTitleUndefined") titleUndefined_ = boolOr(value, true);
  else if (name == "badgeValue") badge_ = stringOr(value);
  else if (name == "tabBarItemTestID") testID_ = stringOr(value), accessibilityNeedsUpdate_ = true;
  else if (name == "tabBarItemAccessibilityLabel") accessibilityLabel_ = stringOr(value), accessibilityNeedsUpdate_ = true;
  else if (name == "specialEffects") {
    // Both effects fall back to true, so a tab that configures neither pops and scrolls on a
    // repeated tap.
    const Value& repeated = member(value, "repeatedTabSelection");
    popToRoot_ = boolOr(member(repeated, "popToRoot"), true);
    scrollToTop_ = boolOr(member(repeated, "scrollToTop"), true);
  } else if (name == "standardAppearance") standardAppearance_ = buildTabBarAppearance(value);
  else if (name == "scrollEdgeAppearance") {
    // Anything but an object clears the edge appearance, leaving the item with none rather than
    // with a default-built one.
    scrollEdgeAppearance_ = value.is_object() ? std::optional(buildTabBarAppearance(value)) : std::nullopt;
  } else if (name == "iconType") {
    if (enumerationIndex(kComponent, name, value, {"image", "template", "sfSymbol", "xcasset"}, 2)) {
      iconType_ = stringOr(value, "sfSymbol");
    }
  } else if (name == "iconImageSource") iconSource_ = value;
  else if (name == "selectedIconImageSource") selectedIconSource_ = value;
  else if (name == "iconResourceName") iconName_ = nonEmptyString(value);
  else if (name == "selectedIconResourceName") selectedIconName_ = nonEmptyString(value);
  else if (name == "orientation") {
    if (value.is_null() || value == "inherit") {
      orientation_.reset();
      return;
    }
    // A value that matches no entry leaves the previous orientation in place.
    for (const auto& [known, mask] : kOrientations) {
      if (value == std::string(known)) {
        orientation_ = mask;
        return;
      }
    }
    enumerationIndex(kComponent, name, value, {}, 0);
  } else if (name == "systemItem") {
    auto index = enumerationIndex(kComponent, name, value,
                                  {"none", "bookmarks", "contacts", "downloads", "favorites", "featured", "history",
                                   "more", "mostRecent", "mostViewed", "recents", "search", "topRated"},
                                  0);
    if (!index) return;
    // Index 0 is "none", so the table is shifted by one: "search" has index 11 and reads
    // kSystemItems[10].
    systemItem_ = *index == 0 ? std::nullopt : std::optional(kSystemItems[static_cast<std::size_t>(*index - 1)]);
    // A fresh item starts without the tab's title, badge or accessibility values. propsDidUpdate
    // rewrites the first two because "systemItem" counts as an item change; the flag below makes
    // updateAccessibility write the rest again.
    controller_->setTabBarItem(systemItem_ ? std::make_shared<UITabBarItem>(*systemItem_, 0) : std::make_shared<UITabBarItem>());
    accessibilityNeedsUpdate_ = true;
  } else if (name == "userInterfaceStyle") {
    if (auto index = enumerationIndex(kComponent, name, value, {"unspecified", "light", "dark"}, 0)) {
      // The cast relies on the name list being in the enum's order: unspecified 0, light 1, dark
      // 2.
      userInterfaceStyle_ = static_cast<UIUserInterfaceStyle>(*index);
    }
  } else if (name == "overrideScrollViewContentInsetAdjustmentBehavior") {
    // The flag is raised in propsDidUpdate, so values set before the first update finishes pass
    // without the warning. A later value is still stored, but no restore is run for it here.
    if (propertiesApplied_) {
      log::warning(std::string(kComponent),
                   "changing overrideScrollViewContentInsetAdjustmentBehavior dynamically is currently unsupported");
    }
    restoresInsetAdjustment_ = boolOr(value, true);
  }
}

// Only the child at index 0 matters for insets. If it is mounted before the first property update,
// the override setting may not be known yet, so the restore is left to propsDidUpdate.
void TabPageView::mountChild(ComponentView& child, std::size_t index) {
  ComponentView::mountChild(child, index);
  if (index != 0) return;
  if (propertiesApplied_) {
    restoreInsetAdjustment();
  } else {
    restoreAfterProperties_ = true;
  }
}

// Touches nothing but the Never setting, so a behavior chosen otherwise survives and repeated
// calls are harmless. A tree without a scroll view is left alone.
void restoreAutomaticInsetAdjustment(UIView& root) {
  UIScrollView* scroll = firstScrollView(root);
  if (scroll && scroll->contentInsetAdjustmentBehavior() == UIScrollViewContentInsetAdjustmentBehavior::Never) {
    scroll->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Automatic);
  }
}

void TabPageView::restoreInsetAdjustment() {
  if (restoresInsetAdjustment_) restoreAutomaticInsetAdjustment(*view_);
}

void TabPageView::propsDidUpdate(const std::vector<std::string>& changed) {
  bool itemChanged = false;
  bool appearanceChanged = false;
  bool orientationChanged = false;
  for (const auto& name : changed) {
    if (name == "systemItem" || name == "title" || name == "isTitleUndefined" || name == "badgeValue") itemChanged = true;
    // The prefix test catches names such as "iconType"; the search for "Icon" catches
    // "selectedIconImageSource" and its like. A new icon property needs a name that fits one of
    // them to refresh the icons.
    if (name == "systemItem" || name == "title" || name == "isTitleUndefined" || name == "badgeValue" ||
        name == "standardAppearance" || name == "scrollEdgeAppearance" || name.rfind("icon", 0) == 0 || name.find("Icon") != std::string::npos) {
      appearanceChanged = true;
    }
    if (name == "orientation") orientationChanged = true;
  }
  bool firstProperties = !propertiesApplied_;
  propertiesApplied_ = true;
  // Settles a restore that mountChild put off. The pending flag is cleared, so this happens at
  // most once.
  if (firstProperties && restoreAfterProperties_) {
    restoreAfterProperties_ = false;
    restoreInsetAdjustment();
  }
  // Runs before the host lookup so that a tab without a host already has its title and badge when
  // it joins one.
  if (itemChanged) updateItem();
  // A tab shown from the More list is the More navigation controller's child.
  auto* host = host_ ? &host_->controller() : dynamic_cast<TabHostController*>(controller_->parentViewController());
  // Without a host the new values simply stay in the fields; the controller applies appearance and
  // icons when it moves to a tab bar controller.
  if (!host) return;
  if (appearanceChanged) host->setNeedsAppearanceUpdate();
  if (orientationChanged) host->setNeedsOrientationUpdate();
  if (itemChanged) host->updateTabBarItems();
}

void TabPageView::updateItem() {
  UITabBarItem& item = controller_->tabBarItem();
  std::string title = titleUndefined_ ? std::string() : title_;
  // A system item lends its own title when the script's is undefined or empty.
  if (title.empty() && systemItem_) title = systemItemTitle(*systemItem_);
  // Both titles are compared because they can differ: after a system item change the new bar item
  // has lost its title while the controller still holds the old one.
  if (item.title != title || controller_->title() != title) {
    item.title = title;
    controller_->setTitle(title);
  }
  // An empty string means no badge, not a blank one.
  std::optional<std::string> badge = badge_.empty() ? std::nullopt : std::optional(badge_);
  if (item.badgeValue != badge) item.badgeValue = badge;
}

// The flag starts raised, so the first call writes even if no accessibility property was ever set.
void TabPageView::updateAccessibility() {
  if (!accessibilityNeedsUpdate_) return;
  accessibilityNeedsUpdate_ = false;
  controller_->tabBarItem().accessibilityIdentifier = testID_;
  controller_->tabBarItem().accessibilityLabel = accessibilityLabel_;
}

// Without a source object the image is cleared at once; otherwise it is set when the loader calls
// back.
void TabPageView::loadIcon(const Value& source, bool selected, UIImageRenderingMode mode) {
  UITabBarItem& item = controller_->tabBarItem();
  if (!source.is_object()) {
    (selected ? item.selectedImage : item.image) = nullptr;
    return;
  }
  // Weak pointers keep a pending load from prolonging the life of the item or controller. They
  // also tie the result to this very item: if a system item change has replaced and freed it, the
  // late image is dropped.
  std::weak_ptr<UITabBarItem> weakItem = controller_->tabBarItemPointer();
  std::weak_ptr<TabPageController> weakController = controller_;
  imageLoader_->loadImage(source, [weakItem, weakController, selected, mode](Expected<UIImagePointer> image) {
    auto target = weakItem.lock();
    if (!target) return;
    // A failed or empty load clears the image instead of keeping the earlier one.
    UIImagePointer loaded = image && *image ? (*image)->withRenderingMode(mode) : nullptr;
    (selected ? target->selectedImage : target->image) = std::move(loaded);
    if (auto controller = weakController.lock()) {
      // The image can arrive after the bar was laid out, so the bar is asked to lay out again.
      // Under a parent that is not a tab bar controller there is no bar to ask.
      if (auto* tabs = dynamic_cast<UITabBarController*>(controller->parentViewController())) tabs->tabBar().setNeedsLayout();
    }
  });
}

void TabPageView::applyAppearanceAndIcons() {
  UITabBarItem& item = controller_->tabBarItem();
  item.standardAppearance = standardAppearance_;
  item.scrollEdgeAppearance = scrollEdgeAppearance_;
  if (iconType_ == "sfSymbol" || iconType_ == "xcasset") {
    auto named = [this](const std::optional<std::string>& name) -> UIImagePointer {
      if (!name) return nullptr;
      return iconType_ == "sfSymbol" ? UIImage::systemImageNamed(*name) : UIImage::imageNamed(*name);
    };
    // The stock images come from a throwaway item because the real one's may have been overwritten
    // by an earlier custom icon. Removing the icon name thus brings the system image back.
    UITabBarItem system = systemItem_ ? UITabBarItem(*systemItem_, 0) : UITabBarItem();
    item.image = iconName_ ? named(iconName_) : system.image;
    item.selectedImage = selectedIconName_ ? named(selectedIconName_) : system.selectedImage;
    return;
  }
  if (!imageLoader_) {
    log::warning(std::string(kComponent), "unable to load tab bar item icons: imageLoader should not be nil");
    return;
  }
  // Template icons take the bar's tint; plain images keep their own colors.
  auto mode = iconType_ == "template" ? UIImageRenderingMode::AlwaysTemplate : UIImageRenderingMode::AlwaysOriginal;
  loadIcon(iconSource_, false, mode);
  loadIcon(selectedIconSource_, true, mode);
}

// Detaching comes first, so appearance callbacks that reach the controller during teardown send no
// events for this tab. The posted closure does nothing but hold a reference to it.
void TabPageView::invalidate() {
  controller_->detachTab();
  // The controller goes on the next main-queue turn, after the view layer is done.
  context().environment().dispatch.mainQueue()->post([controller = controller_] {});
}

}  // namespace zol
