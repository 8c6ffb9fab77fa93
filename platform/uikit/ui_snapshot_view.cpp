#include "platform/uikit/ui_snapshot_view.h"

#include "platform/uikit/ui_scroll_view.h"

namespace zol {

namespace {
class UISnapshotView : public UIView {
 public:
  using UIView::UIView;
  std::string className() const override { return "UISnapshotView"; }
};

void copyLayer(const UIView& source, UIView& copy) {
  copy.setHidden(source.isHidden());
  copy.setBackgroundColor(source.backgroundColor());
  copy.setCornerRadius(source.cornerRadius());
  copy.setSemanticContentAttribute(source.semanticContentAttribute());
}

// The subviews of `source` as they show now, under `copy`.
void copySubviews(const UIView& source, UIView& copy) {
  auto* scroll = dynamic_cast<const UIScrollView*>(&source);
  // A scroll view's content shows moved by its offset and cut to its bounds.
  Point offset = scroll ? scroll->contentOffset() : Point{0, 0};
  if (scroll) copy.setClipsToBounds(true);
  for (const auto& subview : source.subviews()) {
    PresentationState shown = subview->presentation();
    Rect frame = shown.frame;
    frame.origin.x -= offset.x;
    frame.origin.y -= offset.y;
    auto replica = std::make_shared<UIView>(frame);
    copyLayer(*subview, *replica);
    replica->setClipsToBounds(subview->clipsToBounds());
    replica->setAlpha(shown.alpha);
    replica->setTransform(shown.transform);
    // A picture takes no touches.
    replica->setUserInteractionEnabled(false);
    copySubviews(*subview, *replica);
    copy.addSubview(std::move(replica));
  }
}
}  // namespace

std::shared_ptr<UIView> snapshotView(const UIView& view) {
  auto snapshot = std::make_shared<UISnapshotView>(view.frame());
  // Taken inside an animation block, the copy must still show the values of now.
  UIView::performWithoutAnimation([&] {
    copyLayer(view, *snapshot);
    snapshot->setClipsToBounds(view.clipsToBounds());
    snapshot->setAlpha(view.alpha());
    snapshot->setTransform(view.transform());
    copySubviews(view, *snapshot);
  });
  return snapshot;
}

}  // namespace zol
