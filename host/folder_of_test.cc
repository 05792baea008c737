/*
 * Pins down the cut for bare names, mixed separators, a file in the root and a name ending in its
 * separator.
 */
#include "host/folder_of.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderOf, IsTheNameUpToItsLastSeparatorOfEitherKind) {
  EXPECT_EQ(FolderOf("img000.bmp"), "");
  EXPECT_EQ(FolderOf("shots/img000.bmp"), "shots/");
  EXPECT_EQ(FolderOf("c:\\work\\seq\\img*.bmp"), "c:\\work\\seq\\");
  EXPECT_EQ(FolderOf("a\\b/c.bmp"), "a\\b/");
  EXPECT_EQ(FolderOf("/f.bmp"), "/");
  EXPECT_EQ(FolderOf("out/"), "out/");
}

}  // namespace
