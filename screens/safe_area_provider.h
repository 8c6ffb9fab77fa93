#pragma once
// A screen's view that gives its safe-area insets to PageInsetEdgesViews inside it
// (the *provider safe-area insets* query) and tells them when they changed (the
// screen safe-area change notification). Main thread only.

#include <cstdint>
#include <functional>
#include <map>

#include "platform/device_profile.h"
#include "platform/uikit/ui_view.h"

namespace zol {

class SafeAreaInsetsProvider {
 public:
  virtual ~SafeAreaInsetsProvider() = default;
  virtual EdgeInsets providerSafeAreaInsets() const = 0;

  std::uint64_t addSafeAreaObserver(std::function<void()> observer) {
    std::uint64_t id = nextObserver_++;
    observers_[id] = std::move(observer);
    return id;
  }
  void removeSafeAreaObserver(std::uint64_t id) { observers_.erase(id); }

 protected:
  // Call when the insets may have changed: observers hear only of real changes.
  void safeAreaInsetsMayHaveChanged() {
    EdgeInsets now = providerSafeAreaInsets();
    if (now == last_) return;
    last_ = now;
    auto observers = observers_;
    for (auto& [id, observer] : observers) observer();
  }

 private:
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserver_ = 1;
  EdgeInsets last_;
};

// A screen's own view (PageView, TabPageView): answers its safe-area insets and tells
// its observers whenever UIKit reports that they changed.
class ScreenSafeAreaView : public UIView, public SafeAreaInsetsProvider {
 public:
  EdgeInsets providerSafeAreaInsets() const override { return safeAreaInsets(); }
  void safeAreaInsetsDidChange() override { safeAreaInsetsMayHaveChanged(); }
};

// The provider whose view is `view` or its nearest ancestor; null when none.
SafeAreaInsetsProvider* enclosingSafeAreaProvider(UIView& view);

}  // namespace zol
