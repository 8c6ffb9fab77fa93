#pragma once
// Property lists through libplist. Dictionaries keep their key order.

#include <filesystem>
#include <string>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

enum class PropertyListFormat { Xml, Binary };

// Reads XML or binary. Dates become ISO 8601 texts, data Base64 texts.
Expected<Value> readPropertyList(const std::filesystem::path& path);
Expected<Value> parsePropertyList(const std::string& bytes);
// Encodes `value`; a null, or an integer above INT64_MAX, anywhere in it is an error
// naming its place.
Expected<std::string> serializePropertyList(const Value& value, PropertyListFormat format = PropertyListFormat::Xml);
// False when serializePropertyList would refuse `value`.
bool isPropertyListCompatible(const Value& value);
// Written atomically.
Expected<void> writePropertyList(const std::filesystem::path& path, const Value& value,
                                 PropertyListFormat format = PropertyListFormat::Xml);

}  // namespace zol
