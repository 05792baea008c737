/*
 * Checks the frame arithmetic on plans built by hand, and PlanGroup on models that name files in a
 * folder. The plans built by hand bypass PlanGroup, so they can hold fewer images than their
 * frames ask for, which PlanGroup refuses. Their images are called img0, img1 and so on, and Shown
 * reads the number back out of the name to compare indices.
 */
#include "platform/editing/group_plan.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace platform {
namespace {

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("img" + std::to_string(i));
  return names;
}

// A group of one source from 0 to `stop`.
GroupPlan OneSource(double groupFps, double sourceFps, REFERENCE_TIME stop, int images) {
  return GroupPlan{{8, 8, 24}, groupFps, stop, {{SourcePlan{0, stop, sourceFps, Names(images)}}}};
}

// The image index each frame of the group shows, -1 for none.
std::vector<int> Shown(const GroupPlan& plan) {
  std::vector<int> shown;
  // The group's end stops the loop, not a missing image, so gaps between sources stay in the list
  // as -1.
  for (int64_t k = 0; plan.HasFrame(k); ++k) {
    Fitting fitting;
    const std::string* image = plan.ImageAt(k, &fitting);
    shown.push_back(image == nullptr ? -1 : std::stoi(image->substr(3)));
  }
  return shown;
}

TEST(GroupPlanTest, FramesLieBeforeTheGroupsEnd) {
  // The source's stop as the assembly computes it: count x 10^7 / rate, truncated.
  struct Case {
    int count;
    double fps;
  } cases[] = {{100, 30.0}, {1, 30.0}, {1, 7.0}, {15, 15.0}, {10, 29.97}, {300, 25.0}, {3000, 29.97}, {7, 0.5}};
  for (const Case& c : cases) {
    // One image at 30 gives a stop of 333333, cut from 333333.33. Frame 1 is at 333333.33, which
    // is not below the stop, so the truncation adds no frame.
    const auto stop = static_cast<REFERENCE_TIME>(static_cast<double>(c.count) * 10000000.0 / c.fps);
    const GroupPlan plan = OneSource(c.fps, c.fps, stop, c.count);
    EXPECT_TRUE(plan.HasFrame(c.count - 1)) << c.count << " at " << c.fps;
    EXPECT_FALSE(plan.HasFrame(c.count)) << c.count << " at " << c.fps;
  }
}

TEST(GroupPlanTest, EachFrameShowsItsImageAtTheSameRate) {
  for (double fps : {30.0, 29.97, 23.976, 15.0, 7.0, 1.0 / 3.0, 59.94}) {
    // Many frames give rounding a chance to show: a product just under k would floor to k - 1
    // without the slack in IndexAt.
    const int count = 20000;
    const GroupPlan plan = OneSource(fps, fps, static_cast<REFERENCE_TIME>(count * 10000000.0 / fps), count);
    const std::vector<int> shown = Shown(plan);
    ASSERT_EQ(shown.size(), static_cast<size_t>(count)) << fps;
    for (int k = 0; k < count; ++k) ASSERT_EQ(shown[k], k) << "frame " << k << " at " << fps;
  }
}

TEST(GroupPlanTest, ImagesFollowTheSourcesOwnRate) {
  // At half the rate, frame 3 is at 0.1 s and 0.1 x 15 = 1.5 gives image 1. In the last case the
  // later track, at one image a second, stays on its image 0 for frames 1 and 2; frame 3 is at
  // that source's stop, which is exclusive, so image 3 of the first track shows again.
  struct Case {
    const char* what;
    GroupPlan plan;
    std::vector<int> shown;
  } cases[] = {
      {"source at half the rate", OneSource(30, 15, 4000000, 10), {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {"source at twice the rate", OneSource(15, 30, 4000000, 20), {0, 2, 4, 6, 8, 10}},
      {"last image holds", OneSource(10, 10, 6000000, 3), {0, 1, 2, 2, 2, 2}},
      {"source from 0.2 s to 0.5 s",
       GroupPlan{{8, 8, 24},
                 10,
                 7000000,
                 {{SourcePlan{2000000, 5000000, 10, Names(9)}}, {SourcePlan{6000000, 7000000, 10, Names(1)}}}},
       {-1, -1, 0, 1, 2, -1, 0}},
      {"a later track covers an earlier one",
       GroupPlan{{8, 8, 24},
                 10,
                 4000000,
                 {{SourcePlan{0, 4000000, 10, Names(9)}}, {SourcePlan{1000000, 3000000, 1, Names(9)}}}},
       {0, 0, 0, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.plan), c.shown) << c.what;
}

TEST(GroupPlanTest, RefusesAGroupWithoutMediaTypeOrASourceWithoutName) {
  // One model is completed step by step, so each call gets past the previous refusal and meets the
  // next.
  GroupPlan plan;
  GroupModel model;
  EXPECT_EQ(PlanGroup(model, &plan), VFW_E_TYPE_NOT_ACCEPTED);
  model.hasMediaType = true;
  model.format = {8, 8, 24};
  model.tracks.push_back(TrackModel{{SourceModel{0, 10, "", 30}}});
  EXPECT_EQ(PlanGroup(model, &plan), E_INVALIDARG);
  model.tracks[0].sources[0].mediaName = "/nonexistent-folder/img001.bmp";
  EXPECT_EQ(PlanGroup(model, &plan), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// From the first image on, the sequence gives one image for each frame
// that the source shows, or the plan fails: never the last image again.
TEST(GroupPlanTest, TakesAsManyImagesAsTheSourceShowsOrFails) {
  kadro_test::TempFolder folder;
  for (int i = 0; i < 6; ++i) folder.MakeFile("img" + std::to_string(i) + ".bmp");
  // At half the group's rate the last frame is 7, at 0.7 s, and 0.7 x 5 = 3.5 gives index 3, so 4
  // images. At twice the rate the last frame is 5, at 0.5 s, and 0.5 x 20 = 10 makes 11 images
  // wanted.
  const struct {
    const char* what;
    REFERENCE_TIME stop;
    double sourceFps;
    HRESULT hr;
    size_t images;
  } cases[] = {
      {"4 of 6", 4000000, 10, S_OK, 4},
      {"all 6", 6000000, 10, S_OK, 6},
      {"a stop that isn't on a frame", 5999999, 10, S_OK, 6},
      {"half the group's rate", 8000000, 5, S_OK, 4},
      {"7 of 6", 7000000, 10, HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES), 0},
      {"11 of 6 at twice the group's rate", 6000000, 20, HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES), 0},
  };
  for (const auto& c : cases) {
    GroupModel model;
    model.hasMediaType = true;
    model.format = {8, 8, 24};
    model.outputFps = 10;
    model.tracks.push_back(TrackModel{{SourceModel{0, c.stop, folder.Path("img0.bmp"), c.sourceFps}}});
    GroupPlan plan;
    EXPECT_EQ(PlanGroup(model, &plan), c.hr) << c.what;
    // A refused plan has no tracks to index, since PlanGroup assigns *plan only on success.
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(plan.tracks[0][0].images.size(), c.images) << c.what;
    }
  }
}

}  // namespace
}  // namespace platform
