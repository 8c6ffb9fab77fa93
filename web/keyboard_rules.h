#pragma once
// The process-wide state behind WebContentView's two keyboard rules. Main thread only.
//
// Focus rule: once any view asks for it, the web content class's focus handler treats
// every focus as the user's, so page script focusing an input raises the keyboard in
// every web view of the process. It is never undone.
//
// Accessory rule: a class derived from a web content class, with no input accessory
// view, made once per base class and reused.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zol::web {

class WebContentClasses {
 public:
  // The web content subview's class as WebKit makes it.
  static constexpr std::string_view kContentViewClass = "WKContentView";

  static WebContentClasses& shared();

  void forceUserInteractionOnFocus(std::string_view contentClass);
  bool focusForcesUserInteraction(std::string_view contentClass) const;

  // The derived class without an input accessory view (made on first request).
  std::string accessoryHidingClass(std::string_view baseClass);
  // The base class of such a derived class; none for any other class.
  std::optional<std::string> baseOfAccessoryHidingClass(std::string_view contentClass) const;
  // How many derived classes were made so far.
  int derivedClassCount() const;

 private:
  WebContentClasses() = default;
  std::set<std::string, std::less<>> patchedFocusClasses_;
  std::map<std::string, std::string, std::less<>> derivedByBase_;
};

}  // namespace zol::web
