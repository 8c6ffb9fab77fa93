/*
 * Converts between property lists, binary or XML, and Value trees. Reading parses with libplist
 * and copies the nodes into a Value, and writing builds a libplist tree and serialises it. The
 * conversion does not keep every type: dates and data become strings when read, and are written
 * back as strings. Writing fails for values a property list cannot hold, and the error names the
 * place in the tree.
 */
#include "platform/foundation/property_list.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>

#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"

namespace zol {
namespace {

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

// Freeing a node also frees its children, so only the root of a tree may be owned this way.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

Unexpected<Error> plistError(long code, std::string message) { return unexpected(Error::make("plist", code, std::move(message))); }

// Offset 0 gives "2001-01-01T00:00:00Z" and 86400 gives the next day. The sum is made in 64 bits,
// so no 32-bit offset can overflow it.
std::string isoDate(std::int32_t seconds) {
  const std::time_t unixTime = static_cast<std::time_t>(kReferenceDateUnixSeconds + seconds);
  std::tm utc{};
  gmtime_r(&unixTime, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Takes over a string that libplist allocated: copies it, then frees it. Null becomes an empty
// string.
std::string takeString(char* text) {
  std::string result = text ? text : "";
  std::free(text);
  return result;
}

// Copies a node and everything below it, recursively. The result does not refer to the libplist
// tree, so the tree can be freed afterwards.
Value toValue(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return flag != 0;
    }
    case PLIST_UINT: {
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      // libplist keeps negative integers as their two's complement.
      return static_cast<std::int64_t>(number);
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return number;
    }
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      return takeString(text);
    }
    case PLIST_KEY: {
      char* text = nullptr;
      plist_get_key_val(node, &text);
      return takeString(text);
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      // The fraction of a second is fetched because the call returns it, but the text has whole
      // seconds only.
      plist_get_date_val(node, &seconds, &microseconds);
      return isoDate(seconds);
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      // Data travels as Base64 text. The null test covers a node that hands back no buffer.
      std::string encoded = crypto::base64Encode(std::string_view(bytes ? bytes : "", bytes ? length : 0));
      std::free(bytes);
      return encoded;
    }
    case PLIST_UID: {
      std::uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return uid;
    }
    case PLIST_ARRAY: {
      Value list = Value::array();
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < count; ++i) list.push_back(toValue(plist_array_get_item(node, i)));
      return list;
    }
    case PLIST_DICT: {
      Value dictionary = Value::object();
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        // libplist signals the end of the dictionary with a null item.
        if (!item) {
          std::free(key);
          break;
        }
        // Each key is a separate allocation, which takeString frees; the item still belongs to the
        // dictionary.
        dictionary[takeString(key)] = toValue(item);
      }
      std::free(iterator);
      return dictionary;
    }
    default:
      return nullptr;
  }
}

// Builds a libplist tree recursively. `where` grows with each level, so a null in the third
// element of "items" is reported at "/items/2"; the root has an empty path and is shown as "/". On
// an error the unique pointers free whatever was already built.
Expected<PlistPtr> toPlist(const Value& value, const std::string& where) {
  switch (value.type()) {
    case Value::value_t::object: {
      PlistPtr dictionary(plist_new_dict());
      for (const auto& [key, item] : value.items()) {
        auto converted = toPlist(item, where + "/" + key);
        if (!converted) return unexpected(std::move(converted).error());
        // The dictionary takes ownership of the item, so the pointer must be released or the node
        // would be freed twice. Arrays work the same way.
        plist_dict_set_item(dictionary.get(), key.c_str(), converted->release());
      }
      return dictionary;
    }
    case Value::value_t::array: {
      PlistPtr list(plist_new_array());
      std::size_t index = 0;
      for (const auto& item : value) {
        auto converted = toPlist(item, where + "/" + std::to_string(index++));
        if (!converted) return unexpected(std::move(converted).error());
        plist_array_append_item(list.get(), converted->release());
      }
      return list;
    }
    case Value::value_t::string: return PlistPtr(plist_new_string(value.get_ref<const std::string&>().c_str()));
    case Value::value_t::boolean: return PlistPtr(plist_new_bool(value.get<bool>() ? 1 : 0));
    case Value::value_t::number_integer:
      return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>())));
    case Value::value_t::number_unsigned: {
      // Property-list integers are signed 64-bit; a larger value would come back negative.
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return plistError(2, "integer too large for a property list (at " + (where.empty() ? std::string("/") : where) + ")");
      }
      return PlistPtr(plist_new_uint(number));
    }
    case Value::value_t::number_float: return PlistPtr(plist_new_real(value.get<double>()));
    // Raw bytes are written as data, but toValue returns them as Base64 text.
    case Value::value_t::binary: {
      const auto& bytes = value.get_binary();
      return PlistPtr(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    default:
      return plistError(2, "a property list cannot hold null (at " + (where.empty() ? std::string("/") : where) + ")");
  }
}

}  // namespace

// Runs the full conversion and discards the result, so the answer always agrees with what
// serializePropertyList accepts, at the cost of building the tree.
bool isPropertyListCompatible(const Value& value) { return toPlist(value, "").has_value(); }

Expected<Value> parsePropertyList(const std::string& bytes) {
  // libplist takes a 32-bit length: 4294967296 bytes would be cast to 0, so larger inputs are
  // refused first.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return plistError(1, "not a property list");
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (!root) return plistError(1, "not a property list");
  // Frees the tree after toValue has made its copy.
  PlistPtr owner(root);
  return toValue(root);
}

Expected<Value> readPropertyList(const std::filesystem::path& path) {
  auto bytes = fs::readFile(path);
  if (!bytes) return unexpected(std::move(bytes).error());
  auto parsed = parsePropertyList(*bytes);
  // Keeps the error code and adds the path, which parsePropertyList does not know.
  if (!parsed) return plistError(parsed.error().code, parsed.error().message + ": " + path.string());
  return parsed;
}

Expected<std::string> serializePropertyList(const Value& value, PropertyListFormat format) {
  auto root = toPlist(value, "");
  if (!root) return unexpected(std::move(root).error());
  char* bytes = nullptr;
  std::uint32_t length = 0;
  if (format == PropertyListFormat::Binary) {
    plist_to_bin(root->get(), &bytes, &length);
  } else {
    plist_to_xml(root->get(), &bytes, &length);
  }
  if (!bytes) return plistError(3, "cannot serialise the property list");
  // Built with an explicit length because the binary format can contain null bytes.
  std::string out(bytes, length);
  // Buffers allocated by libplist go back through its own function for the same format.
  if (format == PropertyListFormat::Binary) {
    plist_to_bin_free(bytes);
  } else {
    plist_to_xml_free(bytes);
  }
  return out;
}

// Serialises completely before touching the disk, so a value that cannot be stored leaves the
// existing file unchanged.
Expected<void> writePropertyList(const std::filesystem::path& path, const Value& value, PropertyListFormat format) {
  auto bytes = serializePropertyList(value, format);
  if (!bytes) return unexpected(std::move(bytes).error());
  return fs::writeFileAtomically(path, *bytes);
}

}  // namespace zol
