#include "app/component_table.h"

#include <array>

namespace zol {
namespace {

// Order matters: the runtime receives the table as listed.
constexpr std::array<ComponentTableEntry, 24> kComponents{{
    {"InsetSourceView", "InsetSourceView"},
    {"InsetEdgesView", "InsetEdgesView"},
    {"WebContentView", "WebContentView"},
    {"WindowOverlayView", "WindowOverlayView"},
    {"ModalPageView", "ModalPageView"},
    {"PageContainerView", "PageContainerView"},
    {"PageContentView", "PageContentView"},
    {"PageFooterView", "PageFooterView"},
    {"PageView", "PageView"},
    {"NavigationPageContainerView", "NavigationPageContainerView"},
    {"PageHeaderView", "PageHeaderView"},
    {"PageHeaderItemView", "PageHeaderItemView"},
    {"PageStackView", "PageStackView"},
    {"HeaderSearchView", "HeaderSearchView"},
    {"StackPageView", "StackPageView"},
    {"StackPageHostView", "StackPageHostView"},
    {"TabPageView", "TabPageView"},
    {"TabBarHostView", "TabBarHostView"},
    {"TabAccessoryView", "TabAccessoryView"},
    {"TabAccessoryContentView", "TabAccessoryContentView"},
    {"SplitLayoutHostView", "SplitLayoutHostView"},
    {"SplitLayoutPaneView", "SplitLayoutPaneView"},
    {"PageInsetEdgesView", "PageInsetEdgesView"},
    {"ScrollEdgeMarkerView", "ScrollEdgeMarkerView"},
}};

}  // namespace

std::span<const ComponentTableEntry> componentTableEntries() { return kComponents; }

}  // namespace zol
