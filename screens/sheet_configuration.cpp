/*
 * Turns a screen's sheet properties into detents, a selection and appearance on its presentation
 * controller, and maps a selected detent back to an index. From iOS 16 a custom detent's
 * identifier is its index as text; before, the system's medium and large stand in for the script's
 * values. Detents are set first, because the initial selection looks up its identifier among them.
 * The count from that step then bounds both the initial and the largest undimmed detent.
 */
#include "screens/sheet_configuration.h"

#include <algorithm>
#include <charconv>

#include "platform/log.h"

namespace zol {

namespace {
constexpr const char* kCategory = "PageView";
const char* kMedium = "medium";
const char* kLarge = "large";

UISheetDetent systemDetent(const char* identifier) {
  // Wrapping the identifier in a string makes this compare text, not pointers.
  return {identifier, 0, std::string(identifier) == kMedium ? 0.5 : 1.0};
}

// Resolved against the sheet's maximum height when asked: min(maximum, maximum × value).
std::vector<UISheetDetent> customDetents(const std::vector<double>& values) {
  std::vector<UISheetDetent> detents;
  // selectedDetentIndex parses these identifiers back to numbers, so they must stay plain indices:
  // 0.4 and 0.9 become "0" and "1". Negative values are raised to 0.
  for (std::size_t i = 0; i < values.size(); ++i) detents.push_back({std::to_string(i), 0, std::max(0.0, values[i])});
  return detents;
}

// Sets the detents the iOS 15 rules allow; the count they stand for (n ≥ 2 counts as 2).
std::size_t applySystemDetents(UIPresentationController& sheet, const std::vector<double>& values) {
  std::size_t n = values.size();
  // Without values both system detents are offered, yet the count is 0, so an initial index other
  // than 0 is out of bounds.
  if (n == 0) {
    sheet.detents = {systemDetent(kMedium), systemDetent(kLarge)};
    return 0;
  }
  if (n == 1) {
    // The detents stay as they were here, but the value still counts as one.
    if (values[0] == -1) {
      log::error(kCategory, "Fitting a sheet to its content is not supported below iOS 16");
    } else if (values[0] < 1) {
      sheet.detents = {systemDetent(kMedium)};
      sheet.selectedDetentIdentifier = kMedium;
    } else {
      sheet.detents = {systemDetent(kLarge)};
      sheet.selectedDetentIdentifier = kLarge;
    }
    return 1;
  }
  // Only the first two values are compared, and equal ones count as unsorted. With 0.3, 0.6 and
  // 0.9 the sheet gets medium and large.
  if (values[0] < values[1]) {
    sheet.detents = {systemDetent(kMedium), systemDetent(kLarge)};
  } else {
    log::error(kCategory, "The values of sheetAllowedDetents must be sorted in ascending order");
  }
  return 2;
}

void applyInitialDetent(UIPresentationController& sheet, int index, std::size_t n, bool iOS16) {
  // Index 0 needs no selection, since the smallest detent is where a sheet without one rests.
  if (index == 0) return;
  if (index < 0 || static_cast<std::size_t>(index) >= n) {
    log::error(kCategory, "sheetInitialDetent " + std::to_string(index) + " is out of bounds of sheetAllowedDetents");
    return;
  }
  if (iOS16) {
    if (static_cast<std::size_t>(index) < sheet.detents.size()) {
      // Custom detents sit at their own index, so index 2 of three selects "2".
      sheet.selectedDetentIdentifier = sheet.detents[static_cast<std::size_t>(index)].identifier;
    }
    return;
  }
  if (index == 1) {
    sheet.selectedDetentIdentifier = kLarge;
  } else {
    log::error(kCategory, "Below iOS 16 the allowed detents are replaced by the two system detents; sheetInitialDetent " +
                              std::to_string(index) + " cannot be honoured");
  }
}

void applyLargestUndimmedDetent(UIPresentationController& sheet, const ScreenProperties& properties, std::size_t n,
                                bool iOS16) {
  int k = properties.sheetLargestUndimmedDetent;
  // An index past the end means the last detent: 5 with two values becomes 1. Without values this
  // gives -1 at most.
  int t = std::min(k, static_cast<int>(n) - 1);
  std::string identifier;
  if (t < -1) {
    log::error(kCategory, "sheetLargestUndimmedDetent must be greater than or equal to -1, got " + std::to_string(k));
    return;
  }
  if (t == -1) {
    // An empty identifier means that no detent is undimmed.
    identifier.clear();
  } else if (iOS16) {
    identifier = std::to_string(t);
  } else {
    const auto& values = properties.sheetAllowedDetents;
    identifier = n == 0 || (n == 1 && values[0] < 1) ? kMedium : kLarge;
  }
  if (sheet.largestUndimmedDetentIdentifier != identifier) sheet.largestUndimmedDetentIdentifier = identifier;
}
}  // namespace

bool fitsToContent(const ScreenProperties& properties) {
  // -1 has this meaning only when it stands alone; beside other values customDetents raises it to
  // 0.
  return properties.sheetAllowedDetents.size() == 1 && properties.sheetAllowedDetents[0] == -1;
}

void configureFormSheet(UIPresentationController& sheet, const ScreenProperties& properties, bool iOS16,
                        bool& initialDetentApplied) {
  const auto& values = properties.sheetAllowedDetents;
  std::size_t n = values.size();
  if (iOS16) {
    // An empty list and a sheet that fits its content both leave the controller's detents
    // untouched.
    if (n > 0 && !fitsToContent(properties)) sheet.detents = customDetents(values);
  } else {
    // The count of system detents replaces the number of values, so the later bounds checks match
    // what the sheet offers.
    n = applySystemDetents(sheet, values);
  }
  if (!initialDetentApplied) {
    applyInitialDetent(sheet, properties.sheetInitialDetent, n, iOS16);
    initialDetentApplied = true;
  }
  sheet.prefersScrollingExpandsWhenScrolledToEdge = properties.sheetExpandsWhenScrolledToEdge;
  if (sheet.prefersGrabberVisible != properties.sheetGrabberVisible) {
    sheet.prefersGrabberVisible = properties.sheetGrabberVisible;
  }
  std::optional<double> radius;
  // A negative radius leaves the corners to the system, while 0 is a real radius that makes them
  // square.
  if (properties.sheetCornerRadius >= 0) radius = properties.sheetCornerRadius;
  if (sheet.preferredCornerRadius != radius) sheet.preferredCornerRadius = radius;
  applyLargestUndimmedDetent(sheet, properties, n, iOS16);
}

int selectedDetentIndex(const UIPresentationController& sheet, const ScreenProperties& properties) {
  // With nothing selected the sheet rests at its first detent, so that one is reported.
  const std::string& identifier = sheet.selectedDetentIdentifier.empty() && !sheet.detents.empty()
                                      ? sheet.detents.front().identifier
                                      : sheet.selectedDetentIdentifier;
  int index = 0;
  auto [end, error] = std::from_chars(identifier.data(), identifier.data() + identifier.size(), index);
  // The whole identifier must be a number; one with trailing text, such as "1a", is not taken as
  // an index.
  if (error == std::errc() && end == identifier.data() + identifier.size()) return index;
  if (identifier == kMedium || identifier == kLarge) {
    // Without allowed values the indices are fixed. Otherwise the place in the list counts, so a
    // sheet that offers only large reports 0.
    if (properties.sheetAllowedDetents.empty()) return identifier == kMedium ? 0 : 1;
    for (std::size_t i = 0; i < sheet.detents.size(); ++i) {
      if (sheet.detents[i].identifier == identifier) return static_cast<int>(i);
    }
    return 0;
  }
  log::error(kCategory, "Unexpected sheet detent identifier \"" + identifier + "\"; reporting index 0");
  return 0;
}

}  // namespace zol
