#pragma once
// The store's index: one member per stored key, holding either the value itself
// (inline) or nothing, meaning the value lives in the key's value file. On disk it is
// a JSON object whose members are strings or null.
//
// Kept in a hash map because the store looks keys up once per pair of every batch;
// serialisation writes the JSON text directly instead of building a JSON tree.
// Not thread-safe: the store uses it from its serial queue only.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zol::storage {

class Manifest {
 public:
  // nullopt: the value lives in the key's value file.
  using Member = std::optional<std::string>;
  using Members = std::unordered_map<std::string, Member>;

  // Parses manifest text. nullopt when the text is not JSON or not a JSON object.
  // Members that are neither strings nor null are skipped and counted in
  // `skippedMembers` (when given).
  static std::optional<Manifest> parse(std::string_view text, std::size_t* skippedMembers = nullptr);

  // Compact JSON text; member order is unspecified.
  std::string serialize() const;

  const Member* find(const std::string& key) const;
  bool contains(const std::string& key) const { return members_.contains(key); }
  void set(const std::string& key, Member member);
  // True when the key was a member.
  bool erase(const std::string& key);
  void clear();

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const Members& members() const { return members_; }

 private:
  static std::size_t textSize(const std::string& key, const Member& member);

  Members members_;
  std::size_t textBytes_ = 2;  // an upper bound of the serialised size, before escapes
};

// Appends `text` to `out` as a JSON string literal (quotes included).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace zol::storage
