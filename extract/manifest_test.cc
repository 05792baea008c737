/*
 * Checks the manifest's text in both formats against one set of entries, the choice of format by
 * name, and the file that WriteManifest leaves. The expected texts are written out in full, so a
 * change to a separator, a line end or a rounding shows.
 */
#include "extract/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

// Each entry has its own edge: a time of 0, which is not a missing one; a comma and quotes in the
// name; a half that rounds up (12345675 units to 1.234568 s) and no stream time; a backslash, a
// line feed, no time and a negative stream time.
const std::vector<ManifestEntry> kEntries = {
    {"out/f00000.jpg", 0, 0, 1001, true, false},
    {"out/a,b \"c\".jpg", 2, 666667, 667668, false, true},
    {"x", 7, 12345675, std::nullopt, false, false},
    {"y\\z\n", 9, std::nullopt, -15, true, false},
};

// The line feed puts the last name in quotes, while its backslash stays single: CSV has no escape
// for it.
TEST(ManifestTest, WritesCsvAsRfc4180Says) {
  EXPECT_EQ(ManifestText(kEntries, false),
            "file,frame,time,stream_time,key,damaged\r\n"
            "out/f00000.jpg,0,0.000000,0.000100,1,0\r\n"
            "\"out/a,b \"\"c\"\".jpg\",2,0.066667,0.066767,0,1\r\n"
            "x,7,1.234568,,0,0\r\n"
            "\"y\\z\n\",9,,-0.000002,1,0\r\n");
  EXPECT_EQ(ManifestText({}, false), "file,frame,time,stream_time,key,damaged\r\n");
}

// Here the comma in a name needs nothing, but quotes, backslash and line feed are escaped, and a
// missing time is null, not an empty string.
TEST(ManifestTest, WritesJsonAsAnArrayOfObjects) {
  EXPECT_EQ(
      ManifestText(kEntries, true),
      "[\n"
      "  {\"file\": \"out/f00000.jpg\", \"frame\": 0, \"time\": 0.000000, \"stream_time\": 0.000100, \"key\": 1, "
      "\"damaged\": 0},\n"
      "  {\"file\": \"out/a,b \\\"c\\\".jpg\", \"frame\": 2, \"time\": 0.066667, \"stream_time\": 0.066767, "
      "\"key\": 0, \"damaged\": 1},\n"
      "  {\"file\": \"x\", \"frame\": 7, \"time\": 1.234568, \"stream_time\": null, \"key\": 0, \"damaged\": 0},\n"
      "  {\"file\": \"y\\\\z\\u000a\", \"frame\": 9, \"time\": null, \"stream_time\": -0.000002, \"key\": 1, "
      "\"damaged\": 0}\n"
      "]\n");
  EXPECT_EQ(ManifestText({}, true), "[]\n");
}

TEST(ManifestTest, ChoosesJsonByTheExtensionInAnyCase) {
  EXPECT_TRUE(IsJsonManifest("a.json"));
  EXPECT_TRUE(IsJsonManifest("dir/A.JSON"));
  EXPECT_FALSE(IsJsonManifest("a.csv"));
  // Four characters, shorter than ".json": turned down by the length check, before any character
  // is compared.
  EXPECT_FALSE(IsJsonManifest("json"));
  EXPECT_FALSE(IsJsonManifest("a.json.csv"));
}

// In frame order, whatever order the writers finished in; a folder that
// isn't there fails and leaves nothing.
TEST(ManifestTest, WritesTheEntriesInFrameOrder) {
  kadro_test::TempFolder folder;
  const std::string name = folder.Path("list.csv");
  // Frame 7 is given before frame 0, so the file shows the sorting.
  ASSERT_EQ(WriteManifest(name.c_str(), {kEntries[2], kEntries[0]}), S_OK);
  EXPECT_EQ(
      kadro_test::ReadFileBytes(name),
      "file,frame,time,stream_time,key,damaged\r\nout/f00000.jpg,0,0.000000,0.000100,1,0\r\nx,7,1.234568,,0,0\r\n");
  EXPECT_EQ(WriteManifest(folder.Path("none/list.json").c_str(), kEntries), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // Only the first manifest is there: the failed write left no file under another name either.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"list.csv"});
}

}  // namespace
