/*
 * Writes the value as JSON text at construction and has the engine parse it in toJs(), keeping the
 * value itself as the fallback when no text can be made.
 */
#include "platform/linux/script/prepared_value.h"

#include "platform/linux/script/js_string.h"
#include "platform/linux/script/js_value_converter.h"
#include "platform/linux/script/json_text.h"
#include "platform/log.h"

namespace zol::jsc {

namespace {
// Most answers are short: one allocation holds them.
constexpr std::size_t kTypicalTextUnits = 256;
}  // namespace

PreparedValue::PreparedValue(Value value) {
  text_.reserve(kTypicalTextUnits);
  if (appendJsonText(text_, value)) return;
  // A failed append leaves partial text behind; clearing it also tells toJs() to use `value_`.
  text_.clear();
  value_ = std::move(value);
}

PreparedValue::PreparedValue(ValueList values) {
  text_.reserve(kTypicalTextUnits);
  if (appendJsonText(text_, values)) return;
  text_.clear();
  value_ = Value::array();
  for (Value& value : values) value_.push_back(std::move(value));
}

JSValueRef PreparedValue::toJs(JSContextRef context) const {
  // Empty is a clear sign, since even the shortest JSON text, such as 0 or [], has at least one
  // character.
  if (text_.empty()) return jsc::toJs(context, value_);
  JsString text = JsString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text_.data()), text_.size()));
  JSValueRef value = JSValueMakeFromJSONString(context, text);
  if (value) return value;
  // Not expected: the text is well formed and shallower than the parser's limit.
  log::error("ScriptRuntime", "A value did not read back from its JSON text; null crosses instead");
  return JSValueMakeNull(context);
}

}  // namespace zol::jsc
