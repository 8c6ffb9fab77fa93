// A script bundle under the built zolhost uses NativeModules.MediaPicker while acting
// as the person through DeviceControl: it adds a photo to the library, picks it with
// photo access asked and granted, records a movie with the camera and has it
// converted to MPEG-4.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/media_fixtures.h"
#include "platform/testing/zolhost_test_app.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// Each ask() starts without being awaited, because its promise settles only after the script has
// also played the person; awaiting it first would wait forever. whenShown repeats a command up to
// 250 times with 20 ms between tries, so a picker that never appears ends in an error after about
// five seconds of waiting. PHOTO and MOVIE are defined by the test in front of this text. A thrown
// error exits with status 2, which the test's status check catches.
constexpr const char* kBundle = R"JS(
AppRegistry.registerComponent('ZOLMobile', () => {});
// A picker command answers ok:false until the picker is up.
async function whenShown(command) {
  for (let i = 0; i < 250; i++) {
    const answer = await send(command);
    if (answer.ok) return answer;
    await wait(20);
  }
  throw new Error('never shown: ' + JSON.stringify(command));
}
const ask = (operation, options) => new Promise(resolve => NativeModules.MediaPicker[operation](options, resolve));

(async () => {
  const added = await send({cmd: 'addMedia', path: PHOTO, created: '2024-05-01T10:00:00Z'});
  const chosen = ask('chooseMedia', {includeExtra: true, maxWidth: 800, maxHeight: 800, quality: 0.8});
  const permission = await send({cmd: 'photoPermission', status: 'authorized'});
  await whenShown({cmd: 'pickMedia', items: [added.id]});
  const library = await chosen;

  const captured = ask('captureMedia', {mediaType: 'video', formatAsMp4: true});
  await whenShown({cmd: 'captureMedia', path: MOVIE});
  const camera = await captured;

  const cancelled = ask('chooseMedia', {presentationStyle: 'formSheet'});
  await whenShown({cmd: 'pickMedia', dismiss: true});
  const swiped = await cancelled;

  console.log('RESULT ' + JSON.stringify({added, permission, library, camera, swiped}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error); DeviceControl.exit(2); });
)JS";

TEST(MediaZolhostTest, checksABundlePicksCapturesAndConvertsThroughDeviceControl) {
  TemporaryDirectory media;
  auto photo = media.path() / "IMG_4000.JPG";
  // At 4000 x 3000 the photo is larger than the 800 x 800 the script asks for, so the redraw is
  // exercised as well.
  writeBytes(photo, makeJpeg(4000, 3000));
  auto movie = media.path() / "take.mov";
  makeMovie(movie, 64, 48, 1);
  // dump() writes the paths as quoted JSON strings, so a backslash or quote in a path cannot break
  // the script.
  ZolhostTestApp app("com.zol.mobile.mediatest",
                     withBundleHelpers("const PHOTO = " + Value(photo.string()).dump() + ";\nconst MOVIE = " +
                                       Value(movie.string()).dump() + ";\n" + kBundle));
  auto container = app.container();
  auto run = runUntilResult(app.runArguments(ZOLHOST_PATH));
  // Status and result are asserted before anything is read, and the transcript is printed so that
  // a failure inside the script can be understood from here.
  ASSERT_EQ(run.status, 0) << run.transcript();
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;

  EXPECT_EQ(result["added"]["ok"], true);
  const Value& image = result["library"]["assets"][0];
  EXPECT_EQ(image["width"], 800);
  EXPECT_EQ(image["height"], 600);
  EXPECT_EQ(image["type"], "image/jpg");
  // The id returned by addMedia must come back in the picked record, which ties the two steps to
  // the same library item.
  EXPECT_EQ(image["id"], result["added"]["id"]);
  // The creation time given to addMedia, shown at offset +0000.
  EXPECT_EQ(image["timestamp"], "2024-05-01T10:00:00.000+0000");
  auto tmp = container / "tmp";
  EXPECT_TRUE(std::filesystem::exists(tmp / image["fileName"].get<std::string>()));

  const Value& video = result["camera"]["assets"][0];
  EXPECT_EQ(video["type"], "video/mp4");
  EXPECT_EQ(video["width"], 64);
  EXPECT_TRUE(std::filesystem::exists(tmp / video["fileName"].get<std::string>()));
  // Capturing must work on a copy: the movie handed over stays even though a converted file is
  // made from it.
  EXPECT_TRUE(std::filesystem::exists(movie)) << "the person's file stays";
  // The extra parentheses keep the macro from splitting the braced value at its comma.
  EXPECT_EQ(result["swiped"], (Value{{"didCancel", true}}));
}

}  // namespace
}  // namespace zol::testing
