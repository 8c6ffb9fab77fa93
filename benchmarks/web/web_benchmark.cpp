// What the navigation exchange adds to a page load, and how fast pages can post
// messages to the script application. Runs on real WebKit under xvfb-run -a.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "tests/web/web_test_world.h"
#include "web/shared_web_engine.h"

namespace zol::web::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Registers the benchmark routes on the server of the shared world. Each benchmark calls this, and
// the static flag makes every call after the first do nothing, so the routes are added once per
// process.
void servePages(WebTestWorld& world) {
  static bool served = false;
  if (served) return;
  served = true;
  world.server().server().Get("/bench/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><head><title>Bench</title></head><body>bench</body></html>", "text/html");
  });
  world.server().server().Get("/bench/framed", [](const httplib::Request& request, httplib::Response& response) {
    std::string frames;
    // The f values 0 to 3 give the four frames different addresses, so each is a navigation of its
    // own.
    for (int i = 0; i < 4; ++i) frames += "<iframe src=\"/bench/page?f=" + std::to_string(i) + "\"></iframe>";
    response.set_content("<html><head><title>Framed " + request.get_param_value("d") + "</title></head><body>" +
                             frames + "</body></html>",
                         "text/html");
  });
  // Lets in only an empty Basic credential (":" in Base64).
  world.server().server().Get("/bench/guarded", [](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("Authorization") == "Basic Og==") {
      response.set_content("<html><head><title>Bench</title></head><body>bench</body></html>", "text/html");
      return;
    }
    // A 401 with this header is what makes the web engine raise an authentication challenge; the
    // request is then repeated with the credential the delegate gave.
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"bench\"");
    response.set_content("denied", "text/plain");
  });
}

// Counts finished loads of an engine view that nobody is asked about.
class FinishCounter final : public NavigationDelegate {
 public:
  // Only ever grows; measureLoads compares it with the value from before a load instead of
  // resetting it.
  int finished = 0;
  // Given to Basic challenges when set.
  std::optional<URLCredential> credential;
  void decidePolicyForNavigationAction(const NavigationAction&, NavigationActionDecision decision) override {
    decision(NavigationActionPolicy::Allow);
  }
  void decidePolicyForNavigationResponse(const NavigationResponse&, NavigationResponseDecision decision) override {
    decision(NavigationResponsePolicy::Allow);
  }
  // A failed load is not counted, so it shows up in measureLoads as a timeout.
  void didFailProvisionalNavigation(const WebError&) override {}
  void didFinishNavigation() override { ++finished; }
  void didReceiveAuthenticationChallenge(const AuthenticationChallenge&, ChallengeDecision decision) override {
    if (credential)
      decision(ChallengeAnswer{AuthChallengeDisposition::UseCredential, credential});
    else
      decision(ChallengeAnswer{});
  }
  void webContentProcessDidTerminate() override {}
};

// Loads of `path` with fresh query texts; with a credential for Basic challenges.
void measureLoads(benchmark::State& state, const std::string& path, std::optional<URLCredential> credential) {
  auto& world = WebTestWorld::shared();
  servePages(world);
  WebEngine* engine = sharedWebEngine(world.environment());
  WebViewConfiguration configuration;
  configuration.userContentController = engine->createUserContentController();
  auto view = engine->createView(configuration);
  FinishCounter counter;
  counter.credential = std::move(credential);
  // The view is given the address of a local object. `counter` is declared after `view` and so
  // destroyed before it, which is why the delegate is taken off again at the end.
  view->setNavigationDelegate(&counter);
  int iteration = 0;
  for (auto _ : state) {
    int before = counter.finished;
    auto start = Clock::now();
    // The growing number gives each load of this run another address (?n=1, ?n=2 and so on), so a
    // page cached under an earlier one does not answer it.
    view->loadRequest(URLRequest{world.server().url(path + "?n=" + std::to_string(++iteration)), "", {}, "", ""});
    if (!world.runUntil([&] { return counter.finished > before; })) state.SkipWithError("load timed out");
    // Manual time is given in seconds. It is taken before the title is checked, so the check costs
    // the measurement nothing.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Finishing is not proof enough: the 401 answer is a document too and can finish loading, but
    // its plain text "denied" carries no "Bench" title.
    if (view->title() != "Bench") state.SkipWithError("the page was not let in");
  }
  view->setNavigationDelegate(nullptr);
}

void BM_PlainLoad(benchmark::State& state) { measureLoads(state, "/bench/page", std::nullopt); }
// Manual time reports just the span measured around each load. The fixed count makes 30 loads in
// each of 3 repetitions, 90 in all.
BENCHMARK(BM_PlainLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

// The challenge, its cancellation and the second request an empty Basic credential costs.
void BM_EmptyCredentialLoad(benchmark::State& state) {
  measureLoads(state, "/bench/guarded", URLCredential{"", ""});
}
BENCHMARK(BM_EmptyCredentialLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

// The same load through WebContentView, answered at once from the module's queue.
void BM_DecidedLoad(benchmark::State& state) {
  auto& world = WebTestWorld::shared();
  servePages(world);
  // Answers every question about a navigation with yes at once, so the time holds the exchange
  // itself and no thinking time of an application.
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  auto view = world.makeView(Value::object());
  int iteration = 0;
  for (auto _ : state) {
    // The wait below looks for one finish event more than there were before the load, so an event
    // left in the log cannot end it early.
    auto before = world.context().eventsOf(view->tag(), "onLoadingFinish").size();
    auto start = Clock::now();
    view->updateProps(
        Value{{"newSource", {{"uri", world.server().url("/bench/page?d=" + std::to_string(++iteration))}}}});
    if (!world.runUntil([&] { return world.context().eventsOf(view->tag(), "onLoadingFinish").size() > before; }))
      state.SkipWithError("load timed out");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Done after the time is taken; it keeps the log short, which eventsOf goes through again on
    // each poll.
    world.context().events.clear();
  }
  world.removeView(view);
}
BENCHMARK(BM_DecidedLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

// A page with four frames: five navigations put to the application, each placed in
// its frame first.
void BM_FramedLoad(benchmark::State& state) {
  auto& world = WebTestWorld::shared();
  servePages(world);
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  auto view = world.makeView(Value::object());
  int iteration = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    view->updateProps(
        Value{{"newSource", {{"uri", world.server().url("/bench/framed?d=" + std::to_string(++iteration))}}}});
    if (!world.runUntil([&] {
          // Five questions are the page itself plus its four frames. The finish event and
          // isLoading are checked as well, so the time runs until the whole page has settled and
          // not just until the last question was put.
          return world.context().eventsOf(view->tag(), "onShouldStartLoadWithRequest").size() >= 5 &&
                 !world.context().eventsOf(view->tag(), "onLoadingFinish").empty() &&
                 !view->innerWebView()->isLoading();
        }))
      state.SkipWithError("load timed out");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Of the five questions exactly one, the page's own, may be marked as the top frame. A sum of
    // 5 would mean the frames were taken for the page, and 0 that the page was taken for a frame.
    int topFrame = 0;
    for (const auto& ask : world.context().eventsOf(view->tag(), "onShouldStartLoadWithRequest"))
      topFrame += ask["isTopFrame"].get<bool>() ? 1 : 0;
    if (topFrame != 1) state.SkipWithError("the frames were not told apart");
    // The next wait needs this: it tests the whole log without a count from before, so the five
    // questions and the finish event of this load would satisfy it immediately.
    world.context().events.clear();
  }
  world.removeView(view);
}
BENCHMARK(BM_FramedLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// Measures messages from page to application. The page is loaded once, outside the timed loop;
// each iteration then posts `count` messages from a single script and waits until all of them have
// arrived as onMessage events.
void BM_PageMessages(benchmark::State& state) {
  auto& world = WebTestWorld::shared();
  servePages(world);
  auto view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", {{"uri", world.server().url("/bench/page")}}}});
  // The bridge is called on the loaded page, so the load has to be over before the first script is
  // evaluated.
  world.runUntil([&] { return !world.context().eventsOf(view->tag(), "onLoadingFinish").empty(); });
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Starts the count of onMessage events at zero; with those of the last iteration still there
    // the wait would end at once.
    world.context().events.clear();
    // The closing `true` becomes the value of the script, in place of whatever the last
    // postMessage returned.
    view->evaluateScript("for (var i = 0; i < " + std::to_string(count) + "; i++) window.AppBridge.postMessage(i); true");
    if (!world.runUntil([&] {
          return world.context().eventsOf(view->tag(), "onMessage").size() >= static_cast<std::size_t>(count);
        }))
      state.SkipWithError("messages timed out");
  }
  // Turns the result into messages per second: 5 iterations of 2000 make 10000 items.
  state.SetItemsProcessed(state.iterations() * count);
  world.removeView(view);
}
// Wall-clock time, because much of the work happens outside this thread, which the CPU time of the
// waiting thread would not show.
BENCHMARK(BM_PageMessages)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace zol::web::testing

BENCHMARK_MAIN();
