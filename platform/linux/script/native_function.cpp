/*
 * Makes JS functions out of C++ callables and offers small helpers for errors and properties.
 * make() stores the callable as an entry and hangs the entry's address on a new JS object; when
 * the script calls that object, callNative reads the address back and runs the callable. The
 * entries belong to the NativeFunctions object, so it has to outlive the calls to its functions.
 */
#include "platform/linux/script/native_function.h"

#include "platform/linux/script/js_string.h"

namespace zol::jsc {

namespace {
JSValueRef callNative(JSContextRef context, JSObjectRef function, JSObjectRef /*thisObject*/,
                      std::size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception) {
  auto* entry = static_cast<NativeFunctions::Entry*>(JSObjectGetPrivate(function));
  if (!entry) return JSValueMakeUndefined(context);
  JSValueRef result = entry->callback(context, argumentCount, arguments, exception);
  // Null means either nothing to return or an exception just set; in the first case the script
  // gets undefined.
  return result ? result : entry->undefined;
}
}  // namespace

NativeFunctions::NativeFunctions() {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "NativeFunction";
  definition.callAsFunction = callNative;
  class_ = JSClassCreate(&definition);
}

NativeFunctions::~NativeFunctions() { JSClassRelease(class_); }

JSObjectRef NativeFunctions::make(JSContextRef context, NativeCallback callback) {
  // Undefined is an immediate value, the same in every context: made once, it spares
  // each call that returns nothing a call through the API.
  callbacks_.push_back(Entry{std::move(callback), JSValueMakeUndefined(context)});
  // The address stays valid as more functions are made, because push_back on a deque does not move
  // existing elements.
  return JSObjectMake(context, class_, &callbacks_.back());
}

JSObjectRef makeError(JSContextRef context, std::string_view message) {
  JSValueRef text = makeString(context, message);
  return JSObjectMakeError(context, 1, &text, nullptr);
}

JSObjectRef makeTypeError(JSContextRef context, std::string_view message) {
  JSObjectRef global = JSContextGetGlobalObject(context);
  JSValueRef constructor = getProperty(context, global, "TypeError");
  JSValueRef text = makeString(context, message);
  // The script can replace the global TypeError; a plain Error with the same text then stands in.
  if (JSValueIsObject(context, constructor)) {
    JSObjectRef made = JSObjectCallAsConstructor(context, JSValueToObject(context, constructor, nullptr), 1, &text, nullptr);
    if (made) return made;
  }
  return JSObjectMakeError(context, 1, &text, nullptr);
}

void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value) {
  JsString key(name);
  JSObjectSetProperty(context, object, key, value, kJSPropertyAttributeNone, nullptr);
}

JSValueRef getProperty(JSContextRef context, JSObjectRef object, std::string_view name) {
  JsString key(name);
  return JSObjectGetProperty(context, object, key, nullptr);
}

}  // namespace zol::jsc
