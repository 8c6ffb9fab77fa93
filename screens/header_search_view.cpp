/*
 * Connects a search controller's bar to script: properties and commands flow in, and search-bar
 * callbacks flow out as events. Appearance properties are written straight to the bar or the
 * controller, while placement and scroll hiding are only kept here for others to read through the
 * getters. The view is the bar's delegate from construction to destruction unless someone replaces
 * it, so edits made through the bar come back through the delegate methods. Cancelling has one
 * path, shared by the button and the "abortSearch" command.
 */
#include "screens/header_search_view.h"

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "screens/script_values.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(HeaderSearchView, false);

namespace {
constexpr std::string_view kComponent = "HeaderSearchView";

class SearchUIView : public UIView {
 public:
  std::string className() const override { return "HeaderSearchView"; }
};
}  // namespace

HeaderSearchView::HeaderSearchView(ComponentContext& context, int tag)
    : ComponentView(context, tag), view_(std::make_shared<SearchUIView>()), controller_(std::make_shared<UISearchController>()) {
  view_->setTag(tag);
  controller_->searchBar().setDelegate(this);
}

HeaderSearchView::~HeaderSearchView() {
  // The controller is shared through controller() and can outlive this view, so the bar must not
  // keep a pointer to it. A delegate set by someone else is left in place.
  if (controller_->searchBar().delegate() == this) controller_->searchBar().setDelegate(nullptr);
}

// `setting` refers to the controller's own field, so the assignment takes effect there directly.
// `wasSet` limits the warning to a real change back: an "undefined" that arrives before any "true"
// or "false" passes silently.
void HeaderSearchView::applyTriState(std::string_view name, const Value& value, bool& setting, bool& wasSet) {
  auto index = enumerationIndex(kComponent, name, value, {"undefined", "false", "true"}, 0);
  if (!index) return;
  if (*index == 0) {
    if (wasSet) {
      log::warning(std::string(kComponent), "Dynamically restoring the default native behaviour of \"" +
                                                std::string(name) + "\" is not supported; the last value stays");
    }
    return;
  }
  setting = *index == 2;
  wasSet = true;
}

void HeaderSearchView::applyProperty(std::string_view name, const Value& value) {
  UISearchBar& bar = controller_->searchBar();
  if (name == "placeholder") {
    bar.placeholder = stringOr(value);
  } else if (name == "autoCapitalize") {
    if (auto index = enumerationIndex(kComponent, name, value, {"systemDefault", "none", "words", "sentences", "characters"}, 0)) {
      // Indexed by the position of the name in the list above, so both must keep the same order
      // and length. "systemDefault" and "sentences" both give Sentences.
      constexpr UITextAutocapitalizationType kTypes[] = {
          UITextAutocapitalizationType::Sentences, UITextAutocapitalizationType::None, UITextAutocapitalizationType::Words,
          UITextAutocapitalizationType::Sentences, UITextAutocapitalizationType::AllCharacters};
      bar.autocapitalizationType = kTypes[*index];
    }
  } else if (name == "placement") {
    if (auto index = enumerationIndex(kComponent, name, value,
                                      {"automatic", "inline", "stacked", "integrated", "integratedButton", "integratedCentered"}, 0)) {
      // Index 1 and the three "integrated" names, 3 to 5, all end as Inline.
      placement_ = *index == 0   ? UINavigationItemSearchBarPlacement::Automatic
                   : *index == 2 ? UINavigationItemSearchBarPlacement::Stacked
                                 : UINavigationItemSearchBarPlacement::Inline;
    }
  } else if (name == "hideWhenScrolling") {
    hideWhenScrolling_ = boolOr(value, true);
  } else if (name == "obscureBackground") {
    applyTriState(name, value, controller_->obscuresBackgroundDuringPresentation, obscureBackgroundSet_);
  } else if (name == "hideNavigationBar") {
    applyTriState(name, value, controller_->hidesNavigationBarDuringPresentation, hideNavigationBarSet_);
  } else if (name == "cancelButtonText") {
    // Null, an empty text and a non-string all bring back the "Cancel" label.
    bar.cancelButtonText = value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : "Cancel";
  } else if (name == "barTintColor") {
    bar.searchTextField().backgroundColor = colorFromValue(value);
  } else if (name == "tintColor") {
    bar.tintColor = colorFromValue(value);
  } else if (name == "textColor") {
    bar.searchTextField().textColor = colorFromValue(value);
  } else if (name == "allowToolbarIntegration") {
    allowToolbarIntegration_ = boolOr(value, true);
  }
}

void HeaderSearchView::showCancelButtonUnlessAutomatic(bool shows) {
  // When the controller shows and hides the cancel button by itself, this view must not interfere.
  if (!controller_->automaticallyShowsCancelButton) controller_->searchBar().setShowsCancelButton(shows, true);
}

// Takes the text colour from the current props again at the start of each edit, then shows the
// cancel button before script hears of the focus.
void HeaderSearchView::searchBarTextDidBeginEditing(UISearchBar& bar) {
  bar.searchTextField().textColor = colorFromValue(member(props(), "textColor"));
  showCancelButtonUnlessAutomatic(true);
  view_->becomeFirstResponder();
  emitEvent("searchFocus", Value::object());
}

void HeaderSearchView::searchBarTextDidEndEditing(UISearchBar&) {
  emitEvent("searchBlur", Value::object());
  showCancelButtonUnlessAutomatic(false);
}

void HeaderSearchView::searchBarTextDidChange(UISearchBar&, const std::string& text) {
  emitEvent("changeText", Value{{"text", text}});
}

void HeaderSearchView::searchBarSearchButtonClicked(UISearchBar& bar) {
  emitEvent("searchButtonPress", Value{{"text", bar.text()}});
}

// The text is cleared first, so the closing "changeText" reports the emptied field. Script
// receives "cancelButtonPress" before that event, with the cancel button already hidden where this
// view manages it.
void HeaderSearchView::searchBarCancelButtonClicked(UISearchBar& bar) {
  bar.setText("");
  // The field itself ends editing when the search controller steps down (searchBlur).
  view_->resignFirstResponder();
  showCancelButtonUnlessAutomatic(false);
  emitEvent("cancelButtonPress", Value::object());
  emitEvent("changeText", Value{{"text", bar.text()}});
}

void HeaderSearchView::handleCommand(std::string_view command, const ValueList& arguments) {
  UISearchBar& bar = controller_->searchBar();
  if (command == "focusSearchField") {
    bar.focus();
  } else if (command == "blurSearchField") {
    bar.blur();
  } else if (command == "clearSearchField") {
    bar.setText("");
  } else if (command == "replaceSearchText") {
    // Without an argument the field is cleared, as with "clearSearchField".
    bar.setText(arguments.empty() ? "" : stringOr(arguments[0]));
  } else if (command == "showSearchCancelButton") {
    // An explicit request bypasses the automatic setting that showCancelButtonUnlessAutomatic
    // respects. Without an argument the button is hidden.
    bar.setShowsCancelButton(!arguments.empty() && boolOr(arguments[0], false), true);
  } else if (command == "abortSearch") {
    // Runs the same steps as a tap on the cancel button, so script gets the same events, and then
    // closes the search and ends editing.
    searchBarCancelButtonClicked(bar);
    controller_->setActive(false);
    bar.blur();
  } else {
    ComponentView::handleCommand(command, arguments);
  }
}

}  // namespace zol
