/*
 * Checks the version constants, then equality and hashing of ColorResource and ImageResource. One
 * table of name and bundle pairs feeds both resource types, so they have to follow the same rules.
 * A last test uses ImageResource in a hash set, where equality and hash work together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_set>

#include "app/asset_resources.h"
#include "app/version.h"

namespace zol {
namespace {

TEST(VersionTest, ChecksTheVersionRecord) {
  const char* text = reinterpret_cast<const char*>(ZOLMobileVersionString);
  EXPECT_STREQ(text, "@(#)PROGRAM:ZOLMobile  PROJECT:ZOLMobile-1\n");
  // The two spaces before PROJECT and the closing newline count towards the 43; the terminating
  // zero does not.
  EXPECT_EQ(std::strlen(text), 43u);
  EXPECT_EQ(ZOLMobileVersionNumber, 1.0);
}

struct ResourceCase {
  // Becomes the suffix of the generated test's name, so it must be unique and limited to letters,
  // digits and underscores.
  const char* name;
  const char* leftName;
  const char* leftBundle;
  const char* rightName;
  const char* rightBundle;
  bool equal;
};

class ResourceEqualityTest : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceEqualityTest, ChecksEqualityAndHashAgreeForBothKinds) {
  const ResourceCase& c = GetParam();
  ColorResource leftColor{c.leftName, c.leftBundle};
  ColorResource rightColor{c.rightName, c.rightBundle};
  ImageResource leftImage{c.leftName, c.leftBundle};
  ImageResource rightImage{c.rightName, c.rightBundle};
  EXPECT_EQ(leftColor == rightColor, c.equal);
  EXPECT_EQ(leftImage == rightImage, c.equal);
  if (c.equal) {
    EXPECT_EQ(std::hash<ColorResource>{}(leftColor), std::hash<ColorResource>{}(rightColor));
    EXPECT_EQ(std::hash<ImageResource>{}(leftImage), std::hash<ImageResource>{}(rightImage));
  } else {
    // Not guaranteed in general, but these simple inputs must not collide.
    EXPECT_NE(std::hash<ColorResource>{}(leftColor), std::hash<ColorResource>{}(rightColor));
  }
}

// The swapped row compares {x, y} with {y, x}: a hash that merely XORs its two fields would give
// both the same value and fail the inequality check.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceEqualityTest,
    ::testing::Values(ResourceCase{"SameNameSameBundle", "AccentColor", "/app/A.app", "AccentColor", "/app/A.app", true},
                      ResourceCase{"OtherName", "AccentColor", "/app/A.app", "Background", "/app/A.app", false},
                      ResourceCase{"OtherBundle", "AccentColor", "/app/A.app", "AccentColor", "/app/B.app", false},
                      ResourceCase{"NameAndBundleSwapped", "x", "y", "y", "x", false},
                      ResourceCase{"CaseMatters", "Logo", "/app/A.app", "logo", "/app/A.app", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceTest, ChecksThatResourcesWorkAsHashSetKeys) {
  // The first two entries are equal and collapse into one; the third differs only in its bundle
  // and stays, which makes two.
  std::unordered_set<ImageResource> images{{"Logo", "/app/A.app"}, {"Logo", "/app/A.app"}, {"Logo", "/app/B.app"}};
  EXPECT_EQ(images.size(), 2u);
}

}  // namespace
}  // namespace zol
