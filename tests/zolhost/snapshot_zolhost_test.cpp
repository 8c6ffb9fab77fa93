// A script bundle under the built zolhost shows a coloured view over a web page and
// takes screen pictures through DeviceControl; the test reads the PNG with cairo and
// checks chosen pixels.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/testing/zolhost_test_app.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// The red view covers y 0 to 300 and the green page y 300 to 700, which leaves the rest of the
// screen bare. The loop waits at most 500 × 20 ms = 10 s; after that the script goes on with
// loaded still false, so the test sees a result rather than a hang. An exception ends the run with
// status 2.
constexpr const char* kBundle = R"JS(
let loaded = false;
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  const top = UIManager.createView('View', {backgroundColor: '#FF0000'});
  const page = UIManager.createView('WebContentView', {
    newSource: {html: '<html><body style="margin:0;background:#00FF00"></body></html>'},
    onShouldStartLoadWithRequest: e => NativeModules.WebContentModule.answerNavigation(true, e.lockIdentifier),
    onLoadingFinish: () => { loaded = true; },
  });
  UIManager.setChildren(rootTag, [top, page]);
  UIManager.setFrame(top, {x: 0, y: 0, width: 393, height: 300});
  UIManager.setFrame(page, {x: 0, y: 300, width: 393, height: 400});
});
(async () => {
  for (let i = 0; i < 500 && !loaded; i++) await wait(20);
  // The page paints a moment after it finished loading.
  await wait(300);
  const dir = NativeModules.ServicePaths.TEMP_DIRECTORY;
  const taken = await send({cmd: 'snapshot', path: dir + '/screen.png'});
  const relative = await send({cmd: 'snapshot', path: 'screen.png'});
  const noDirectory = await send({cmd: 'snapshot', path: dir + '/missing/screen.png'});
  const outside = await send({cmd: 'snapshot', path: '/tmp/zolhost-snapshot-outside.png'});
  console.log('RESULT ' + JSON.stringify({loaded, dir, taken, relative, noDirectory, outside}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error); DeviceControl.exit(2); });
)JS";

// Channels are int, not unsigned char, so that a failed comparison prints numbers instead of
// characters.
struct Pixel {
  int r, g, b;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// It stands in the same namespace as Pixel because GoogleTest finds it there by argument-dependent
// lookup.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "rgb(" << p.r << "," << p.g << "," << p.b << ")";
}

// Steps to the row in bytes, since the stride may be larger than width × 4, and only then reads
// 32-bit pixels. Cairo keeps a pixel as one native-endian integer, so the shifts hold on either
// byte order. Alpha is dropped, and x and y must lie inside the image.
Pixel pixelAt(cairo_surface_t* surface, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
  return Pixel{static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff)};
}

TEST(SnapshotZolhostTest, checksThatTheScreenPictureShowsViewsAndTheWebPageAndRefusesBadPaths) {
  ZolhostTestApp app("com.zol.mobile.snapshot", withBundleHelpers(kBundle));
  auto run = runUntilResult(app.runArguments(ZOLHOST_PATH));
  ASSERT_EQ(run.status, 0) << run.transcript();
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;
  EXPECT_EQ(result["loaded"], true) << result.dump();

  const Value& taken = result["taken"];
  ASSERT_EQ(taken["ok"], true) << taken.dump();
  std::filesystem::path png = taken["path"].get<std::string>();
  // The answer carries the resolved path, so the expected one is resolved too; otherwise a
  // symbolic link in the temporary directory's path would make them differ.
  EXPECT_EQ(png, std::filesystem::weakly_canonical(std::filesystem::path(result["dir"].get<std::string>()) / "screen.png"));
  int width = taken["width"].get<int>();
  int height = taken["height"].get<int>();
  ASSERT_GT(width, 0);
  // Pixels per point, from the 393-point screen width. A picture 786 pixels wide gives 2.0 and
  // must be 852 × 2 = 1704 high; the added 0.5 rounds to the nearest pixel.
  double scale = width / 393.0;
  EXPECT_EQ(height, static_cast<int>(852 * scale + 0.5)) << "the profile's screen at its scale";

  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  // Cairo reports a missing or broken file through the status of the returned surface, not through
  // a null pointer, so this has to come before any pixel is read.
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(surface), width);
  // Takes points, as the script's setFrame calls do, so the samples below stay right at another
  // scale.
  auto at = [&](double x, double y) { return pixelAt(surface, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  EXPECT_EQ(at(200, 150), (Pixel{255, 0, 0})) << "the view's background";
  EXPECT_EQ(at(200, 500), (Pixel{0, 255, 0})) << "the web page's own colour";
  EXPECT_EQ(at(200, 780), (Pixel{255, 255, 255})) << "below both: the system background";
  cairo_surface_destroy(surface);

  EXPECT_EQ(result["relative"]["ok"], false);
  EXPECT_NE(result["relative"]["error"].get<std::string>().find("absolute"), std::string::npos) << result.dump();
  EXPECT_EQ(result["noDirectory"]["ok"], false);
  EXPECT_NE(result["noDirectory"]["error"].get<std::string>().find("no directory"), std::string::npos) << result.dump();
  EXPECT_EQ(result["outside"]["ok"], false) << "the application writes only in its container or the device's data";
  // A refusal must also leave no file behind, not merely answer that it failed.
  EXPECT_FALSE(std::filesystem::exists("/tmp/zolhost-snapshot-outside.png"));
}

}  // namespace
}  // namespace zol::testing
