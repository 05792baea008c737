/*
 * Exercises the timeline through its COM interfaces, from class registration and creation to the
 * values read back. The fixture creates a fresh timeline for each test, and MakeNodes adds one
 * unattached node of each kind when a test wants them. Tests set values through the interfaces and
 * check the HRESULTs; those that look at stored state go through Timeline::From and Groups(),
 * which gives plain models. Nodes must be linked into a group, and the group into the timeline,
 * before their values show up there.
 */
#include "platform/editing/timeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/media_type.h"
#include "host/bstr.h"
#include "host/com_library.h"
#include "host/interface_holder.h"
#include "media/identifiers.h"

namespace platform {
namespace {

class TimelineTest : public testing::Test {
 protected:
  // The class has to be registered before CoCreateInstance can find its factory.
  void SetUp() override {
    CoInitialize(nullptr);
    host::RegisterClass(CLSID_AMTimeline, host::FactoryOf<Timeline>());
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, timeline.put_void()),
              S_OK);
  }
  // The holders are members and would otherwise release their interfaces only when the fixture is
  // destroyed, after CoUninitialize. Resetting them here keeps every release ahead of it.
  void TearDown() override {
    source.reset();
    track.reset();
    comp.reset();
    group.reset();
    sourceObj.reset();
    trackObj.reset();
    groupObj.reset();
    timeline.reset();
    CoUninitialize();
  }

  // Creates a node and asks it for the interface of its kind. A failing ASSERT returns from this
  // helper only, not from the test that called it.
  template <class Interface>
  void Node(TIMELINE_MAJOR_TYPE kind, InterfaceHolder<IAMTimelineObj>* obj, InterfaceHolder<Interface>* kindInterface) {
    ASSERT_EQ(timeline->CreateEmptyNode(obj->put(), kind), S_OK);
    ASSERT_EQ(obj->QueryTo(kindInterface), S_OK);
  }

  // One node of each kind, with the interfaces of its kind.
  void MakeNodes() {
    Node(TIMELINE_MAJOR_TYPE_GROUP, &groupObj, &group);
    // A group node answers two kind interfaces, so comp and group refer to the same node.
    ASSERT_EQ(groupObj.QueryTo(&comp), S_OK);
    Node(TIMELINE_MAJOR_TYPE_TRACK, &trackObj, &track);
    Node(TIMELINE_MAJOR_TYPE_SOURCE, &sourceObj, &source);
  }

  InterfaceHolder<IAMTimeline> timeline;
  InterfaceHolder<IAMTimelineObj> groupObj, trackObj, sourceObj;
  InterfaceHolder<IAMTimelineGroup> group;
  InterfaceHolder<IAMTimelineComp> comp;
  InterfaceHolder<IAMTimelineTrack> track;
  InterfaceHolder<IAMTimelineSrc> source;
};

TEST_F(TimelineTest, NodesAnswerTheirKindsInterfaces) {
  struct Case {
    TIMELINE_MAJOR_TYPE kind;
    bool group, comp, track, src;
  } cases[] = {
      {TIMELINE_MAJOR_TYPE_GROUP, true, true, false, false},
      {TIMELINE_MAJOR_TYPE_TRACK, false, false, true, false},
      {TIMELINE_MAJOR_TYPE_SOURCE, false, false, false, true},
  };
  for (const Case& c : cases) {
    InterfaceHolder<IAMTimelineObj> obj;
    ASSERT_EQ(timeline->CreateEmptyNode(obj.put(), c.kind), S_OK);
    // The temporary holder takes whichever interface is returned and releases it at the end of the
    // call, so probing leaves no reference behind.
    const auto answers = [&](REFIID riid) {
      InterfaceHolder<IUnknown> answer;
      return obj->QueryInterface(riid, answer.put_void()) == S_OK;
    };
    EXPECT_TRUE(answers(IID_IAMTimelineObj));
    EXPECT_EQ(answers(IID_IAMTimelineGroup), c.group) << c.kind;
    EXPECT_EQ(answers(IID_IAMTimelineComp), c.comp) << c.kind;
    EXPECT_EQ(answers(IID_IAMTimelineTrack), c.track) << c.kind;
    EXPECT_EQ(answers(IID_IAMTimelineSrc), c.src) << c.kind;
  }
  InterfaceHolder<IAMTimelineObj> obj;
  // These kinds get no node: two are named by the enumeration but not supported here, and 0 stands
  // for a value outside the supported ones. The holder must still be empty after the refusal.
  for (TIMELINE_MAJOR_TYPE kind :
       {TIMELINE_MAJOR_TYPE_COMPOSITE, TIMELINE_MAJOR_TYPE_EFFECT, static_cast<TIMELINE_MAJOR_TYPE>(0)}) {
    EXPECT_EQ(timeline->CreateEmptyNode(obj.put(), kind), E_INVALIDARG) << kind;
    EXPECT_EQ(obj.get(), nullptr);
  }
  EXPECT_EQ(timeline->CreateEmptyNode(nullptr, TIMELINE_MAJOR_TYPE_GROUP), E_POINTER);
}

TEST_F(TimelineTest, RefusesValuesThatCannotWork) {
  MakeNodes();

  // Each rate fails one half of the check: 0 and -1 are finite but not positive, while NaN and
  // infinity are not finite.
  for (double rate : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(group->SetOutputFPS(rate), E_INVALIDARG) << rate;
    EXPECT_EQ(source->SetDefaultFPS(rate), E_INVALIDARG) << rate;
  }
  EXPECT_EQ(group->SetOutputFPS(29.97), S_OK);
  EXPECT_EQ(source->SetDefaultFPS(0.5), S_OK);

  EXPECT_EQ(sourceObj->SetStartStop(10, 9), E_INVALIDARG);
  EXPECT_EQ(sourceObj->SetStartStop(-1, 9), E_INVALIDARG);
  // An empty span is allowed, since only a stop before the start is refused.
  EXPECT_EQ(sourceObj->SetStartStop(0, 0), S_OK);
  EXPECT_EQ(sourceObj->SetStartStop(0, 33333333), S_OK);

  // Media types: only uncompressed RGB24 and RGB32 video of a sane size.
  const auto typeOf = [](DibFormat format, const GUID& subtype, const GUID& major, WORD bits) {
    // Starts from a valid type, so that a case differs from it only in the fields overwritten
    // below. The format block stays allocated when mt is returned, and the caller has to free it.
    AM_MEDIA_TYPE mt{};
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(MediaTypeFromDib(DibFormat{16, 8, 24}, &mt), S_OK);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    info->bmiHeader.biWidth = format.width;
    info->bmiHeader.biHeight = format.height;
    info->bmiHeader.biBitCount = bits;
    mt.subtype = subtype;
    mt.majortype = major;
    return mt;
  };
  // A negative height marks a top-down picture. The "too large" case would need 32768 * 32768 * 3
  // = 3221225472 bytes, more than a signed 32-bit size can hold.
  struct Case {
    const char* what;
    AM_MEDIA_TYPE mt;
    HRESULT expected;
  } cases[] = {
      {"RGB24", typeOf({16, 8, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, 24), S_OK},
      {"RGB32", typeOf({16, 8, 32}, MEDIASUBTYPE_RGB32, MEDIATYPE_Video, 32), S_OK},
      {"audio", typeOf({16, 8, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Audio, 24), E_INVALIDARG},
      {"depth and subtype differ", typeOf({16, 8, 24}, MEDIASUBTYPE_RGB32, MEDIATYPE_Video, 24), E_INVALIDARG},
      {"other subtype", typeOf({16, 8, 24}, MEDIASUBTYPE_Avi, MEDIATYPE_Video, 24), E_INVALIDARG},
      {"top-down", typeOf({16, -8, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, 24), E_INVALIDARG},
      {"no width", typeOf({0, 8, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, 24), E_INVALIDARG},
      {"too large", typeOf({32768, 32768, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, 24), E_INVALIDARG},
  };
  for (Case& c : cases) {
    EXPECT_EQ(group->SetMediaType(&c.mt), c.expected) << c.what;
    FreeMediaType(c.mt);
  }
  AM_MEDIA_TYPE noFormat = typeOf({16, 8, 24}, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, 24);
  const ULONG size = noFormat.cbFormat;
  // Claims fewer bytes than a VIDEOINFOHEADER takes while the block itself stays whole. The true
  // size is put back before the type is freed.
  noFormat.cbFormat = 8;
  EXPECT_EQ(group->SetMediaType(&noFormat), E_INVALIDARG);
  noFormat.cbFormat = size;
  FreeMediaType(noFormat);
  EXPECT_EQ(group->SetMediaType(nullptr), E_POINTER);

  // An empty BSTR is not a null pointer, so it passes the null check and is refused only once its
  // converted path turns out empty.
  const BstrHolder empty(SysAllocString(L""));
  EXPECT_EQ(source->SetMediaName(empty.get()), E_INVALIDARG);
  EXPECT_EQ(source->SetMediaName(nullptr), E_POINTER);

  // Nodes go where their kind belongs, once.
  EXPECT_EQ(comp->VTrackInsBefore(sourceObj.get(), 0), E_INVALIDARG);
  // The group has no tracks yet, so 0 and -1 are the only priorities it takes.
  EXPECT_EQ(comp->VTrackInsBefore(trackObj.get(), 1), E_INVALIDARG);
  EXPECT_EQ(comp->VTrackInsBefore(trackObj.get(), -2), E_INVALIDARG);
  EXPECT_EQ(comp->VTrackInsBefore(nullptr, 0), E_INVALIDARG);
  // Succeeds because the refused calls above did not mark the track as placed. The same call again
  // fails, as the track now has its place.
  EXPECT_EQ(comp->VTrackInsBefore(trackObj.get(), 0), S_OK);
  EXPECT_EQ(comp->VTrackInsBefore(trackObj.get(), 0), E_INVALIDARG);
  EXPECT_EQ(track->SrcAdd(groupObj.get()), E_INVALIDARG);
  EXPECT_EQ(track->SrcAdd(sourceObj.get()), S_OK);
  EXPECT_EQ(track->SrcAdd(sourceObj.get()), E_INVALIDARG);
  EXPECT_EQ(timeline->AddGroup(trackObj.get()), E_INVALIDARG);
  EXPECT_EQ(timeline->AddGroup(groupObj.get()), S_OK);
  EXPECT_EQ(timeline->AddGroup(groupObj.get()), E_INVALIDARG);
}

TEST_F(TimelineTest, CountsAndClearsGroups) {
  // Starts at -1 so that the 0 expected below must have been written by the call.
  LONG count = -1;
  EXPECT_EQ(timeline->GetGroupCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  for (int i = 0; i < 2; ++i) {
    // Released at the end of each turn, so the count of 2 comes from what the timeline itself
    // keeps. The name hides the fixture's group.
    InterfaceHolder<IAMTimelineObj> group;
    ASSERT_EQ(timeline->CreateEmptyNode(group.put(), TIMELINE_MAJOR_TYPE_GROUP), S_OK);
    ASSERT_EQ(timeline->AddGroup(group.get()), S_OK);
  }
  EXPECT_EQ(timeline->GetGroupCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(timeline->ClearAllGroups(), S_OK);
  EXPECT_EQ(timeline->GetGroupCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(timeline->GetGroupCount(nullptr), E_POINTER);
}

TEST_F(TimelineTest, GroupsCarryWhatWasSet) {
  MakeNodes();
  InterfaceHolder<IAMTimelineObj> lowObj;
  ASSERT_EQ(timeline->CreateEmptyNode(lowObj.put(), TIMELINE_MAJOR_TYPE_TRACK), S_OK);

  MediaTypeHolder mt;
  ASSERT_EQ(MediaTypeFromDib({320, 240, 32}, mt.get()), S_OK);
  EXPECT_EQ(group->SetMediaType(mt.get()), S_OK);
  EXPECT_EQ(group->SetOutputFPS(15), S_OK);
  // The group is added while still empty, yet the tracks and source attached afterwards appear in
  // Groups(): the timeline refers to the node and does not copy it on adding.
  EXPECT_EQ(timeline->AddGroup(groupObj.get()), S_OK);
  EXPECT_EQ(comp->VTrackInsBefore(trackObj.get(), 0), S_OK);
  // Also inserted at 0, which moves the first track to index 1; the source is therefore expected
  // under tracks[1].
  EXPECT_EQ(comp->VTrackInsBefore(lowObj.get(), 0), S_OK);
  EXPECT_EQ(sourceObj->SetStartStop(0, 20000000), S_OK);
  const BstrHolder name(SysAllocString(L"frames\\img007.bmp"));
  EXPECT_EQ(source->SetMediaName(name.get()), S_OK);
  EXPECT_EQ(source->SetDefaultFPS(7.5), S_OK);
  EXPECT_EQ(track->SrcAdd(sourceObj.get()), S_OK);

  const std::vector<GroupModel> groups = Timeline::From(timeline.get())->Groups();
  ASSERT_EQ(groups.size(), 1u);
  const GroupModel& model = groups[0];
  EXPECT_TRUE(model.hasMediaType);
  EXPECT_EQ(model.format, (DibFormat{320, 240, 32}));
  EXPECT_EQ(model.outputFps, 15);
  ASSERT_EQ(model.tracks.size(), 2u);
  EXPECT_TRUE(model.tracks[0].sources.empty());  // inserted before the first track
  ASSERT_EQ(model.tracks[1].sources.size(), 1u);
  const SourceModel& s = model.tracks[1].sources[0];
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.stop, 20000000);
  // The backslash given in the name has become a forward slash in the stored path.
  EXPECT_EQ(s.mediaName, "frames/img007.bmp");
  EXPECT_EQ(s.defaultFps, 7.5);
  // Two seconds in 100 ns units, taken from the source in the second track; the empty track adds
  // nothing.
  EXPECT_EQ(model.End(), 20000000);
}

// The source's stretch mode reaches the plan as its fitting: stretched
// until set, fitted at its own aspect for RESIZEF_PRESERVEASPECTRATIO; the
// modes that would cut the picture are E_NOTIMPL and keep the mode before.
TEST_F(TimelineTest, StretchModeIsTheSourcesFitting) {
  const struct {
    int mode;
    HRESULT hr;
    Fitting fitting;  // after SetStretchMode(RESIZEF_PRESERVEASPECTRATIO) and this mode
  } cases[] = {
      {RESIZEF_STRETCH, S_OK, Fitting::kStretch},
      {RESIZEF_PRESERVEASPECTRATIO, S_OK, Fitting::kPreserveAspect},
      {RESIZEF_CROP, E_NOTIMPL, Fitting::kPreserveAspect},
      {RESIZEF_PRESERVEASPECTRATIO_NOLETTERBOX, E_NOTIMPL, Fitting::kPreserveAspect},
      {4, E_INVALIDARG, Fitting::kPreserveAspect},
      {-1, E_INVALIDARG, Fitting::kPreserveAspect},
  };
  // Builds the models anew on each call, so it sees the latest mode. at() throws if the group,
  // track or source is missing instead of reading past the end.
  const auto fittingNow = [this] {
    return Timeline::From(timeline.get())->Groups().at(0).tracks.at(0).sources.at(0).fitting;
  };
  MakeNodes();
  ASSERT_EQ(timeline->AddGroup(groupObj.get()), S_OK);
  ASSERT_EQ(comp->VTrackInsBefore(trackObj.get(), 0), S_OK);
  ASSERT_EQ(sourceObj->SetStartStop(0, 10000000), S_OK);
  ASSERT_EQ(track->SrcAdd(sourceObj.get()), S_OK);
  EXPECT_EQ(fittingNow(), Fitting::kStretch);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Sets a mode other than the default first. A refused mode that reset the fitting to kStretch
    // would then show, and the RESIZEF_STRETCH row proves a real change back.
    ASSERT_EQ(source->SetStretchMode(RESIZEF_PRESERVEASPECTRATIO), S_OK);
    EXPECT_EQ(source->SetStretchMode(c.mode), c.hr);
    EXPECT_EQ(fittingNow(), c.fitting);
  }
}

}  // namespace
}  // namespace platform
