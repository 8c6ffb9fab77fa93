/*
 * Counts pulls and marks the control refreshing before its actions run, so an action that ends
 * refreshing is not overwritten.
 */
#include "platform/uikit/ui_refresh_control.h"

namespace zol {

Value UIRefreshControl::describeDetails() const {
  Value details{{"refreshing", refreshing_}, {"pullCount", pullCount_}};
  details["tintColor"] = tintColor_ ? Value(*tintColor_) : Value(nullptr);
  return details;
}

void UIRefreshControl::pulled() {
  ++pullCount_;
  beginRefreshing();
  sendActions();
}

}  // namespace zol
