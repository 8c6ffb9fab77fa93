#pragma once
// InsetSourceView: measures the safe-area insets at its place in the window and its
// frame in the view of the nearest view controller, and sends "insetsChange"
// {"insets": {top, right, bottom, left}, "frame": {x, y, width, height}} whenever
// they change: after each layout pass, when it moves in or out of a window and when
// the keyboard did show, hide or change its frame. The first measurement with a
// non-zero size always sends; later ones only when some edge moved by more than one
// physical pixel (1 ÷ screen scale) or the frame changed. Its InsetEdgesViews hear
// each change. Main thread only; recyclable.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/script/component_view.h"

namespace zol {

class InsetSourceView : public ComponentView {
 public:
  InsetSourceView(ComponentContext& context, int tag);
  ~InsetSourceView() override;

  UIView& view() override { return *view_; }
  const EdgeInsets& insets() const { return insets_; }
  const Rect& frame() const { return frame_; }

  // Called after each "insetsChange" (the insets-source change notification).
  std::uint64_t addObserver(std::function<void()> observer);
  void removeObserver(std::uint64_t id);

  // Measures now and sends when something changed (see above).
  void measure();

  void updateLayout(Rect frame) override;
  void prepareForRecycle() override;

 private:
  void registerKeyboardObservers();

  std::shared_ptr<UIView> view_;
  EdgeInsets insets_;
  Rect frame_;
  bool initialInsetsSent_ = false;
  std::vector<NotificationCenter::Observation> keyboardObservers_;
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserver_ = 1;
};

// The InsetSourceView whose view is `view` or its nearest ancestor; null when none.
InsetSourceView* enclosingInsetSource(UIView& view);

}  // namespace zol
