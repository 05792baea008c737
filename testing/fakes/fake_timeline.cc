/*
 * Models the timeline as a tree of counted nodes. CreateEmptyNode makes unlinked nodes; the job
 * then links sources into tracks, tracks into groups and groups into the timeline, and each
 * successful link takes a reference. Times, rates and names are only logged, so tests check them
 * in the call log and not on the nodes.
 */
#include "testing/fakes/fake_timeline.h"

#include <string>
#include <vector>

#include "media/identifiers.h"
#include "testing/fakes/fake_media_type.h"
#include "testing/fakes/fake_object.h"
#include "testing/fakes/fake_platform.h"

namespace fake {
namespace {

// The nodes a node holds, released with it.
class Children {
 public:
  // As a member this goes before its holder's Fake base, so nodes that die with a holder are
  // logged first: "~Source" before "~Track".
  ~Children() { Clear(); }
  void Add(IAMTimelineObj* node) {
    // The link has its own reference, so the job may release the node once it is linked.
    node->AddRef();
    nodes_.push_back(node);
  }
  void Clear() {
    for (IAMTimelineObj* node : nodes_) node->Release();
    // Forgetting the pointers keeps a later Clear, or the destructor, from releasing them twice.
    nodes_.clear();
  }
  size_t Count() const { return nodes_.size(); }

 private:
  std::vector<IAMTimelineObj*> nodes_;
};

// What every node has: its times on the timeline.
template <class Derived, class... Interfaces>
class FakeNode : public FakeCom<Derived, IAMTimelineObj, Interfaces...> {
 public:
  HRESULT SetStartStop(REFERENCE_TIME Start, REFERENCE_TIME Stop) override {
    // Both times go in as raw REFERENCE_TIME units of 100 ns: the first second is logged as
    // "0,10000000". Neither their order nor their range is checked.
    return this->Call("SetStartStop", std::to_string(Start) + "," + std::to_string(Stop));
  }

 protected:
  FakeNode(Platform& platform, const char* name) : FakeCom<Derived, IAMTimelineObj, Interfaces...>(platform, name) {}
};

class FakeSource final : public FakeNode<FakeSource, IAMTimelineSrc> {
 public:
  explicit FakeSource(Platform& platform) : FakeNode(platform, "Source") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // IUnknown goes through IAMTimelineObj, since both interfaces derive from it and a direct cast
    // would be ambiguous. This answer is not logged; the query for IAMTimelineSrc is, and can be
    // scripted to fail.
    if (riid == IID_IUnknown || riid == IID_IAMTimelineObj) return Answer(static_cast<IAMTimelineObj*>(this), ppv);
    if (riid == IID_IAMTimelineSrc) return Queried("IAMTimelineSrc", static_cast<IAMTimelineSrc*>(this), ppv);
    return NoInterface(ppv);
  }
  HRESULT SetMediaName(BSTR newVal) override { return Call("SetMediaName", Narrow(newVal)); }
  // Number is exact, so 29.97 and 30000/1001 give different log entries.
  HRESULT SetDefaultFPS(double FPS) override { return Call("SetDefaultFPS", Number(FPS)); }
  HRESULT SetStretchMode(int nStretchMode) override { return Call("SetStretchMode", std::to_string(nStretchMode)); }
};

class FakeTrack final : public FakeNode<FakeTrack, IAMTimelineTrack> {
 public:
  explicit FakeTrack(Platform& platform) : FakeNode(platform, "Track") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IAMTimelineObj) return Answer(static_cast<IAMTimelineObj*>(this), ppv);
    if (riid == IID_IAMTimelineTrack) return Queried("IAMTimelineTrack", static_cast<IAMTimelineTrack*>(this), ppv);
    return NoInterface(ppv);
  }
  HRESULT SrcAdd(IAMTimelineObj* pSource) override {
    // A node of another kind is logged as "other" but not refused: the result comes from the
    // script alone.
    const HRESULT hr = Call("SrcAdd", dynamic_cast<FakeSource*>(pSource) != nullptr ? "source" : "other");
    if (SUCCEEDED(hr)) sources_.Add(pSource);
    return hr;
  }

 private:
  Children sources_;
};

// One object serves as group and as composition: the job sets type and rate through
// IAMTimelineGroup, then queries for IAMTimelineComp to insert tracks.
class FakeGroup final : public FakeNode<FakeGroup, IAMTimelineGroup, IAMTimelineComp> {
 public:
  explicit FakeGroup(Platform& platform) : FakeNode(platform, "Group") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IAMTimelineObj) return Answer(static_cast<IAMTimelineObj*>(this), ppv);
    if (riid == IID_IAMTimelineGroup) return Queried("IAMTimelineGroup", static_cast<IAMTimelineGroup*>(this), ppv);
    if (riid == IID_IAMTimelineComp) return Queried("IAMTimelineComp", static_cast<IAMTimelineComp*>(this), ppv);
    return NoInterface(ppv);
  }
  HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) override { return Call("SetMediaType", DescribeMediaType(pmt)); }
  HRESULT SetOutputFPS(double FPS) override { return Call("SetOutputFPS", Number(FPS)); }
  HRESULT VTrackInsBefore(IAMTimelineObj* pVirtualTrack, LONG Priority) override {
    const char* kind = dynamic_cast<FakeTrack*>(pVirtualTrack) != nullptr ? "track" : "other";
    // The priority is only logged, as in "track,-1"; tracks are held in the order of the calls,
    // whatever it says.
    const HRESULT hr = Call("VTrackInsBefore", std::string(kind) + "," + std::to_string(Priority));
    if (SUCCEEDED(hr)) tracks_.Add(pVirtualTrack);
    return hr;
  }

 private:
  Children tracks_;
};

class FakeTimeline final : public FakeCom<FakeTimeline, IAMTimeline> {
 public:
  explicit FakeTimeline(Platform& platform) : FakeCom(platform, "Timeline") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IAMTimeline) return Answer(static_cast<IAMTimeline*>(this), ppv);
    return NoInterface(ppv);
  }
  HRESULT CreateEmptyNode(IAMTimelineObj** ppObj, TIMELINE_MAJOR_TYPE Type) override {
    // The kind is part of the operation's name, not an argument, so a test can make
    // "CreateEmptyNode(track)" fail while groups and sources are still made.
    const std::string what = std::string("CreateEmptyNode(") + KindName(Type) + ")";
    const HRESULT hr = Call(what);
    // When told to give nothing, this returns success and leaves `*ppObj` as the caller set it.
    if (FAILED(hr) || GivesNothing(what)) return hr;
    switch (Type) {
      // The timeline keeps no reference to a node it makes; a group counts only after AddGroup.
      case TIMELINE_MAJOR_TYPE_GROUP: *ppObj = new FakeGroup(platform_); return S_OK;
      case TIMELINE_MAJOR_TYPE_TRACK: *ppObj = new FakeTrack(platform_); return S_OK;
      case TIMELINE_MAJOR_TYPE_SOURCE: *ppObj = new FakeSource(platform_); return S_OK;
      // An unknown kind is refused only after it was logged as "other".
      default: return E_INVALIDARG;
    }
  }
  HRESULT AddGroup(IAMTimelineObj* pGroup) override {
    const HRESULT hr = Call("AddGroup", dynamic_cast<FakeGroup*>(pGroup) != nullptr ? "group" : "other");
    if (SUCCEEDED(hr)) groups_.Add(pGroup);
    return hr;
  }
  HRESULT GetGroupCount(LONG* pCount) override {
    const HRESULT hr = Call("GetGroupCount");
    // On a scripted failure `*pCount` is left unwritten.
    if (SUCCEEDED(hr)) *pCount = static_cast<LONG>(groups_.Count());
    return hr;
  }
  HRESULT ClearAllGroups() override {
    const HRESULT hr = Call("ClearAllGroups");
    // Unlike the linking calls, this takes effect even when a failure is scripted: the groups are
    // released and the failure is still returned.
    groups_.Clear();
    return hr;
  }

 private:
  static const char* KindName(TIMELINE_MAJOR_TYPE type) {
    switch (type) {
      case TIMELINE_MAJOR_TYPE_GROUP: return "group";
      case TIMELINE_MAJOR_TYPE_TRACK: return "track";
      case TIMELINE_MAJOR_TYPE_SOURCE: return "source";
      default: return "other";
    }
  }

  Children groups_;
};

}  // namespace

IAMTimeline* NewTimeline(Platform& platform) { return new FakeTimeline(platform); }

}  // namespace fake
