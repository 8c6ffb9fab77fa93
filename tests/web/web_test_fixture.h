/*
 * Gives each test an empty view slot on the world shared by the whole binary, and cleans that
 * world up afterwards. A test registers pages, fills the slot, then waits on events recorded under
 * the view's tag, so the waiting helpers need a view to be set.
 */
#pragma once
// The fixture shared by the tests on real pages: one view per test, waiting helpers.

#include <gtest/gtest.h>

#include "tests/web/web_test_world.h"

namespace zol::web::testing {

class WebPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context outlives each test, so a policy set by an earlier one is replaced here.
    world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  }
  void TearDown() override {
    world.removeView(view);
    world.context().events.clear();
  }

  // Counts all events recorded for the view so far, so a second wait needs a higher count.
  bool waitFor(const std::string& handler, std::size_t count = 1) {
    return world.runUntil([&] { return world.context().eventsOf(view->tag(), handler).size() >= count; });
  }
  std::vector<Value> events(const std::string& handler) { return world.context().eventsOf(view->tag(), handler); }
  std::vector<std::string> messages() {
    std::vector<std::string> data;
    for (const auto& event : events("onMessage")) data.push_back(event["data"].get<std::string>());
    return data;
  }
  bool waitForMessages(std::size_t count) { return waitFor("onMessage", count); }
  Value source(const std::string& path) { return Value{{"uri", world.server().url(path)}}; }
  // Serves `html` at `path` for this binary's run.
  void page(const std::string& path, std::string html) {
    world.server().server().Get(path, [html](const httplib::Request&, httplib::Response& response) {
      response.set_content(html, "text/html; charset=utf-8");
    });
  }

  WebTestWorld& world = WebTestWorld::shared();
  std::unique_ptr<WebContentView> view;
};

}  // namespace zol::web::testing
