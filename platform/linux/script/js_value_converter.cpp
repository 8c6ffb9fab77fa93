/*
 * Copies values between JavaScriptCore and the native Value type by walking them recursively. From
 * script to native, a Walker carries the context and the failure state through nested arrays and
 * objects, and toValue turns a failure into an empty optional. The other way, toJs builds engine
 * objects directly and has no failure result. The small helpers at the end answer type questions
 * and narrow script numbers for callers.
 */
#include "platform/linux/script/js_value_converter.h"

#include <cmath>

#include "platform/linux/script/js_string.h"

namespace zol::jsc {

namespace {

// The outermost value is at depth 0, so 128 containers may nest inside each other and a container
// at depth 128 is refused. Plain values at that depth still pass, because walk tests the depth
// only for objects.
constexpr int kMaxDepth = 128;
// Integers beyond this cannot be told apart from their neighbours as doubles.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// An object's JSValueRef is its JSObjectRef: JSValueToObject returns the same pointer for
// an object, at the cost of taking the VM's lock once more.
JSObjectRef asObject(JSValueRef object) { return const_cast<JSObjectRef>(object); }

// State of one conversion. Once `failed` is set the loops stop and the partial result is
// worthless; toValue discards it.
struct Walker {
  JSContextRef context;
  std::string* error;
  bool failed = false;

  // The first message wins, so the error names the original cause. `error` may be null when the
  // caller wants no text.
  void fail(std::string message) {
    if (!failed && error) *error = std::move(message);
    failed = true;
  }

  // NaN and the infinities become null. 2.0 becomes the integer 2, while 2.5 stays a double.
  Value number(double number) {
    if (!std::isfinite(number)) return nullptr;
    // Negative zero stays a double because an integer would lose its sign. The range test also
    // keeps the cast below within int64.
    if (std::trunc(number) == number && std::fabs(number) <= kMaxSafeInteger && !(number == 0 && std::signbit(number)))
      return static_cast<std::int64_t>(number);
    return number;
  }

  // `type` must be the type of `value`; callers have read it already for their function test, so
  // passing it on saves another engine call.
  Value walk(JSValueRef value, JSType type, int depth) {
    switch (type) {
      case kJSTypeUndefined:
      case kJSTypeNull:
        return nullptr;
      case kJSTypeBoolean:
        return JSValueToBoolean(context, value);
      case kJSTypeNumber:
        return number(JSValueToNumber(context, value, nullptr));
      case kJSTypeString: {
        JSStringRef string = JSValueToStringCopy(context, value, nullptr);
        JsString owned = JsString::adopt(string);
        return toUtf8(owned);
      }
      case kJSTypeObject:
        break;
      default:  // symbols, big integers
        return nullptr;
    }
    // This limit is what ends the walk of a cyclic value, which would otherwise recurse until the
    // stack ran out.
    if (depth >= kMaxDepth) {
      fail("value nests deeper than " + std::to_string(kMaxDepth) + " levels (cyclic?)");
      return nullptr;
    }
    if (JSValueIsArray(context, value)) return array(asObject(value), depth);
    return dictionary(asObject(value), depth);
  }

  // Functions are not values: the caller drops them from objects and nulls them in arrays.
  bool isFunctionOfType(JSValueRef value, JSType type) const {
    return type == kJSTypeObject && JSObjectIsFunction(context, asObject(value));
  }

  Value array(JSObjectRef object, int depth) {
    // Made once: creating the name cost as much as reading the property.
    static const JsString lengthName("length");
    double length = JSValueToNumber(context, JSObjectGetProperty(context, object, lengthName, nullptr), nullptr);
    Value result = Value::array();
    // A length that is NaN, infinite or negative counts as zero; the test comes before the cast,
    // which is undefined for such numbers.
    auto count = static_cast<unsigned>(std::isfinite(length) && length > 0 ? length : 0);
    result.get_ref<Value::array_t&>().reserve(count);
    for (unsigned index = 0; index < count && !failed; ++index) {
      JSValueRef element = JSObjectGetPropertyAtIndex(context, object, index, nullptr);
      JSType type = JSValueGetType(context, element);
      // Null holds the function's place so later elements keep their index: [1, f, 3] becomes [1,
      // null, 3].
      if (isFunctionOfType(element, type)) {
        result.push_back(nullptr);
      } else {
        result.push_back(walk(element, type, depth + 1));
      }
    }
    return result;
  }

  Value dictionary(JSObjectRef object, int depth) {
    Value result = Value::object();
    // This is a copied list of names that must be released below. The loop has no early return, so
    // the release is reached after a failed walk too.
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    std::size_t count = JSPropertyNameArrayGetCount(names);
    for (std::size_t index = 0; index < count && !failed; ++index) {
      JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, index);
      JSValueRef property = JSObjectGetProperty(context, object, name, nullptr);
      // Reading a property may run a getter; one that throws gives no value here and its key is
      // left out.
      if (!property) continue;
      JSType type = JSValueGetType(context, property);
      if (isFunctionOfType(property, type)) continue;
      result[toUtf8(name)] = walk(property, type, depth + 1);
    }
    JSPropertyNameArrayRelease(names);
    return result;
  }
};

}  // namespace

// The object test comes first because the function test takes an object reference, which a
// primitive does not have.
bool isFunction(JSContextRef context, JSValueRef value) {
  if (!JSValueIsObject(context, value)) return false;
  return JSObjectIsFunction(context, JSValueToObject(context, value, nullptr));
}

int clampToInt(double number) {
  // The range is checked before the cast because converting an out-of-range double to int is
  // undefined. 3.9 gives 3, -3.9 gives -3 and 3000000000 gives 0.
  if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0) return 0;
  return static_cast<int>(number);
}

std::optional<Value> toValue(JSContextRef context, JSValueRef value, std::string* error) {
  return toValue(context, value, JSValueGetType(context, value), error);
}

// A Walker serves one call, so a failure cannot carry over into the next conversion.
std::optional<Value> toValue(JSContextRef context, JSValueRef value, JSType type, std::string* error) {
  Walker walker{context, error};
  Value result = walker.walk(value, type, 0);
  if (walker.failed) return std::nullopt;
  return result;
}

JSValueRef toJs(JSContextRef context, const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      return JSValueMakeNull(context);
    case Value::value_t::boolean:
      return JSValueMakeBoolean(context, value.get<bool>());
    case Value::value_t::number_integer:
      // Script numbers are doubles, so integers beyond 2^53 in size may be rounded to a neighbour.
      return JSValueMakeNumber(context, static_cast<double>(value.get<std::int64_t>()));
    case Value::value_t::number_unsigned:
      return JSValueMakeNumber(context, static_cast<double>(value.get<std::uint64_t>()));
    case Value::value_t::number_float:
      return JSValueMakeNumber(context, value.get<double>());
    case Value::value_t::string:
      return makeString(context, value.get_ref<const std::string&>());
    case Value::value_t::array: {
      // A short array's elements wait on this stack, where the collector's conservative
      // scan sees them, and the array is made in one call.
      constexpr std::size_t kOnStack = 16;
      // Up to 16 elements take this path, including none at all: an empty array is made with a
      // count of 0.
      if (value.size() <= kOnStack) {
        JSValueRef elements[kOnStack];
        std::size_t count = 0;
        for (const auto& element : value) elements[count++] = toJs(context, element);
        return JSObjectMakeArray(context, count, elements, nullptr);
      }
      // Elements go straight into the (stack-referenced) array so no collection can
      // reclaim them half-way.
      JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, nullptr);
      unsigned index = 0;
      for (const auto& element : value) JSObjectSetPropertyAtIndex(context, array, index++, toJs(context, element), nullptr);
      return array;
    }
    case Value::value_t::object: {
      JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
      // Properties are set in the Value's own iteration order, which decides the order script sees
      // for ordinary names.
      for (const auto& [key, element] : value.items()) {
        JsString name(key);
        JSObjectSetProperty(context, object, name, toJs(context, element), kJSPropertyAttributeNone, nullptr);
      }
      return object;
    }
  }
  return JSValueMakeNull(context);
}

std::string jsTypeName(JSContextRef context, JSValueRef value) {
  switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined:
      return "undefined";
    case kJSTypeNull:
      return "null";
    case kJSTypeBoolean:
      return "boolean";
    case kJSTypeNumber:
      return "number";
    case kJSTypeString:
      return "string";
    case kJSTypeObject:
      // Arrays and functions both report the object type, so they are told apart here before plain
      // objects.
      if (JSValueIsArray(context, value)) return "array";
      return isFunction(context, value) ? "function" : "object";
    default:
      return "symbol";
  }
}

}  // namespace zol::jsc
