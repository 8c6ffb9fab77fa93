#pragma once
// Native functions callable from JS: one JSClass whose objects carry a pointer to a
// C++ callable. The owner (the runtime) keeps the callables alive as long as the
// context. JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <deque>
#include <functional>
#include <string_view>

namespace zol::jsc {

// Returns the call's result, or sets *exception and returns null.
using NativeCallback = std::function<JSValueRef(JSContextRef context, std::size_t argumentCount,
                                                const JSValueRef arguments[], JSValueRef* exception)>;

class NativeFunctions {
 public:
  NativeFunctions();
  ~NativeFunctions();
  NativeFunctions(const NativeFunctions&) = delete;
  NativeFunctions& operator=(const NativeFunctions&) = delete;

  JSObjectRef make(JSContextRef context, NativeCallback callback);

  struct Entry {
    NativeCallback callback;
    JSValueRef undefined;
  };

 private:
  JSClassRef class_;
  std::deque<Entry> callbacks_;
};

// A TypeError object with `message`.
JSObjectRef makeTypeError(JSContextRef context, std::string_view message);
// An Error object with `message`.
JSObjectRef makeError(JSContextRef context, std::string_view message);
void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value);
JSValueRef getProperty(JSContextRef context, JSObjectRef object, std::string_view name);

}  // namespace zol::jsc
