// Asset records from real fixtures: the redraw and re-encoding rules, file names and
// types, orientation, library facts and how videos are taken over and converted.

#include <gtest/gtest.h>


#include "media/asset_records.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/testing/media_fixtures.h"
#include "platform/testing/test_environment.h"
#include "tests/media/mp4_atoms.h"

namespace zol::media {
namespace {

using testing::makeGif;
using testing::makeJpeg;
using testing::makeMovie;
using testing::makePng;
using testing::writeBytes;

// Each name gives the format and the pixel size passed to the maker in fixture().
enum class Fixture { Jpeg4000x3000, Jpeg1000x3000, Jpeg640x480, Jpeg1x3000, Png400x300, Gif50x40, Heif64x48 };

// Returns the encoded bytes of one test picture by value, so a caller may keep or change its copy
// without touching the cached one that later tests reuse.
std::string fixture(Fixture which) {
  // Made once each: the large ones take a moment.
  static std::map<Fixture, std::string> made;
  // Indexing the map inserts an empty string on first use, and that emptiness marks a picture
  // still to be made. The reference lets the switch fill the cached entry in place.
  auto& bytes = made[which];
  if (bytes.empty()) {
    switch (which) {
      case Fixture::Jpeg4000x3000: bytes = makeJpeg(4000, 3000); break;
      case Fixture::Jpeg1000x3000: bytes = makeJpeg(1000, 3000); break;
      case Fixture::Jpeg640x480: bytes = makeJpeg(640, 480); break;
      case Fixture::Png400x300: bytes = makePng(400, 300); break;
      case Fixture::Gif50x40: bytes = makeGif(50, 40); break;
      case Fixture::Jpeg1x3000: bytes = makeJpeg(1, 3000); break;
      case Fixture::Heif64x48: bytes = testing::makeHeif(64, 48); break;
    }
  }
  return bytes;
}

// "<upper-case UUID>.<extension>"
bool isUuidFileName(const std::string& name, const std::string& extension) {
  // The length is 36 characters of UUID, one dot and the extension, so "jpg" needs 40. It is
  // tested first because substr(36) throws on a name shorter than 36 characters.
  if (name.size() != 37 + extension.size() || name.substr(36) != "." + extension) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    // Dashes stand after groups of 8, 4, 4 and 4 digits, which puts them at 8, 13, 18 and 23 and
    // leaves 12 digits at the end. Lower-case hex digits are refused.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = name[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// GoogleTest builds a new fixture object for each test, so files written and assets saved by one
// test are not seen by the next.
class RecordsTest : public ::testing::Test {
 protected:
  // Records are written into the container's temporary directory. The fixed Europe/Paris zone
  // makes expected timestamps independent of the machine running the test.
  AssetContext context() {
    return AssetContext{env_.container().temporaryDirectory(), "Europe/Paris", library_};
  }
  // Rebuilds the path from the record's own fileName, so a record that names a different file than
  // the one written fails when the file is read.
  std::filesystem::path fileOf(const Value& record) {
    return env_.container().temporaryDirectory() / record["fileName"].get<std::string>();
  }

  // Must stay declared before library_, whose initializer takes the device directory and the main
  // queue from it. Members are destroyed in reverse, so the library reference is also released
  // first.
  TestEnvironment env_;
  std::shared_ptr<PhotoLibrary> library_ = std::make_shared<PhotoLibrary>(
      env_.deviceDataDirectory() / "PhotoLibrary", PHAuthorizationStatus::Authorized, env_.dispatch().mainQueue());
};

// One picked picture with its options and the record expected from it. The width and height are
// checked against both the record and the written file.
struct ImageCase {
  const char* name;
  Fixture fixture;
  // Passed through PickerOptions::fromValue, so a key left out here tests its default; a missing
  // quality becomes 0, which asks for re-encoding.
  Value options;
  int width;
  int height;
  // Serves twice: as the file name's extension and as the part of the MIME type after "image/".
  const char* type;
  // True when the written file must equal the picked bytes exactly, false when it must differ from
  // them.
  bool keepsBytes;
};

// RecordsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class ImageRecordTest : public RecordsTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageRecordTest, checksSizeTypeAndWhetherTheBytesAreKept) {
  const auto& c = GetParam();
  std::string picked = fixture(c.fixture);
  auto image = Image::decode(picked);
  ASSERT_TRUE(image);
  // The picked bytes go in beside the decoded image, because they are what gets written when
  // neither a redraw nor a re-encoding is due.
  Value record = buildImageRecord(*image, picked, std::nullopt, PickerOptions::fromValue(c.options),
                                  PickSource::Library, context());
  EXPECT_EQ(record["width"], c.width);
  EXPECT_EQ(record["height"], c.height);
  EXPECT_EQ(record["type"], std::string("image/") + c.type);
  std::string fileName = record["fileName"];
  EXPECT_TRUE(isUuidFileName(fileName, c.type)) << fileName;
  // Reading the file back shows that it exists and gives the size to compare; the assertion guards
  // the dereferences below.
  auto written = fs::readFile(fileOf(record));
  ASSERT_TRUE(written);
  EXPECT_EQ(record["fileSize"], written->size());
  EXPECT_EQ(record["uri"], fileUrlString(fileOf(record)));
  // Comparing two booleans catches both mistakes: bytes changed that should be kept, and bytes
  // kept that should be re-encoded.
  EXPECT_EQ(*written == picked, c.keepsBytes);
  // Decodes the written file too, since a record could state the fitted size while the file still
  // holds the picture at its old one.
  auto reread = Image::decode(*written);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->width(), c.width);
  EXPECT_EQ(reread->height(), c.height);
  // These two keys depend on options that none of the cases set, and no asset is passed either.
  EXPECT_FALSE(record.contains("base64"));
  EXPECT_FALSE(record.contains("timestamp"));
}

// A redraw needs both maxima: 4000 x 3000 within 800 x 800 scales by 0.2 to 800 x 600, while
// maxWidth alone leaves it as it is. 1000 x 3000 scales by 800/3000, and 266.67 is cut to 266.
// Without a redraw, quality 1 keeps the bytes and a missing or lower quality re-encodes them at
// the same size. A GIF is kept even with maxima of 10 and quality 0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRecordTest,
    ::testing::Values(
        ImageCase{"OneMaximumOnly", Fixture::Jpeg4000x3000, {{"maxWidth", 800}, {"quality", 1}}, 4000, 3000, "jpg", true},
        ImageCase{"BothMaxima", Fixture::Jpeg4000x3000, {{"maxWidth", 800}, {"maxHeight", 800}, {"quality", 1}}, 800, 600,
                  "jpg", false},
        ImageCase{"TallTruncated", Fixture::Jpeg1000x3000, {{"maxWidth", 800}, {"maxHeight", 800}, {"quality", 1}}, 266,
                  800, "jpg", false},
        ImageCase{"NeverEnlarged", Fixture::Jpeg640x480, {{"maxWidth", 800}, {"maxHeight", 800}, {"quality", 1}}, 640,
                  480, "jpg", true},
        ImageCase{"NoQualityReencodes", Fixture::Jpeg640x480, Value::object(), 640, 480, "jpg", false},
        ImageCase{"LowerQualityReencodes", Fixture::Jpeg640x480, {{"quality", 0.7}}, 640, 480, "jpg", false},
        ImageCase{"PngStaysPng", Fixture::Png400x300, {{"maxWidth", 200}, {"maxHeight", 200}}, 200, 150, "png", false},
        ImageCase{"PngQualityOneKept", Fixture::Png400x300, {{"quality", 1}}, 400, 300, "png", true},
        // HEIF bytes are kept under the jpg name and type, as the first byte decides.
        ImageCase{"HeifQualityOneKept", Fixture::Heif64x48, {{"quality", 1}}, 64, 48, "jpg", true},
        ImageCase{"HeifReencodedAsJpeg", Fixture::Heif64x48, {{"quality", 0.5}}, 64, 48, "jpg", false},
        ImageCase{"GifUntouched", Fixture::Gif50x40, {{"maxWidth", 10}, {"maxHeight", 10}, {"quality", 0.1}}, 50, 40,
                  "gif", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With both maxima at 800 the scale is 800/3000, so a width of 1 becomes 0.27 and truncates to 0.
// The failed redraw must cost neither the record nor the picture: at quality 1 the original bytes
// are written.
TEST_F(RecordsTest, checksAnImageThatCannotBeRedrawnIsLoggedAndKeptAtItsSize) {
  LogCapture logs;
  std::string picked = fixture(Fixture::Jpeg1x3000);  // 800 x 800 would make it 0 pixels wide
  Value record = buildImageRecord(*Image::decode(picked), picked, std::nullopt,
                                  PickerOptions::fromValue({{"maxWidth", 800}, {"maxHeight", 800}, {"quality", 1}}),
                                  PickSource::Library, context());
  // Exactly one error is expected, so a failure that is silent or logged twice is caught.
  EXPECT_EQ(logs.count(LogLevel::Error, "could not scale image"), 1u);
  EXPECT_EQ(record["width"], 1);
  EXPECT_EQ(record["height"], 3000);
  EXPECT_EQ(*fs::readFile(fileOf(record)), picked);
}

TEST_F(RecordsTest, checksBase64AndLibraryFactsOfAnImageRecord) {
  std::string picked = fixture(Fixture::Jpeg640x480);
  // The 1714557600 seconds are 2024-05-01 10:00:00 UTC, which the context's Paris zone shows as
  // 12:00 with +0200, its summer offset.
  PHAsset asset{"ABC/L0/001", PHAssetMediaType::Image,
                std::chrono::system_clock::time_point(std::chrono::seconds(1714557600)), "IMG.JPG", {}};
  // Quality 1 matters here: it keeps the picked bytes, so the decoded base64 can be compared with
  // them directly.
  auto options = PickerOptions::fromValue({{"includeBase64", true}, {"includeExtra", true}, {"quality", 1}});
  Value record = buildImageRecord(*Image::decode(picked), picked, asset, options, PickSource::Library, context());
  EXPECT_EQ(*crypto::base64Decode(record["base64"].get<std::string>()), picked);
  EXPECT_EQ(record["timestamp"], "2024-05-01T12:00:00.000+0200");
  EXPECT_EQ(record["id"], "ABC/L0/001");

  // Without includeExtra the library facts stay out even for a known item.
  Value plain = buildImageRecord(*Image::decode(picked), picked, asset, PickerOptions::fromValue({{"quality", 1}}),
                                 PickSource::Library, context());
  EXPECT_FALSE(plain.contains("timestamp"));
  EXPECT_FALSE(plain.contains("id"));
}

TEST_F(RecordsTest, checksACameraPhotoIsJpegCarryingItsOrientationAndIsSavedToTheAlbumWhenAsked) {
  std::string png = makePng(30, 20);  // the camera's photo becomes JPEG whatever it was
  auto options = PickerOptions::fromValue({{"quality", 1}, {"saveToPhotos", true}});
  // A camera photo has no picked bytes to fall back on, so nullopt is passed and the file must be
  // encoded from the decoded image.
  Value record = buildImageRecord(*Image::decode(png), std::nullopt, std::nullopt, options, PickSource::Camera,
                                  context());
  EXPECT_EQ(record["type"], "image/jpg");
  auto written = fs::readFile(fileOf(record));
  ASSERT_TRUE(written);
  // A JPEG begins with the byte 0xFF. The cast is needed because a signed char would hold it as -1
  // and never equal 255.
  EXPECT_EQ(static_cast<unsigned char>((*written)[0]), 0xFF);
  EXPECT_EQ(library_->assets().size(), 1u);

  // Orientation 8 is a quarter turn, so 300 x 200 stored pixels count as 200 wide and 300 high.
  // The tag has to survive in the file as well, or viewers would show the photo on its side.
  std::string rotated = makeJpeg(300, 200, 8);
  Value turned = buildImageRecord(*Image::decode(rotated), std::nullopt, std::nullopt,
                                  PickerOptions::fromValue({{"quality", 1}}), PickSource::Camera, context());
  EXPECT_EQ(turned["width"], 200);
  EXPECT_EQ(turned["height"], 300);
  EXPECT_EQ(Image::decode(*fs::readFile(fileOf(turned)))->exifOrientation(), 8);
}

TEST_F(RecordsTest, checksAFailedWriteStillGivesTheRecordWithoutFileSize) {
  // An ordinary file takes the place of the temporary directory, so no path below it can be
  // created and the write fails.
  auto blocked = env_.root() / "blocked";
  writeBytes(blocked, "a file where the directory should be");
  AssetContext broken{blocked, "UTC", library_};
  std::string picked = fixture(Fixture::Jpeg640x480);
  Value record = buildImageRecord(*Image::decode(picked), picked, std::nullopt, PickerOptions::fromValue({{"quality", 1}}),
                                  PickSource::Library, broken);
  // The size and uri are still reported after the failed write; the absent fileSize is what tells
  // a caller that nothing was written.
  EXPECT_EQ(record["width"], 640);
  EXPECT_TRUE(record.contains("uri"));
  EXPECT_FALSE(record.contains("fileSize"));
}

TEST_F(RecordsTest, checksALibraryVideoIsMovedIntoTmpUnderItsOwnName) {
  auto representation = env_.root() / "rep" / "Holiday Clip.MOV";
  // The parent directory has to exist before makeMovie writes the clip into it.
  std::filesystem::create_directories(representation.parent_path());
  makeMovie(representation, 64, 48, 1);
  PHAsset asset{"V/L0/001", PHAssetMediaType::Video,
                std::chrono::system_clock::time_point(std::chrono::seconds(1714557600)), "Holiday Clip.MOV", {}};
  auto record = buildVideoRecord(representation, asset, PickerOptions::fromValue({{"includeExtra", true}}),
                                 PickSource::Library, context());
  ASSERT_TRUE(record) << record.error().describe();
  // Unlike images, which get a UUID name, a library video keeps its own, including the space and
  // the upper-case extension.
  auto target = env_.container().temporaryDirectory() / "Holiday Clip.MOV";
  EXPECT_FALSE(std::filesystem::exists(representation)) << "a writable source is moved";
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ((*record)["fileName"], "Holiday Clip.MOV");
  EXPECT_EQ((*record)["uri"], fileUrlString(target));
  EXPECT_EQ((*record)["type"], "video/quicktime");
  EXPECT_EQ((*record)["fileSize"], std::filesystem::file_size(target));
  EXPECT_EQ((*record)["width"], 64);
  EXPECT_EQ((*record)["height"], 48);
  // The duration is compared with a tolerance of 0.11 s, since an encoded clip need not last
  // exactly one second.
  EXPECT_NEAR((*record)["duration"].get<double>(), 1.0, 0.11);
  EXPECT_EQ((*record)["id"], "V/L0/001");
  EXPECT_EQ((*record)["timestamp"], "2024-05-01T12:00:00.000+0200");

  // Taking over the file that already is the target leaves it in place.
  auto again = buildVideoRecord(target, std::nullopt, PickerOptions{}, PickSource::Library, context());
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::filesystem::exists(target));
}

// Conversion drops the timestamp and id even though an asset is passed and includeExtra is set, in
// contrast to the plain library video above.
TEST_F(RecordsTest, checksMovToMp4ConversionGivesAnMp4RecordWithoutLibraryFacts) {
  auto source = env_.root() / "clip.mov";
  makeMovie(source, 64, 48, 1);
  PHAsset asset{"V/L0/001", PHAssetMediaType::Video, {}, "clip.mov", {}};
  auto record = buildVideoRecord(source, asset, PickerOptions::fromValue({{"formatAsMp4", true}, {"includeExtra", true}}),
                                 PickSource::Library, context());
  ASSERT_TRUE(record) << record.error().describe();
  std::string fileName = (*record)["fileName"];
  EXPECT_TRUE(fileName.ends_with(".mp4")) << fileName;
  EXPECT_EQ((*record)["type"], "video/mp4");
  EXPECT_EQ((*record)["width"], 64);
  // The checks go through the arrow because record wraps the value and has to be dereferenced to
  // reach it.
  EXPECT_FALSE(record->contains("timestamp"));
  EXPECT_FALSE(record->contains("id"));
  auto tmp = env_.container().temporaryDirectory();
  // The source is taken over into the temporary directory under its own name first, and the
  // conversion then adds a second file beside it.
  EXPECT_TRUE(std::filesystem::exists(tmp / "clip.mov")) << "the unconverted file stays too";
  auto atoms = testing::topLevelAtoms(tmp / fileName);
  // With the index (moov) ahead of the media data (mdat), a player can start before it has the
  // whole file. A missing moov fails too, since find then returns end, which is not less than any
  // position.
  EXPECT_LT(std::find(atoms.begin(), atoms.end(), "moov"), std::find(atoms.begin(), atoms.end(), "mdat"));
}

TEST_F(RecordsTest, checksAFailedConversionIsAnErrorNotAnEmptyRecord) {
  auto source = env_.root() / "broken.mov";
  // The .mov name with text inside gets past anything that looks at the extension, so the failure
  // has to come from reading the content.
  writeBytes(source, "not a movie at all");
  auto record = buildVideoRecord(source, std::nullopt, PickerOptions::fromValue({{"formatAsMp4", true}}),
                                 PickSource::Library, context());
  ASSERT_FALSE(record);
  // Looks for one word of the message, so the rest of the wording can change without breaking the
  // test.
  EXPECT_NE(record.error().message.find("MPEG-4"), std::string::npos);
}

}  // namespace
}  // namespace zol::media
