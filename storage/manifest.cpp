/*
 * Converts the manifest between JSON text and a map of members, while keeping a running estimate
 * of the text's size. parse() streams the text through ManifestReader, which stores top-level
 * strings and nulls, counts other top-level values as skipped and stops at a root that is not an
 * object. set(), erase() and clear() adjust the estimate along with the map, and serialize() uses
 * it to size its buffer.
 */
#include "storage/manifest.h"

#include <nlohmann/json.hpp>

namespace zol::storage {
namespace {

// Streams the parser's events straight into the hash map: no intermediate tree, and
// values nested below the top-level members are skipped rather than built.
class ManifestReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ManifestReader(Manifest::Members& members) : members_(members) {}

  // A null is stored as a member without text, which differs from an absent key: find() returns a
  // pointer to an empty member for the first and nullptr for the second.
  bool null() override { return scalar(Manifest::Member{}); }
  bool boolean(bool) override { return skipScalar(); }
  bool number_integer(number_integer_t) override { return skipScalar(); }
  bool number_unsigned(number_unsigned_t) override { return skipScalar(); }
  bool number_float(number_float_t, const string_t&) override { return skipScalar(); }
  bool binary(binary_t&) override { return skipScalar(); }
  bool string(string_t& value) override { return scalar(Manifest::Member{std::move(value)}); }

  bool start_object(std::size_t) override {
    // depth_ counts the open containers, so 1 means directly inside the manifest object. In
    // {"a":{"b":1},"c":"x"} the object under "a" adds one to skipped_ and raises the depth to 2,
    // where "b" is ignored; back at 1, "c" is stored.
    if (depth_ == 0) {
      sawObject_ = true;
    } else if (depth_ == 1) {
      ++skipped_;
    }
    ++depth_;
    return true;
  }
  bool key(string_t& value) override {
    if (depth_ == 1) key_ = std::move(value);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return false;  // the manifest must be an object
    if (depth_ == 1) ++skipped_;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  // Returning false makes sax_parse report failure, so malformed text ends as nullopt from
  // parse().
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool sawObject() const { return sawObject_; }
  std::size_t skipped() const { return skipped_; }

 private:
  bool scalar(Manifest::Member member) {
    if (depth_ == 0) return false;
    // For a repeated key the last string or null wins. key_ may be moved from because the next
    // top-level key event fills it again before its value arrives.
    if (depth_ == 1) members_.insert_or_assign(std::move(key_), std::move(member));
    return true;
  }
  bool skipScalar() {
    if (depth_ == 0) return false;
    if (depth_ == 1) ++skipped_;
    return true;
  }

  Manifest::Members& members_;
  std::string key_;
  int depth_ = 0;
  bool sawObject_ = false;
  std::size_t skipped_ = 0;
};

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes from 0x80 up are not marked, so UTF-8 sequences are copied unchanged.
struct EscapeTable {
  bool escape[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) escape[c] = true;
    escape[static_cast<unsigned char>('"')] = true;
    escape[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

std::optional<Manifest> Manifest::parse(std::string_view text, std::size_t* skippedMembers) {
  Manifest manifest;
  ManifestReader reader(manifest.members_);
  const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                                /*strict=*/true);
  if (!parsed || !reader.sawObject()) return std::nullopt;
  if (skippedMembers) *skippedMembers = reader.skipped();
  // Summed after the parse, so a key that occurred twice in the text is counted once.
  for (const auto& [key, member] : manifest.members_) manifest.textBytes_ += textSize(key, member);
  return manifest;
}

// The 6 is four quotes, a colon and a comma: "ab":"xyz", is 2 + 3 + 6 = 11 bytes. A null has no
// quotes of its own and comes out two too high, and escapes are not counted, so the sum is an
// estimate.
std::size_t Manifest::textSize(const std::string& key, const Member& member) {
  return key.size() + (member ? member->size() : 4) + 6;  // quotes, colon, comma
}

void Manifest::set(const std::string& key, Member member) {
  auto [entry, inserted] = members_.try_emplace(key);
  // The old size has to come off before the member is overwritten. Replacing "abc" by "z" under
  // "k" takes off 10 and adds 8.
  if (!inserted) textBytes_ -= textSize(key, entry->second);
  entry->second = std::move(member);
  textBytes_ += textSize(key, entry->second);
}

bool Manifest::erase(const std::string& key) {
  auto entry = members_.find(key);
  if (entry == members_.end()) return false;
  textBytes_ -= textSize(key, entry->second);
  members_.erase(entry);
  return true;
}

void Manifest::clear() {
  members_.clear();
  // The two braces of an empty object.
  textBytes_ = 2;
}

// The pointer leads into the map, so it must not be kept across an erase() or clear().
const Manifest::Member* Manifest::find(const std::string& key) const {
  auto found = members_.find(key);
  return found == members_.end() ? nullptr : &found->second;
}

void appendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A plain char can be negative and would then index outside the table.
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kEscapes.escape[c]) continue;
    // Copies the unescaped run before this byte in one append. For a"b that is a, then the escaped
    // quote; the append after the loop adds b.
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        out.append("\\u00");
        out.push_back(kHexDigits[c >> 4]);
        out.push_back(kHexDigits[c & 0xF]);
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out.push_back('"');
}

std::string Manifest::serialize() const {
  std::string out;
  // The extra sixteenth leaves room for escapes, so 1600 estimated bytes reserve 1700. Text with
  // more escapes still fits, as the string grows.
  out.reserve(textBytes_ + textBytes_ / 16);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, member] : members_) {
    if (!first) out.push_back(',');
    first = false;
    appendJsonString(out, key);
    out.push_back(':');
    if (member) {
      appendJsonString(out, *member);
    } else {
      out.append("null");
    }
  }
  out.push_back('}');
  return out;
}

}  // namespace zol::storage
