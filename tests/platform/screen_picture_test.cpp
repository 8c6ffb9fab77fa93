// Screen pictures of hand-built UIKit model windows, checked at chosen pixels so that
// font rendering does not matter.

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/linux/screen_picture/canvas_screen_painter.h"
#include "platform/linux/screen_picture/system_chrome_painter.h"
#include "platform/screen_picture.h"
#include "platform/testing/manual_dispatch.h"
#include "platform/testing/temporary_directory.h"
#include "platform/uikit/ui_alert_controller.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_snapshot_view.h"
#include "platform/uikit/ui_tab_bar.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

// Compared member by member, which lets the tests use EXPECT_EQ on colours.
struct RGB {
  int r, g, b;
  friend bool operator==(const RGB&, const RGB&) = default;
};

// Lets GoogleTest print a colour in a failure message instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const RGB& c) {
  return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// The opaque colour of a premultiplied ARGB pixel.
RGB colorOf(std::uint32_t argb) {
  // Takes the channels as they are, without dividing by alpha, which is right when alpha is 255. A
  // translucent pixel would come out too dark.
  return RGB{static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
             static_cast<int>(argb & 0xff)};
}

// Compares each channel on its own, for colours that come from blending: half of 255 may round to
// 127 or 128.
bool near(const RGB& a, const RGB& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kRed{255, 0, 0};
constexpr RGB kGreen{0, 255, 0};
constexpr RGB kBlue{0, 0, 255};

// Maps 0 to 255 onto 0 to 1, always opaque, so a view's colour can be compared directly with the
// pixels it paints.
UIColor color(const RGB& c) { return UIColor{c.r / 255.0, c.g / 255.0, c.b / 255.0, 1}; }

std::shared_ptr<UIView> coloredView(Rect frame, const RGB& c) {
  auto view = std::make_shared<UIView>(frame);
  view->setBackgroundColor(color(c));
  return view;
}

// Gives each test an upright window with safe-area insets and a way to paint it. Tests add views
// in points and then sample the picture in points, leaving the scale to the helpers.
class ScreenPictureTest : public ::testing::Test {
 protected:
  // Pixels per point: the 393 by 852 window becomes a picture of 786 by 1704 pixels.
  static constexpr double kScale = 2;

  ScreenPictureTest() : window_(std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852))) {
    window_->setSafeAreaInsets(EdgeInsets{59, 0, 34, 0});
    window_->makeKeyAndVisible();
  }

  // Uses EXPECT because ASSERT can't be used in a function that returns a value. On failure the
  // test is marked failed and gets an empty picture.
  RasterImage paint() {
    ScreenPictureOptions options;
    options.scale = kScale;
    options.viewContents = contents_;
    auto image = ScreenPainter::create()->paint(*window_, options);
    EXPECT_TRUE(image) << (image ? "" : image.error().message);
    return image ? std::move(*image) : RasterImage{};
  }

  // The pixel under the point (x, y) of the window.
  static RGB at(const RasterImage& image, double x, double y) {
    // Scales first and truncates afterwards, so (30, 110) reads the pixel (60, 220).
    return colorOf(image.at(static_cast<int>(x * kScale), static_cast<int>(y * kScale)));
  }

  std::shared_ptr<UIWindow> window_;
  // Pictures to draw as the contents of particular views, looked up by the view's address. The map
  // owns neither side, so the view and the picture must both outlive the call to paint.
  std::unordered_map<const UIView*, const RasterImage*> contents_;
};

TEST_F(ScreenPictureTest, ChecksThatViewsFillTheirFramesInWindowOrderOverTheSystemBackground) {
  // The parent covers x 20 to 220 and y 100 to 300, which puts the green child at (70, 150) in the
  // window. The blue view starts at (150, 250), so the point (160, 260) lies in both it and the
  // parent and tells which was drawn last.
  auto parent = coloredView(Rect::make(20, 100, 200, 200), kRed);
  parent->addSubview(coloredView(Rect::make(50, 50, 50, 50), kGreen));
  window_->addSubview(parent);
  window_->addSubview(coloredView(Rect::make(150, 250, 100, 100), kBlue));  // over the parent's corner

  RasterImage image = paint();
  ASSERT_EQ(image.width, 786);
  ASSERT_EQ(image.height, 1704);
  EXPECT_EQ(at(image, 30, 110), kRed) << "inside the parent";
  EXPECT_EQ(at(image, 75, 155), kGreen) << "the child, at its frame within the parent";
  EXPECT_EQ(at(image, 160, 260), kBlue) << "the later sibling covers the earlier";
  EXPECT_EQ(at(image, 300, 500), kWhite) << "nothing: the light system background";
}

TEST_F(ScreenPictureTest, ChecksThatAParentClipsOnlyWhenItClipsToBounds) {
  for (bool clips : {true, false}) {
    SCOPED_TRACE(clips ? "clipsToBounds" : "no clipping");
    // A new window for each round, so that the views of the round before are not in the picture.
    window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
    window_->makeKeyAndVisible();
    auto parent = coloredView(Rect::make(50, 200, 100, 100), kRed);
    parent->setClipsToBounds(clips);
    // Reaches from (100, 250) to (200, 350) in the window while the parent ends at (150, 300), so
    // (175, 325) is in the child alone.
    parent->addSubview(coloredView(Rect::make(50, 50, 100, 100), kGreen));
    window_->addSubview(parent);

    RasterImage image = paint();
    EXPECT_EQ(at(image, 125, 275), kGreen) << "inside both";
    EXPECT_EQ(at(image, 175, 325), clips ? kWhite : kGreen) << "the child outside its parent";
  }
}

TEST_F(ScreenPictureTest, ChecksThatOpacityAndHiddenViewsShowWhatLiesBelow) {
  auto half = coloredView(Rect::make(0, 100, 100, 100), kBlack);
  half->setAlpha(0.5);
  // A child of a translucent view fades with it, not over its parent's own fade.
  half->addSubview(coloredView(Rect::make(50, 0, 50, 50), kBlack));
  window_->addSubview(half);
  auto hidden = coloredView(Rect::make(200, 100, 100, 100), kRed);
  hidden->setHidden(true);
  window_->addSubview(hidden);

  RasterImage image = paint();
  // Black at half opacity over white gives about 128. The second point lies in the child: fading
  // it separately over its already faded parent would give about 64.
  EXPECT_TRUE(near(at(image, 25, 175), RGB{128, 128, 128})) << at(image, 25, 175);
  EXPECT_TRUE(near(at(image, 75, 125), RGB{128, 128, 128})) << at(image, 75, 125);
  EXPECT_EQ(at(image, 250, 150), kWhite);
}

TEST_F(ScreenPictureTest, ChecksThatRoundedCornersLeaveTheCornerOutsideTheRadius) {
  auto rounded = coloredView(Rect::make(100, 400, 100, 100), kBlue);
  // The corner's circle is centred 30 points in from both edges, at (130, 430). The point (102,
  // 402) is 28 points away on each axis, about 39.6 in all, and so outside the radius; (198, 498)
  // mirrors it. At y = 450 the edge is straight.
  rounded->setCornerRadius(30);
  rounded->setClipsToBounds(true);
  rounded->addSubview(coloredView(Rect::make(0, 0, 100, 100), kGreen));  // clipped to the curve too
  window_->addSubview(rounded);

  RasterImage image = paint();
  EXPECT_EQ(at(image, 102, 402), kWhite) << "top-left corner outside the radius";
  EXPECT_EQ(at(image, 198, 498), kWhite) << "bottom-right corner outside the radius";
  EXPECT_EQ(at(image, 150, 450), kGreen);
  EXPECT_EQ(at(image, 101, 450), kGreen) << "the straight edge";
}

TEST_F(ScreenPictureTest, ChecksThatViewsShowAtTheirPresentedFrameMidAnimation) {
  ManualDispatch dispatch;
  // While this object is in scope, animations take their time from the manual dispatch, so the
  // test decides how far they have got.
  UIRunLoop::Installation runLoop(dispatch.mainQueue());
  auto moving = coloredView(Rect::make(0, 400, 100, 100), kRed);
  window_->addSubview(moving);
  // Linear, so that half the time is half the way: after 500 ms the view stands at x = 100 and
  // covers 100 to 200, clear of the sample points at 50 and 250.
  UIView::animate(1.0, [&] { moving->setFrame(Rect::make(200, 400, 100, 100)); }, nullptr, AnimationCurve::Linear);
  dispatch.advance(std::chrono::milliseconds(500));

  RasterImage image = paint();
  EXPECT_EQ(at(image, 50, 450), kWhite) << "left its start";
  EXPECT_EQ(at(image, 150, 450), kRed) << "halfway";
  EXPECT_EQ(at(image, 250, 450), kWhite) << "not yet at its end";
  // Takes the total to 1.5 s, past the end of the one-second animation.
  dispatch.advance(std::chrono::seconds(1));
  EXPECT_EQ(at(paint(), 250, 450), kRed) << "at its end once the animation is over";
}

TEST_F(ScreenPictureTest, ChecksThatAScrollViewShowsItsContentAtItsOffset) {
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 100, 393, 300));
  scroll->addSubview(coloredView(Rect::make(0, 0, 393, 200), kRed));
  scroll->addSubview(coloredView(Rect::make(0, 200, 393, 800), kGreen));
  window_->addSubview(scroll);
  // Content y = 150 now lies at the top of the scroll view, at window y = 100, so the red block
  // ends at 150. The green content runs on past the scroll view's bottom edge at 400, so white at
  // 450 shows the clipping.
  scroll->setContentOffset(Point{0, 150});

  RasterImage image = paint();
  EXPECT_EQ(at(image, 200, 120), kRed) << "the last 50 points of the first block";
  EXPECT_EQ(at(image, 200, 200), kGreen);
  EXPECT_EQ(at(image, 200, 450), kWhite) << "content below the scroll view is cut";
}

TEST_F(ScreenPictureTest, ChecksThatASnapshotKeepsDrawingWhatItsViewDrewWhenTaken) {
  auto item = coloredView(Rect::make(20, 100, 100, 100), kBlue);
  item->setCornerRadius(30);
  item->setClipsToBounds(true);
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 50, 100, 50));
  scroll->addSubview(coloredView(Rect::make(0, 0, 100, 40), kRed));
  scroll->addSubview(coloredView(Rect::make(0, 40, 100, 100), kGreen));
  // The scroll view covers window y 150 to 200. With 30 points scrolled away, the last 10 of the
  // red block show from 150 to 160 and green follows, so 155 and 185 fall on either side of the
  // seam.
  scroll->setContentOffset(Point{0, 30});
  item->addSubview(scroll);
  window_->addSubview(item);
  RasterImage before = paint();

  // Taken once the corner, clipping and scroll offset are all in place, since the snapshot has to
  // reproduce each of them.
  auto snapshot = snapshotView(*item);
  snapshot->setFrame(Rect::make(220, 100, 100, 100));
  window_->addSubview(snapshot);
  // What happens to the view afterwards does not reach the picture.
  for (const auto& subview : std::vector(item->subviews())) subview->removeFromSuperview();
  // With the subviews gone too, a snapshot that drew from the live view would now be plain black.
  item->setBackgroundColor(color(kBlack));

  RasterImage after = paint();
  EXPECT_EQ(at(before, 22, 102), kWhite) << "the rounded corner";
  EXPECT_EQ(at(before, 70, 140), kBlue);
  EXPECT_EQ(at(before, 70, 155), kRed) << "what the offset leaves of the first block";
  EXPECT_EQ(at(before, 70, 185), kGreen);
  for (Point point : {Point{22, 102}, Point{70, 140}, Point{70, 155}, Point{70, 185}}) {
    // The snapshot stands 200 points to the right of the view, at 220 instead of 20, so the same
    // spot is 200 further along x.
    EXPECT_EQ(at(after, point.x + 200, point.y), at(before, point.x, point.y)) << point.x << "," << point.y;
  }
  EXPECT_EQ(at(after, 70, 140), kBlack) << "the view itself did change";
}

TEST_F(ScreenPictureTest, ChecksThatAViewContentPictureFillsTheViewsBounds) {
  RasterImage page;
  page.width = 10;
  page.height = 10;
  // One value for each of the 10 by 10 pixels, opaque green in ARGB order.
  page.pixels.assign(100, 0xff00ff00u);
  auto web = coloredView(Rect::make(0, 300, 393, 200), kRed);
  window_->addSubview(web);
  // The picture is far smaller than the view. Green near two opposite corners shows that it is
  // stretched over the whole bounds; otherwise the view's red would show.
  contents_[web.get()] = &page;

  RasterImage image = paint();
  EXPECT_EQ(at(image, 10, 310), kGreen);
  EXPECT_EQ(at(image, 380, 490), kGreen);
}

TEST_F(ScreenPictureTest, ChecksThatTheStatusBarAndHomeIndicatorFollowTheAppearance) {
  struct Case {
    UIUserInterfaceStyle style;
    RGB background;
    RGB content;
  };
  for (const Case& c : {Case{UIUserInterfaceStyle::Light, kWhite, kBlack}, Case{UIUserInterfaceStyle::Dark, kBlack, kWhite}}) {
    SCOPED_TRACE(c.style == UIUserInterfaceStyle::Dark ? "dark" : "light");
    window_->setUserInterfaceStyle(c.style);
    RasterImage image = paint();
    // The positions come from the chrome painter's own geometry, given the window's width and top
    // inset, so the test follows the layout. The middle of each shape is sampled, away from its
    // blended edges.
    Rect battery = picture::batteryFillRect(393, 59);
    EXPECT_EQ(at(image, battery.minX() + battery.size.width / 2, battery.minY() + battery.size.height / 2), c.content);
    Rect indicator = picture::homeIndicatorRect(Size{393, 852});
    EXPECT_EQ(at(image, indicator.minX() + indicator.size.width / 2, indicator.minY() + indicator.size.height / 2),
              c.content);
    EXPECT_EQ(at(image, 200, 30), c.background) << "the status bar's middle is the screen behind it";
    EXPECT_EQ(at(image, 200, 400), c.background);
  }
}

// Asks for light status bar content whatever the window's appearance is.
class LightStatusBarController : public UIViewController {
 public:
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
};

TEST_F(ScreenPictureTest, ChecksThatTheStatusBarTakesTheStyleTheControllerPrefers) {
  window_->setRootViewController(std::make_shared<LightStatusBarController>());
  window_->rootViewController()->view().setBackgroundColor(color(kBlue));
  RasterImage image = paint();
  Rect battery = picture::batteryFillRect(393, 59);
  // The window keeps its light appearance, under which the previous test finds black content, so
  // white here must come from the controller's preference.
  EXPECT_EQ(at(image, battery.minX() + battery.size.width / 2, battery.minY() + battery.size.height / 2), kWhite);
  EXPECT_EQ(at(image, 200, 30), kBlue) << "the root view shows under the status bar";
}

TEST_F(ScreenPictureTest, ChecksThatATabBarDrawsItsBackgroundAndBadges) {
  auto bar = std::make_shared<UITabBar>();
  // 83 points high and ending at the window's bottom edge, 769 + 83 = 852.
  bar->setFrame(Rect::make(0, 769, 393, 83));
  auto first = std::make_shared<UITabBarItem>();
  first->title = "Home";
  first->badgeValue = "3";
  UITabBarAppearance appearance;
  appearance.backgroundColor = color(kGreen);
  // Set on the selected item alone. The sample at x = 300 lies under the second item, so the
  // colour must fill the whole bar.
  first->standardAppearance = appearance;
  auto second = std::make_shared<UITabBarItem>();
  second->title = "Settings";
  bar->setItems({first, second});
  bar->setSelectedItem(first);
  window_->addSubview(bar);

  RasterImage image = paint();
  EXPECT_EQ(at(image, 300, 840), kGreen) << "the appearance's background";
  // The badge sits at the top right of the first item's icon, in the system red; its
  // left part is clear of the digit.
  double firstItemCenter = 393.0 / 4;
  // Two items share 393 points, so the first is centred at 98.25 and the sample lies at about
  // (107, 780).
  EXPECT_TRUE(near(at(image, firstItemCenter + 9, 769 + 11), RGB{255, 59, 48})) << at(image, firstItemCenter + 9, 769 + 11);
}

TEST_F(ScreenPictureTest, ChecksThatWritePNGReplacesTheFileWholeAndRefusesAMissingDirectory) {
  TemporaryDirectory directory;
  window_->addSubview(coloredView(Rect::make(0, 100, 393, 100), kBlue));
  std::filesystem::path path = directory.path() / "screen.png";
  ScreenPictureOptions options;
  // One pixel per point, so the file has the window's own size and the pixel indices below are
  // points.
  options.scale = 1;
  auto written = ScreenPainter::create()->writePNG(*window_, options, path);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written->width, 393);
  EXPECT_EQ(written->height, 852);

  // Reads the file back through cairo, which shows that it is a complete PNG and not just that
  // something was written.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(surface), 393);
  // The stride is in bytes, so the row is found from the byte pointer before the cast to pixels.
  // Row 150 is in the middle of the blue view, which covers 100 to 200. The pointer is valid until
  // the surface is destroyed.
  auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                     150 * cairo_image_surface_get_stride(surface));
  EXPECT_EQ(colorOf(row[200]), kBlue);
  cairo_surface_destroy(surface);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path())) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left beside it";

  // The parent directory does not exist, and the error has to name the path that could not be
  // written.
  auto refused = ScreenPainter::create()->writePNG(*window_, options, directory.path() / "missing" / "screen.png");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("missing"), std::string::npos) << refused.error().message;
}

TEST_F(ScreenPictureTest, ChecksThatAnAlertIsCentredOnItsMeasuredTextWhichIsNotDrawnWhileMeasuring) {
  window_->setRootViewController(std::make_shared<UIViewController>());
  auto alert = std::make_shared<UIAlertController>("Delete everything?", "This cannot be undone, and the message is long "
                                                   "enough to wrap onto a second line.",
                                                   UIAlertControllerStyle::Alert);
  alert->addAction(UIAlertAction{"Cancel", UIAlertActionStyle::Cancel, nullptr});
  alert->addAction(UIAlertAction{"Delete", UIAlertActionStyle::Destructive, nullptr});
  alert->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
  // Presented without animation, so the alert is at its final place in the very next picture.
  window_->rootViewController()->presentViewController(alert, false);

  RasterImage image = paint();
  const RGB alertBackground{242, 242, 242};
  // White under a 20 percent black shade: 255 * 0.8 = 204.
  const RGB dimmed{204, 204, 204};
  // Down the alert's left margin, past its corners' curve and clear of its text: where
  // the box starts and ends.
  int column = static_cast<int>(((393 - 270) / 2.0 + 14) * kScale);
  // Pixel rows, with -1 meaning that no row has matched yet.
  int top = -1, bottom = -1;
  // Keeps the first matching row as the top and the last as the bottom; rows in between that don't
  // match are simply skipped.
  for (int y = 0; y < image.height; ++y) {
    if (!near(colorOf(image.at(column, y)), alertBackground)) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  ASSERT_GE(top, 0) << "no alert box";
  double heightInPoints = (bottom - top + 1) / kScale;
  // Margins and one row of buttons take 84 points; a title and a two-line message more.
  EXPECT_GT(heightInPoints, 84 + 30) << "the box holds its text";
  // In a centred box the first and last rows add up to the height minus one, 1703 here. The 4
  // pixels allowed on the sum let the centre be off by 2 pixels, or one point.
  EXPECT_NEAR(top + bottom, image.height - 1, 2 * kScale) << "the box is centred: " << top << " to " << bottom;
  // Text is measured at the alert view's origin, above the status bar's content: nothing
  // may show there.
  for (double x = 0; x < 238; x += 2) {
    // Stops at the first wrong pixel instead of reporting hundreds of them.
    for (double y = 2; y < 16; y += 2) ASSERT_EQ(at(image, x, y), dimmed) << "at " << x << "," << y;
  }
}

// Without the module the host still starts; only the picture fails, saying why.
TEST_F(ScreenPictureTest, ChecksThatAMissingModuleFailsThePictureNamingWhereItWasLookedFor) {
  TemporaryDirectory directory;
  // The module is looked for in an empty directory, so opening it fails. The painter is still
  // created and returns that failure from each call.
  auto painter = makeCanvasScreenPainter(openScreenPictureModule({directory.path()}));
  auto painted = painter->paint(*window_, ScreenPictureOptions{});
  ASSERT_FALSE(painted);
  EXPECT_EQ(painted.error().domain, "snapshot");
  EXPECT_EQ(painted.error().message,
            "No screen pictures: the module libzolscreenpicture.so was not found in " + directory.path().string());

  // Fails with the same message before anything is created at the destination, which the empty
  // directory confirms.
  auto written = painter->writePNG(*window_, ScreenPictureOptions{}, directory.path() / "screen.png");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, painted.error().message);
  EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "no file, not even a temporary one";
}

}  // namespace
}  // namespace zol
