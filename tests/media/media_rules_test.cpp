// The picker's pure rules: redraw sizes, file types from bytes and extensions, options,
// timestamps and file URLs.

#include <gtest/gtest.h>

#include "media/asset_records.h"
#include "media/image_rules.h"
#include "media/picker_options.h"
#include "platform/date_formatter.h"
#include "platform/file_types.h"

namespace zol::media {
namespace {

// A picture size, the two maxima and the size to redraw at. An expected nullopt means the picture
// is left as it is, which is different from a redraw at the same size.
struct FitCase {
  PixelSize image;
  double maxWidth;
  double maxHeight;
  std::optional<PixelSize> expected;
};

// Takes no fixture state, because fittedSize depends on its arguments alone.
class FittedSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedSizeTest, checksTheRedrawSizeKeepsTheAspectTruncatesAndNeverEnlarges) {
  const auto& c = GetParam();
  EXPECT_EQ(fittedSize(c.image, c.maxWidth, c.maxHeight), c.expected);
}

// The smaller of the two ratios sets the scale. For 801 x 600 within 800 x 600 that is 800/801, so
// the height becomes 599.25 and is cut to 599: one pixel too many in one direction shrinks both. A
// maximum of 0 counts as not given, and negative maxima give no redraw either.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittedSizeTest,
    ::testing::Values(FitCase{{4000, 3000}, 800, 0, std::nullopt},          // one maximum alone does nothing
                      FitCase{{4000, 3000}, 0, 800, std::nullopt},
                      FitCase{{4000, 3000}, 800, 800, PixelSize{800, 600}},
                      FitCase{{1000, 3000}, 800, 800, PixelSize{266, 800}},  // 266.67 truncated
                      FitCase{{3000, 1000}, 800, 800, PixelSize{800, 266}},
                      FitCase{{640, 480}, 800, 800, std::nullopt},           // never enlarged
                      FitCase{{800, 600}, 800, 600, std::nullopt},           // exactly fitting
                      FitCase{{801, 600}, 800, 600, PixelSize{800, 599}},
                      FitCase{{4000, 3000}, -800, -600, std::nullopt}));     // no negative sizes

// The inputs are mere beginnings of files, which is enough because nothing is decoded. Whatever is
// neither GIF nor PNG is called jpg, the empty string included.
TEST(ImageRulesTest, checksTheFileTypeComesFromTheFirstByteOnly) {
  EXPECT_EQ(imageFileType("GIF89a..."), "gif");
  EXPECT_EQ(imageFileType("\x89PNG\r\n"), "png");
  EXPECT_EQ(imageFileType("\xFF\xD8\xFF"), "jpg");
  // The explicit length of 12 is needed because the text starts with NUL bytes, where a plain C
  // string would end. The literal is split after \x18 since the f of "ftyp" is a hex digit and
  // would be read as part of the escape.
  EXPECT_EQ(imageFileType(std::string("\0\0\0\x18" "ftypheic", 12)), "jpg");  // HEIF is reported as jpg
  EXPECT_EQ(imageFileType(""), "jpg");
}

// The first argument says whether the picture was redrawn, and that alone forces encoding.
// Otherwise the quality decides: from 0 up to but not including 1 re-encodes, while 1 and above or
// a negative value keeps the bytes.
TEST(ImageRulesTest, checksReencodingHappensWhenRedrawnOrQualityIsBelowOne) {
  EXPECT_TRUE(needsReencoding(true, 1.0));
  EXPECT_TRUE(needsReencoding(false, 0.0));  // an absent quality is 0
  EXPECT_TRUE(needsReencoding(false, 0.5));
  EXPECT_FALSE(needsReencoding(false, 1.0));
  EXPECT_FALSE(needsReencoding(false, 1.5));
  EXPECT_FALSE(needsReencoding(false, -0.5));
}

// Parses three inputs: an empty object for the defaults, one with recognised values, and one whose
// values have the wrong type, an unknown word or a bad range. The last must land on the same
// defaults instead of failing.
TEST(PickerOptionsTest, checksEveryKeyAndTheDefaultsOfAbsentOrUnrecognisedValues) {
  auto defaults = PickerOptions::fromValue(Value::object());
  EXPECT_EQ(defaults.mediaType, MediaKind::Unspecified);
  EXPECT_EQ(defaults.videoQuality, UIImagePickerControllerQualityType::Medium);
  // The number is kept beside the enum value; 3 is UIKit's raw value for currentContext, and
  // popover below is 7.
  EXPECT_EQ(defaults.presentationStyleNumber, 3);
  EXPECT_EQ(defaults.presentationStyle, UIModalPresentationStyle::CurrentContext);
  EXPECT_EQ(defaults.selectionLimit, 0);
  EXPECT_EQ(defaults.quality, 0);
  // Kept apart from includeExtra, because a key given as false and a key left out both read as
  // false there.
  EXPECT_FALSE(defaults.includeExtraKeyPresent);

  auto parsed = PickerOptions::fromValue(Value::parse(R"({
    "mediaType": "mixed", "videoQuality": "high", "durationLimit": 12.5, "cameraType": "front",
    "saveToPhotos": true, "selectionLimit": 3, "assetRepresentationMode": "compatible",
    "presentationStyle": "popover", "includeExtra": false, "includeBase64": true,
    "maxWidth": 800, "maxHeight": 600, "quality": 0.5, "formatAsMp4": true})"));
  EXPECT_EQ(parsed.mediaType, MediaKind::Mixed);
  EXPECT_EQ(parsed.videoQuality, UIImagePickerControllerQualityType::High);
  EXPECT_EQ(parsed.durationLimit, 12.5);
  EXPECT_EQ(parsed.cameraDevice, UIImagePickerControllerCameraDevice::Front);
  EXPECT_TRUE(parsed.saveToPhotos);
  EXPECT_EQ(parsed.selectionLimit, 3);
  EXPECT_EQ(parsed.representationMode, PHPickerConfigurationAssetRepresentationMode::Compatible);
  EXPECT_EQ(parsed.presentationStyleNumber, 7);
  EXPECT_TRUE(parsed.includeExtraKeyPresent);  // present though false: the picker is bound to the library
  EXPECT_FALSE(parsed.includeExtra);
  EXPECT_TRUE(parsed.includeBase64);
  EXPECT_EQ(parsed.maxWidth, 800);
  EXPECT_EQ(parsed.quality, 0.5);
  EXPECT_TRUE(parsed.formatAsMp4);

  // No value is converted between types: the number 2 is no video quality, the text "0.5" is no
  // quality and 1 is not true. The negative selection limit becomes 0.
  auto odd = PickerOptions::fromValue(Value::parse(
      R"({"mediaType": "audio", "videoQuality": 2, "presentationStyle": "sideways", "quality": "0.5",
          "selectionLimit": -4, "includeBase64": 1})"));
  EXPECT_EQ(odd.mediaType, MediaKind::Unspecified);
  EXPECT_EQ(odd.videoQuality, UIImagePickerControllerQualityType::Medium);
  EXPECT_EQ(odd.presentationStyleNumber, 3);
  EXPECT_EQ(odd.quality, 0);
  EXPECT_EQ(odd.selectionLimit, 0);
  EXPECT_FALSE(odd.includeBase64);
}

// A small table in the mime.types layout, a type followed by its extensions, keeps most checks
// independent of the system. It includes a comment line, an empty line and a trailing comment, all
// of which the parser must skip.
TEST(FileTypeRegistryTest, checksMimeTypesAndTypeIdentifiersByExtension) {
  auto registry = FileTypeRegistry::fromMimeTable(
      "# comment\nvideo/quicktime qt mov\nvideo/mp4 mp4 m4v\nimage/x-foo foo\n\napplication/pdf pdf # trailing\n");
  EXPECT_EQ(registry.mimeTypeForExtension("mov"), "video/quicktime");
  // Extensions match without regard to case, which matters for camera-style names such as "Holiday
  // Clip.MOV".
  EXPECT_EQ(registry.mimeTypeForExtension("MOV"), "video/quicktime");
  EXPECT_EQ(registry.mimeTypeForExtension("pdf"), "application/pdf");
  EXPECT_EQ(registry.mimeTypeForExtension("zzz"), std::nullopt);
  EXPECT_EQ(registry.typeIdentifierForExtension("MOV"), "com.apple.quicktime-movie");
  // An extension without an identifier of its own falls back on its MIME type: image/x-foo gives
  // the general public.image, and application/pdf ends at public.data.
  EXPECT_EQ(registry.typeIdentifierForExtension("foo"), "public.image");
  EXPECT_EQ(registry.typeIdentifierForExtension("pdf"), "public.data");
  EXPECT_TRUE(FileTypeRegistry::typeIdentifierIsImage("public.heic"));
  EXPECT_FALSE(FileTypeRegistry::typeIdentifierIsImage("public.mpeg-4"));
  EXPECT_TRUE(FileTypeRegistry::typeIdentifierIsMovie("public.mpeg-4"));
  // The system table is the one records are typed by.
  EXPECT_EQ(FileTypeRegistry::system().mimeTypeForExtension("mp4"), "video/mp4");
  EXPECT_EQ(FileTypeRegistry::system().mimeTypeForExtension("mov"), "video/quicktime");
}

// An ISO 8601 input, the zone to show it in and the exact text expected, milliseconds and numeric
// offset included.
struct TimestampCase {
  const char* iso;
  const char* zone;
  const char* expected;
};

class TimestampTest : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampTest, checksTheTimestampPatternInTheDevicesTimeZone) {
  auto time = dates::parseIso8601(GetParam().iso);
  // Stops here on a failed parse, since the next line dereferences the result.
  ASSERT_TRUE(time) << GetParam().iso;
  EXPECT_EQ(dates::formatTimestamp(*time, GetParam().zone), GetParam().expected);
}

// The third case crosses a year: 01:30 at +02:00 is 23:30 UTC on 31 December, which New York shows
// as 18:30 with -0500. The Paris case keeps its 250 milliseconds, and an unknown zone name falls
// back to UTC instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampTest,
    ::testing::Values(TimestampCase{"2024-05-01T10:00:00Z", "UTC", "2024-05-01T10:00:00.000+0000"},
                      TimestampCase{"2024-05-01T10:00:00.250Z", "Europe/Paris", "2024-05-01T12:00:00.250+0200"},
                      TimestampCase{"2024-01-01T01:30:00+02:00", "America/New_York", "2023-12-31T18:30:00.000-0500"},
                      TimestampCase{"2024-05-01T10:00:00Z", "Nowhere/Unknown", "2024-05-01T10:00:00.000+0000"}));

TEST(DateFormatterTest, checksThatTextsThatAreNotDatesAreRefused) {
  EXPECT_FALSE(dates::parseIso8601("yesterday"));
  // Correct in form but with a thirteenth month, so matching the pattern alone is not enough.
  EXPECT_FALSE(dates::parseIso8601("2024-13-01T10:00:00Z"));
  EXPECT_FALSE(dates::parseIso8601(""));
}

TEST(FileUrlTest, checksThatPathsArePercentEncodedAsFileUrls) {
  // The ü becomes its two UTF-8 bytes, C3 and BC. The # has to be encoded because a bare one would
  // start the URL's fragment and cut off the file name, while the slashes stay as separators.
  EXPECT_EQ(fileUrlString("/tmp/A B/ü#1.jpg"), "file:///tmp/A%20B/%C3%BC%231.jpg");
  // Dot segments are resolved before the URL is built: x is entered and left again, leaving
  // /tmp/y.mov.
  EXPECT_EQ(fileUrlString("/tmp/./x/../y.mov"), "file:///tmp/y.mov");
}

}  // namespace
}  // namespace zol::media
