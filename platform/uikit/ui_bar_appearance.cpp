/*
 * Turns a navigation bar appearance into a Value object. Optional parts that are not set are left
 * out, while the background kind, the blur effect and the shadow are reported every time.
 */
#include "platform/uikit/ui_bar_appearance.h"

namespace zol {

namespace {
Value describeAttributes(const UITextAttributes& attributes) {
  Value value = Value::object();
  if (attributes.font) value["font"] = attributes.font->describe();
  if (attributes.foregroundColor) value["color"] = attributes.foregroundColor->hexString();
  return value;
}
}  // namespace

Value UINavigationBarAppearance::describe() const {
  Value value = Value::object();
  value["background"] = background == Background::Transparent ? "transparent"
                        : background == Background::Opaque    ? "opaque"
                                                              : "default";
  if (backgroundColor) value["backgroundColor"] = backgroundColor->hexString();
  value["blurEffect"] = backgroundEffect ? Value(*backgroundEffect) : Value("none");
  // Tells only whether there is a shadow, not its color.
  value["shadow"] = shadowColor.has_value();
  // Checked here because describeAttributes would return an empty object when neither attribute is
  // set.
  if (titleTextAttributes.font || titleTextAttributes.foregroundColor) {
    value["titleTextAttributes"] = describeAttributes(titleTextAttributes);
  }
  if (largeTitleTextAttributes.font || largeTitleTextAttributes.foregroundColor) {
    value["largeTitleTextAttributes"] = describeAttributes(largeTitleTextAttributes);
  }
  // The transition mask image is not part of the description.
  if (backIndicatorImage) value["backIndicatorImage"] = backIndicatorImage->describe();
  return value;
}

}  // namespace zol
