// The media services on real files: images through libvips, movies through FFmpeg and
// the photo library in a device data directory.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/file_system.h"
#include "platform/imaging.h"
#include "platform/photos.h"
#include "platform/testing/media_fixtures.h"
#include "platform/testing/test_environment.h"
#include "platform/video.h"
#include "tests/media/mp4_atoms.h"

namespace zol::testing {
namespace {

// Orientation 6 means the stored pixels are shown turned by a quarter, so a 300x200 JPEG has to
// report 200x300. Encoding to JPEG again must keep the tag, and with it the same reported size.
TEST(ImageTest, checksDecodingReportsTheOrientedSizeAndKeepsTheTagInJpeg) {
  auto image = Image::decode(makeJpeg(300, 200, 6));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->exifOrientation(), 6);
  EXPECT_EQ(image->width(), 200);  // shown rotated a quarter turn
  EXPECT_EQ(image->height(), 300);

  auto reencoded = Image::decode(*image->jpegData(0.8));
  ASSERT_TRUE(reencoded);
  EXPECT_EQ(reencoded->exifOrientation(), 6);
  EXPECT_EQ(reencoded->width(), 200);

  // Redrawing applies the rotation to the pixels, so the tag has to drop to 1. Were 6 kept, the
  // next decode would turn the picture again and report 150x100.
  auto drawn = image->redrawn(100, 150);
  ASSERT_TRUE(drawn);
  auto upright = Image::decode(*drawn->jpegData(0.8));
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->exifOrientation(), 1);
  EXPECT_EQ(upright->width(), 100);
  EXPECT_EQ(upright->height(), 150);

  auto png = Image::decode(*image->pngData());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 200);
  EXPECT_EQ(png->height(), 300);
}

TEST(ImageTest, checksThatBytesThatAreNoImageAndEmptySizesAreErrors) {
  EXPECT_FALSE(Image::decode("certainly not a picture"));
  EXPECT_FALSE(Image::decode(""));
  auto image = Image::decode(makePng(10, 10));
  ASSERT_TRUE(image);
  // One zero side is enough to make the size empty, even when the other is valid.
  EXPECT_FALSE(image->redrawn(0, 10));
}

class MovieTest : public ::testing::Test {
 protected:
  TestEnvironment env_;
  // Initialised from env_, so it has to stay declared after it.
  std::filesystem::path dir_ = env_.root();
};

TEST_F(MovieTest, checksNaturalSizeAndDurationOfAMovie) {
  makeMovie(dir_ / "clip.mov", 64, 48, 1.5);
  auto info = video::readMovieInfo(dir_ / "clip.mov");
  ASSERT_TRUE(info) << info.error().describe();
  EXPECT_EQ(info->width, 64);
  EXPECT_EQ(info->height, 48);
  // The tolerance accepts anything from 1.39 to 1.61 seconds for the 1.5 second clip.
  EXPECT_NEAR(info->durationSeconds, 1.5, 0.11);
  EXPECT_FALSE(video::readMovieInfo(dir_ / "missing.mov"));
}

TEST_F(MovieTest, checksTheMpeg4ExportCopiesTracksAndPutsTheIndexFirst) {
  makeMovie(dir_ / "clip.mov", 64, 48, 2);
  auto exported = video::exportMpeg4Passthrough(dir_ / "clip.mov", dir_ / "clip.mp4");
  ASSERT_TRUE(exported) << exported.error().describe();
  auto info = video::readMovieInfo(dir_ / "clip.mp4");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 64);
  EXPECT_NEAR(info->durationSeconds, 2, 0.11);
  // Players can start on a file before all of it has arrived only when moov, the index, precedes
  // the media data in mdat.
  auto atoms = topLevelAtoms(dir_ / "clip.mp4");
  auto moov = std::find(atoms.begin(), atoms.end(), "moov");
  auto mdat = std::find(atoms.begin(), atoms.end(), "mdat");
  ASSERT_NE(moov, atoms.end());
  // Without this check a file lacking mdat would pass the order test, since any moov that was
  // found compares less than end().
  ASSERT_NE(mdat, atoms.end());
  EXPECT_LT(moov, mdat) << "the index must come before the media data";
}

TEST_F(MovieTest, checksAFailedExportLeavesNoFileBehind) {
  writeBytes(dir_ / "broken.mov", "this is not a movie");
  EXPECT_FALSE(video::exportMpeg4Passthrough(dir_ / "broken.mov", dir_ / "out.mp4"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.mp4"));
}

class PhotoLibraryTest : public ::testing::Test {
 protected:
  // Builds a new library object over the same directory at each call, so a second open() stands
  // for a restart: whatever it knows must have come from disk. The status applies to that object
  // alone, and callbacks use the environment's main queue.
  std::shared_ptr<PhotoLibrary> open(PHAuthorizationStatus status = PHAuthorizationStatus::NotDetermined) {
    return std::make_shared<PhotoLibrary>(env_.deviceDataDirectory() / "PhotoLibrary", status,
                                          env_.dispatch().mainQueue());
  }
  TestEnvironment env_;
};

TEST_F(PhotoLibraryTest, checksAddedItemsKeepIdentifierDateAndNameAcrossReopening) {
  auto source = env_.root() / "IMG_0001.JPG";
  writeBytes(source, makeJpeg(20, 10));
  // This is 2024-05-01 10:00:00 UTC. Being a whole second, it compares equal after reopening even
  // if the record keeps no fractions.
  auto created = std::chrono::system_clock::time_point(std::chrono::seconds(1714557600));
  auto library = open();
  auto asset = library->addAsset(source, created);
  ASSERT_TRUE(asset) << asset.error().describe();
  EXPECT_TRUE(std::filesystem::exists(source)) << "the person's file stays where it was";
  EXPECT_EQ(asset->mediaType, PHAssetMediaType::Image);
  EXPECT_EQ(asset->originalFilename, "IMG_0001.JPG");
  // Together with the equal bytes and the surviving source, this shows that adding copies the file
  // into the library directory.
  EXPECT_EQ(asset->file.parent_path(), env_.deviceDataDirectory() / "PhotoLibrary");
  EXPECT_EQ(*fs::readFile(asset->file), *fs::readFile(source));

  auto reopened = open();
  auto found = reopened->assetWithLocalIdentifier(asset->localIdentifier);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->creationDate, created);
  EXPECT_EQ(found->originalFilename, "IMG_0001.JPG");
  EXPECT_EQ(found->file, asset->file);
  EXPECT_FALSE(reopened->assetWithLocalIdentifier("nope/L0/001"));
}

TEST_F(PhotoLibraryTest, checksThatOnlyPhotosAndVideosAreAddedAndRecordsCannotPointOutside) {
  auto library = open();
  auto text = env_.root() / "notes.txt";
  writeBytes(text, "hello");
  EXPECT_FALSE(library->addAsset(text));
  EXPECT_FALSE(library->addAsset(env_.root() / "missing.jpg"));

  writeBytes(env_.root() / "secret.jpg", makeJpeg(4, 4));
  std::filesystem::create_directories(env_.deviceDataDirectory() / "PhotoLibrary");
  // The record is written by hand, and its fileName climbs two directories out of the library. A
  // library opened afterwards must not offer the asset, although the record is otherwise filled
  // in.
  writeBytes(env_.deviceDataDirectory() / "PhotoLibrary" / "evil.json",
             R"({"localIdentifier": "EVIL/L0/001", "creationDate": 0, "fileName": "../../secret.jpg"})");
  EXPECT_FALSE(open()->assetWithLocalIdentifier("EVIL/L0/001"));
}

// A known name is kept, an absent key gives "notDetermined", and an unknown name or a value that
// is not a string is an error. The message has to mention the key so that whoever wrote the
// profile can find the mistake.
TEST(PhotoAccessProfileTest, checksTheProfileKeyIsValidatedAndGivesTheLibrarysStartingAccess) {
  auto limited = DeviceProfile::fromJson({{"photoAuthorization", "limited"}});
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->photoAuthorization, "limited");
  EXPECT_EQ(DeviceProfile::fromJson(Value::object())->photoAuthorization, "notDetermined");
  auto wrong = DeviceProfile::fromJson({{"photoAuthorization", "sometimes"}});
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.find("photoAuthorization"), std::string::npos);
  EXPECT_FALSE(DeviceProfile::fromJson({{"photoAuthorization", true}}));

  TestEnvironment::Options options;
  options.device.photoAuthorization = "denied";
  TestEnvironment env(options);
  // The shared library takes its first status from the environment's device profile, without any
  // request being made.
  EXPECT_EQ(PhotoLibrary::shared(env.environment())->authorizationStatus(), PHAuthorizationStatus::Denied);
}

TEST_F(PhotoLibraryTest, checksAnUndeterminedRequestWaitsForTheAnswerAndADecidedOneAnswersAtOnce) {
  auto library = open();
  std::vector<PHAuthorizationStatus> heard;
  library->requestAuthorization([&](PHAuthorizationStatus status) { heard.push_back(status); });
  env_.dispatch().drain();
  // Draining first shows that the request is really held back, not merely queued for delivery.
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(library->authorizationRequestPending());
  library->answerAuthorization(PHAuthorizationStatus::Limited);
  env_.dispatch().drain();
  EXPECT_EQ(heard, std::vector<PHAuthorizationStatus>{PHAuthorizationStatus::Limited});
  EXPECT_FALSE(library->authorizationRequestPending());

  // The earlier answer settles the matter for this library: a second request hears Limited after a
  // drain, with no new answer given.
  library->requestAuthorization([&](PHAuthorizationStatus status) { heard.push_back(status); });
  env_.dispatch().drain();
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), PHAuthorizationStatus::Limited);
}

}  // namespace
}  // namespace zol::testing
