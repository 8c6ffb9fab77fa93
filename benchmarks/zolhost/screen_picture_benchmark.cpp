// Screen pictures at 393x852 @3x without a web view: drawing a typical window (a
// navigation bar, a list of rounded cards, a tab bar with a badge), the same written
// as a PNG, and the example application's snapshot asked of a running zolhost
// through its control socket (drawing, PNG and the round trip).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen_picture.h"
#include "platform/testing/child_process.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_tab_bar.h"
#include "platform/uikit/ui_window.h"
#include "zolhost/control_client.h"

namespace {

using namespace zol;

// Pixels per point: the 393x852 window becomes a picture of 1179x2556 pixels.
constexpr double kScale = 3;

// Makes a plain coloured box. A radius of half the side turns a square into a circle, as with the
// 32-point square of radius 16 on each card.
std::shared_ptr<UIView> view(Rect frame, UIColor color, double radius = 0) {
  auto made = std::make_shared<UIView>(frame);
  made->setBackgroundColor(color);
  made->setCornerRadius(radius);
  return made;
}

// Builds the window by hand at fixed positions, so each run draws the same picture. Order matters:
// the bars are added to the content after the cards and therefore lie above them.
std::shared_ptr<UIWindow> typicalWindow() {
  auto window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  window->setSafeAreaInsets(EdgeInsets{59, 0, 34, 0});
  auto content = view(Rect::make(0, 0, 393, 852), UIColor{0.95, 0.95, 0.97, 1});
  for (int row = 0; row < 12; ++row) {
    // Cards are 52 high and start every 60 points, which leaves gaps of 8. Row 0 starts at 112,
    // below the navigation bar that ends at 59 + 44 = 103; row 11 starts at 772 and lies wholly
    // under the tab bar.
    auto card = view(Rect::make(16, 112 + row * 60.0, 361, 52), UIColor{1, 1, 1, 1}, 10);
    card->setClipsToBounds(true);
    card->addSubview(view(Rect::make(12, 10, 32, 32), UIColor{0.2, 0.5, 1, 1}, 16));
    card->addSubview(view(Rect::make(56, 14, 200, 10), UIColor{0.8, 0.8, 0.82, 1}, 5));
    card->addSubview(view(Rect::make(56, 30, 120, 8), UIColor{0.88, 0.88, 0.9, 1}, 4));
    content->addSubview(card);
  }
  auto bar = std::make_shared<UINavigationBar>([] {});
  bar->setFrame(Rect::make(0, 59, 393, 44));
  UINavigationItem item;
  item.title = "Inbox";
  auto add = std::make_shared<UIBarButtonItem>();
  add->title = "Add";
  item.rightBarButtonItems = {add};
  bar->showItem("Inbox", true);
  bar->showItems(item, "Mail");
  content->addSubview(bar);
  auto tabs = std::make_shared<UITabBar>();
  // Reaches the bottom edge exactly, 769 + 83 = 852, and so takes in the 34 points of the bottom
  // safe area.
  tabs->setFrame(Rect::make(0, 769, 393, 83));
  std::vector<std::shared_ptr<UITabBarItem>> items;
  for (const char* title : {"Home", "Search", "Inbox", "Settings"}) {
    auto tab = std::make_shared<UITabBarItem>();
    tab->title = title;
    items.push_back(tab);
  }
  items[2]->badgeValue = "3";
  tabs->setItems(items);
  tabs->setSelectedItem(items[0]);
  content->addSubview(tabs);
  window->addSubview(content);
  return window;
}

// The window and the painter are made once before the loop, so an iteration covers painting alone.
void BM_PaintTypicalWindow(benchmark::State& state) {
  auto window = typicalWindow();
  auto painter = ScreenPainter::create();
  ScreenPictureOptions options;
  options.scale = kScale;
  for (auto _ : state) {
    auto image = painter->paint(*window, options);
    if (!image) {
      state.SkipWithError(image.error().message.c_str());
      break;
    }
    // Keeps the compiler from dropping a picture whose pixels nobody reads.
    benchmark::DoNotOptimize(image->pixels.data());
  }
}
BENCHMARK(BM_PaintTypicalWindow)->Unit(benchmark::kMillisecond);

void BM_WriteTypicalWindowPNG(benchmark::State& state) {
  auto window = typicalWindow();
  auto painter = ScreenPainter::create();
  ScreenPictureOptions options;
  options.scale = kScale;
  // The process id keeps benchmarks running at the same time from writing to one file.
  auto path = std::filesystem::temp_directory_path() / ("screen-picture-" + std::to_string(::getpid()) + ".png");
  for (auto _ : state) {
    // Every iteration writes the same path again, so one file is left to measure and remove at the
    // end.
    auto written = painter->writePNG(*window, options, path);
    if (!written) {
      state.SkipWithError(written.error().message.c_str());
      break;
    }
  }
  // Reports the size of the last PNG beside the times, so a change in speed can be weighed against
  // a change in compression.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteTypicalWindowPNG)->Unit(benchmark::kMillisecond);

// The example application through a running zolhost: the snapshot command's answer.
void BM_SnapshotExampleThroughSocket(benchmark::State& state) {
  auto scratch = std::filesystem::temp_directory_path() / ("zolhost-snapshot-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left, so the host starts with an
  // empty container.
  std::filesystem::remove_all(scratch);
  ChildProcess host({ZOLHOST_PATH, "run", EXAMPLE_APP_PATH, "--container", (scratch / "container").string(),
                     "--device-data", (scratch / "device").string(), "--control", "--timeout", "600"});
  host.write("{\"cmd\":\"describe\"}\n");
  // Connecting has to wait for this line: the host runs as a separate process and needs time
  // before its socket takes clients.
  if (!host.readLineStartingWith("control: ")) {
    state.SkipWithError("zolhost did not start");
    return;
  }
  {
    // The inner block ends the client's life before the host is told to quit. A failed connection
    // does not return early, so the host is still stopped and the scratch directory removed.
    auto client = ControlClient::connect(scratch / "device", std::nullopt);
    if (!client) {
      state.SkipWithError(client.error().message.c_str());
    } else {
      std::string command = R"({"cmd":"snapshot","path":")" + (scratch / "screen.png").string() + "\"}";
      for (auto _ : state) {
        auto answer = client->exchange(command);
        // Two things can go wrong: the exchange itself, or a host that answers but reports no
        // success. In the second case the whole answer becomes the message.
        if (!answer || answer->find("\"ok\":true") == std::string::npos) {
          state.SkipWithError(answer ? answer->c_str() : answer.error().message.c_str());
          break;
        }
      }
    }
  }
  host.write("{\"cmd\":\"quit\"}\n");
  // The directory is removed only after the host has exited, as a running host could still write
  // into it.
  host.wait();
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_SnapshotExampleThroughSocket)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
