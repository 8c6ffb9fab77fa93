/*
 * Finds the page that decides a window trait and asks UIKit to query the traits again. traitOwner
 * walks from a starting page through presented pages and the current screens of containers, and
 * hands back the deepest one that has the trait set. updateWindowTraits refreshes the status bar
 * and the home indicator at once, while the orientation check is posted to the main queue and
 * reads the window's state when it runs.
 */
#include "screens/window_traits.h"

#include "platform/log.h"
#include "platform/uikit/ui_run_loop.h"
#include "screens/page_controller.h"
#include "screens/page_view.h"
#include "screens/screen_container_controller.h"

namespace zol {

namespace {
bool searchesPresented(ScreenTrait trait) {
  return trait == ScreenTrait::Orientation || trait == ScreenTrait::HomeIndicator;
}

bool hasSet(const PageController& controller, ScreenTrait trait) {
  return controller.screen() && controller.screen()->hasTraitSet(trait);
}

// Read on every use: a dictionary lookup is cheap and the answer cannot go stale.
bool statusBarAppearanceIsControllerBased(const Bundle& bundle) {
  auto value = bundle.objectForInfoDictionaryKey("UIViewControllerBasedStatusBarAppearance");
  return value && ((value->is_boolean() && value->get<bool>()) || (value->is_number() && value->get<double>() != 0));
}
}  // namespace

// Recurses first and falls back to start itself, so the innermost page with the trait set wins. If
// page A presents B and both set Orientation, B is returned; if B and what lies under it leave it
// unset, A is. A presented page takes the place of the child branch, so children are not searched
// then.
PageController* traitOwner(const PageController& start, ScreenTrait trait) {
  PageController* deeper = nullptr;
  if (auto* presented = dynamic_cast<PageController*>(start.presentedViewController())) {
    // Status bar traits get no owner from here while a page is presented: the result is null even
    // if start has the trait set.
    if (!searchesPresented(trait)) return nullptr;
    deeper = traitOwner(*presented, trait);
  } else if (!start.childViewControllers().empty()) {
    auto* container = dynamic_cast<ScreenContainerController*>(start.childViewControllers().back().get());
    if (container) {
      if (auto* current = dynamic_cast<PageController*>(container->currentScreenController())) {
        deeper = traitOwner(*current, trait);
      }
    }
  }
  if (deeper) return deeper;
  if (hasSet(start, trait)) return const_cast<PageController*>(&start);
  return nullptr;
}

void checkStatusBarAppearanceKey(const Environment& environment) {
  if (!statusBarAppearanceIsControllerBased(environment.mainBundle)) {
    log::error("PageView", kStatusBarAppearanceMessage);
  }
}

void updateStatusBarAppearance(UIWindow& window) {
  UIViewController* root = window.rootViewController();
  if (!root) return;
  UIView::animate(0.4, [root] { root->setNeedsStatusBarAppearanceUpdate(); });
}

void updateHomeIndicator(UIWindow& window) {
  if (UIViewController* root = window.rootViewController()) root->setNeedsUpdateOfHomeIndicatorAutoHidden();
}

void enforceOrientation(Environment& environment, UIWindow& window) {
  // Held weakly because the block runs after this call returns; if the window is gone by then, the
  // lock gives null and nothing happens.
  std::weak_ptr<UIView> weak = window.weak_from_this();
  bool modern = environment.device.systemVersionAtLeast(16);
  environment.dispatch.mainQueue()->post([weak, modern] {
    auto view = weak.lock();
    auto* window = dynamic_cast<UIWindow*>(view.get());
    if (!window || !window->rootViewController()) return;
    UIInterfaceOrientationMask mask = window->supportedInterfaceOrientations();
    UIInterfaceOrientation device = window->deviceOrientation();
    UIInterfaceOrientation current = window->interfaceOrientation();
    UIInterfaceOrientation target = UIInterfaceOrientation::Unknown;
    // With a portrait-only mask and both device and interface in landscape, the else branch
    // targets the mask's default; had the interface been portrait already, it would return without
    // a change.
    if (maskContains(mask, device)) {
      if (device == UIInterfaceOrientation::Unknown || (maskContains(mask, current) && device == current)) return;
      target = device;
    } else {
      if (maskContains(mask, current)) return;
      target = defaultOrientation(mask);
      if (target == UIInterfaceOrientation::Unknown) return;
    }
    if (modern) {
      // This call takes the whole mask, so on this path target has served just to decide whether a
      // change is needed.
      window->requestGeometryUpdate(mask);
      if (UIViewController* top = window->topPresentedViewController()) top->setNeedsUpdateOfSupportedInterfaceOrientations();
    } else {
      window->setDeviceOrientation(target);
      window->attemptRotationToDeviceOrientation();
    }
  });
}

void updateWindowTraits(Environment& environment, UIWindow& window) {
  updateStatusBarAppearance(window);
  updateHomeIndicator(window);
  enforceOrientation(environment, window);
}

}  // namespace zol
