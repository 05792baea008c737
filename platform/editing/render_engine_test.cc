/*
 * Drives the render engine through its COM interfaces, from bitmaps in a temporary folder to an
 * AVI file or a recording screen. Prepare writes the images, builds a timeline over them and
 * connects an engine; RenderToFile or Preview then connects the group's pin, and RunToEnd runs the
 * graph and waits. The fixture's timeline_, engine_ and screen_ carry the state between these
 * steps, so their order matters. Tests that expect connecting to fail, or calls out of order,
 * create the engine themselves, because ConnectEngine asserts success.
 */
#include "platform/editing/render_engine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "common/media_type.h"
#include "host/com_library.h"
#include "host/interface_holder.h"
#include "host/posix/reading_lease.h"
#include "media/identifiers.h"
#include "platform/dib/dib_format.h"
#include "platform/editing/capture_graph_builder.h"
#include "platform/editing/timeline.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "testing/bitmap_bytes.h"
#include "testing/error_reason.h"
#include "testing/recording_renderer.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// Registers the classes under test for CoCreateInstance and keeps what a test shares between its
// steps. The helpers that use ASSERT return void, as GoogleTest requires; those that return a
// value use EXPECT or call the others. A failed ASSERT leaves only the helper it is in, not the
// test.
class RenderEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    host::RegisterClass(CLSID_AMTimeline, host::FactoryOf<Timeline>());
    host::RegisterClass(CLSID_CaptureGraphBuilder2, host::FactoryOf<CaptureGraphBuilder>());
    // The screen: a recording renderer, or no display while screen_ is unset.
    host::RegisterClass(CLSID_RenderEngine,
                        host::FactoryOf<RenderEngine>(ScreenOpener([this](std::shared_ptr<Renderer>* renderer) {
                          // Reads the member when a renderer is asked for, not when the class is
                          // registered, so a test can still take the display away after
                          // connecting.
                          if (!screen_) return VFW_E_CANNOT_RENDER;
                          *renderer = screen_;
                          return S_OK;
                        })));
  }
  void TearDown() override { CoUninitialize(); }

  // img000.bmp and on: bottom-up 24-bit pictures whose bytes tell them apart.
  std::vector<std::vector<uint8_t>> MakeImages(const DibFormat& format, int count) {
    std::vector<std::vector<uint8_t>> pixels;
    for (int k = 0; k < count; ++k) {
      std::vector<uint8_t>& frame = pixels.emplace_back(format.ImageSize());
      // Byte i of image k is (3i + 17k) mod 256: byte 5 of image 2 is 15 + 34 = 49. As 17 is odd,
      // up to 256 images all differ at any given byte, so a swapped or repeated frame can't pass
      // for the right one.
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 3 + k * 17);
      char name[32];
      std::snprintf(name, sizeof(name), "img%03d.bmp", k);
      scratch_.MakeFile(name,
                        fake::FileContent(fake::BitmapBytes(format.width, format.height, format.bitCount, frame)));
    }
    return pixels;
  }

  // The timeline that the assembly builds: one group, track and source.
  void BuildTimeline(const DibFormat& format, int count, double fps) {
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, timeline_.put_void()),
              S_OK);
    InterfaceHolder<IAMTimelineObj> groupObj, trackObj, sourceObj;
    InterfaceHolder<IAMTimelineGroup> group;
    InterfaceHolder<IAMTimelineComp> comp;
    InterfaceHolder<IAMTimelineTrack> track;
    InterfaceHolder<IAMTimelineSrc> source;
    ASSERT_EQ(timeline_->CreateEmptyNode(groupObj.put(), TIMELINE_MAJOR_TYPE_GROUP), S_OK);
    ASSERT_EQ(groupObj.QueryTo(&group), S_OK);
    MediaTypeHolder mt;
    ASSERT_EQ(MediaTypeFromDib(format, mt.get()), S_OK);
    ASSERT_EQ(group->SetMediaType(mt.get()), S_OK);
    ASSERT_EQ(group->SetOutputFPS(fps), S_OK);
    ASSERT_EQ(timeline_->AddGroup(groupObj.get()), S_OK);
    ASSERT_EQ(timeline_->CreateEmptyNode(trackObj.put(), TIMELINE_MAJOR_TYPE_TRACK), S_OK);
    // The group node is used through three interfaces: as an object to add it to the timeline, as
    // a group for format and rate, and as a composition to insert the track.
    ASSERT_EQ(groupObj.QueryTo(&comp), S_OK);
    ASSERT_EQ(comp->VTrackInsBefore(trackObj.get(), 0), S_OK);
    ASSERT_EQ(trackObj.QueryTo(&track), S_OK);
    ASSERT_EQ(timeline_->CreateEmptyNode(sourceObj.put(), TIMELINE_MAJOR_TYPE_SOURCE), S_OK);
    ASSERT_EQ(sourceObj.QueryTo(&source), S_OK);
    // The cast truncates: 5 images at 15 stop at 3333333. Frame 4, at 2666666.67, is still inside,
    // and frame 5, at 3333333.33, is not, so the source asks for exactly 5 images.
    ASSERT_EQ(sourceObj->SetStartStop(0, static_cast<REFERENCE_TIME>(count * 10000000.0 / fps)), S_OK);
    // Copies each byte into one wide character, which keeps an ASCII path intact.
    const std::wstring name(folder_.begin(), folder_.end());
    const BstrHolder first(SysAllocString((name + L"/img000.bmp").c_str()));
    ASSERT_EQ(source->SetMediaName(first.get()), S_OK);
    ASSERT_EQ(source->SetDefaultFPS(fps), S_OK);
    ASSERT_EQ(track->SrcAdd(sourceObj.get()), S_OK);
  }

  // Images, the timeline over them and the engine connected to it.
  std::vector<std::vector<uint8_t>> Prepare(const DibFormat& format, int count, double fps) {
    auto images = MakeImages(format, count);
    BuildTimeline(format, count, fps);
    ConnectEngine();
    return images;
  }

  // The engine's graph, its pins rendered on the screen.
  void Preview(InterfaceHolder<IGraphBuilder>* graph) {
    // Needs a connected engine: before ConnectFrontEnd both calls return VFW_E_WRONG_STATE.
    ASSERT_EQ(engine_->RenderOutputPins(), S_OK);
    ASSERT_EQ(engine_->GetFilterGraph(graph->put()), S_OK);
  }

  void ConnectEngine() {
    ASSERT_EQ(
        CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine, engine_.put_void()),
        S_OK);
    ASSERT_EQ(engine_->SetTimelineObject(timeline_.get()), S_OK);
    ASSERT_EQ(engine_->ConnectFrontEnd(), S_OK);
  }

  // Renders the group into an AVI at `path` and returns how the wait ended.
  HRESULT RenderToFile(const std::string& path, LONG* code) {
    InterfaceHolder<ICaptureGraphBuilder2> builder;
    InterfaceHolder<IGraphBuilder> graph;
    InterfaceHolder<IBaseFilter> mux;
    InterfaceHolder<IPin> pin;
    EXPECT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC, IID_ICaptureGraphBuilder2,
                               builder.put_void()),
              S_OK);
    EXPECT_EQ(engine_->GetFilterGraph(graph.put()), S_OK);
    // The builder gets the engine's own graph, so the multiplexer it makes and the group's pin
    // belong to the graph that is run below.
    EXPECT_EQ(builder->SetFiltergraph(graph.get()), S_OK);
    const std::wstring name(path.begin(), path.end());
    HRESULT hr = builder->SetOutputFileName(&MEDIASUBTYPE_Avi, name.c_str(), mux.put(), nullptr);
    // A refused output ends here, before the pin is connected or the graph run; the caller's code
    // then keeps its initial value.
    if (FAILED(hr)) return hr;
    EXPECT_EQ(engine_->GetGroupOutputPin(0, pin.put()), S_OK);
    EXPECT_EQ(builder->RenderStream(nullptr, nullptr, pin.get(), nullptr, mux.get()), S_OK);
    // The second call is deliberate: a group's pin takes one sink, and a further attempt has to be
    // refused without disturbing the first connection, which the run below still uses.
    EXPECT_EQ(builder->RenderStream(nullptr, nullptr, pin.get(), nullptr, mux.get()), VFW_E_ALREADY_CONNECTED);
    return RunToEnd(graph.get(), code);
  }

  static HRESULT RunToEnd(IGraphBuilder* graph, LONG* code) {
    InterfaceHolder<IMediaControl> control;
    InterfaceHolder<IMediaEvent> event;
    EXPECT_EQ(QueryTo(graph, &control), S_OK);
    EXPECT_EQ(QueryTo(graph, &event), S_OK);
    EXPECT_EQ(control->Run(), S_OK);
    // Run only starts the graph, so the result of the rendering comes from this wait; -1 means no
    // time limit. The HRESULT tells failure from success, and the event code tells a complete run
    // from one the viewer ended.
    return event->WaitForCompletion(-1, code);
  }

  // The packets of an AVI's video stream.
  static std::vector<std::vector<uint8_t>> Packets(const std::string& path) {
    // Stays empty when the file can't be opened, so a comparison with the expected images fails
    // instead of reading through a null context.
    std::vector<std::vector<uint8_t>> packets;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return packets;
    InputFormatPtr input(opened);
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(opened, packet.get()) >= 0) {
      // Copies the bytes out first, because av_packet_unref gives up the packet's data before the
      // next read. No stream index is checked: packets of any stream would be collected.
      packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
    return packets;
  }

  // Has to be declared before folder_, which is initialised from it, and is destroyed after the
  // timeline and engine that refer to its files.
  kadro_test::TempFolder scratch_;
  const std::string folder_ = scratch_.path();
  InterfaceHolder<IAMTimeline> timeline_;
  InterfaceHolder<IRenderEngine> engine_;
  std::shared_ptr<kadro_test::RecordingRenderer> screen_ = std::make_shared<kadro_test::RecordingRenderer>();
};

TEST_F(RenderEngineTest, RendersTheSequenceIntoAnAvi) {
  const DibFormat format{6, 4, 24};
  const auto images = Prepare(format, 5, 15);
  LONG code = 0;
  const std::string avi = folder_ + "/out.avi";
  EXPECT_EQ(RenderToFile(avi, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // Compares byte for byte with the source pixels, so the frames must be stored uncompressed, in
  // order, and without one missing or repeated.
  EXPECT_EQ(Packets(avi), images);
  EXPECT_EQ(engine_->ScrapIt(), S_OK);
  EXPECT_EQ(timeline_->ClearAllGroups(), S_OK);
}

TEST_F(RenderEngineTest, AnImageThatCantBeReadEndsTheGraphAndRemovesTheAvi) {
  const DibFormat format{6, 4, 24};
  Prepare(format, 5, 15);
  // Cut down to two bytes after the engine has connected, so planning has already succeeded and
  // the failure has to come from the running graph. It reaches the caller through
  // WaitForCompletion, together with EC_ERRORABORT.
  scratch_.MakeFile("img003.bmp", "BM");
  LONG code = 0;
  const std::string avi = folder_ + "/out.avi";
  EXPECT_EQ(RenderToFile(avi, &code), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(code, EC_ERRORABORT);
  struct stat status;
  // The frames before the broken one don't justify a partial file: stat has to fail because the
  // AVI is gone.
  EXPECT_NE(stat(avi.c_str(), &status), 0);
}

TEST_F(RenderEngineTest, AFolderThatDoesntExistFailsWhenTheFileIsNamed) {
  const DibFormat format{6, 4, 24};
  Prepare(format, 1, 15);
  LONG code = 0;
  // The error comes from SetOutputFileName, so RenderToFile returns before it asks for the pin or
  // runs anything.
  EXPECT_EQ(RenderToFile(folder_ + "/no/out.avi", &code), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

// An output that is one of the images, by any name, would destroy it.
TEST_F(RenderEngineTest, AnOutputThatIsOneOfTheImagesIsRefusedBeforeItIsWritten) {
  const DibFormat format{6, 4, 24};
  Prepare(format, 4, 15);
  // A second name for the same file, in the same folder and with another extension. Comparing
  // paths would miss it, so the check has to go by the file itself.
  std::filesystem::create_hard_link(folder_ + "/img002.bmp", folder_ + "/linked.avi");
  const std::string before = kadro_test::ReadFileBytes(folder_ + "/img002.bmp");
  // The three names reach an image by its plain path, by a path with an extra "/./" and by the
  // hard link. The reason has to quote the path as the caller gave it, not a resolved one.
  for (const std::string name : {"/img002.bmp", "/./img003.bmp", "/linked.avi"}) {
    LONG code = 0;
    EXPECT_EQ(RenderToFile(folder_ + name, &code), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)) << name;
    EXPECT_EQ(kadro_test::TakeReason(), folder_ + name + ": the output is one of the images being read");
  }
  EXPECT_EQ(kadro_test::ReadFileBytes(folder_ + "/img002.bmp"), before);
  // The refused attempts leave no file behind, and none of the images was removed as a failed
  // output would be.
  EXPECT_EQ(scratch_.Names(),
            (std::vector<std::string>{"img000.bmp", "img001.bmp", "img002.bmp", "img003.bmp", "linked.avi"}));
  // Once the engine lets go of its graph, the images are files like others.
  EXPECT_EQ(engine_->ScrapIt(), S_OK);
  EXPECT_FALSE(host::IsHeldForReading(folder_ + "/img002.bmp"));
}

// Fewer images numbered on from the first than the source has frames: no
// output at all, rather than the last image repeated.
TEST_F(RenderEngineTest, ASequenceThatRunsOutBeforeTheSourceEndsIsRefused) {
  const DibFormat format{6, 4, 24};
  MakeImages(format, 3);
  // The source lasts 5 frames over 3 images. Its last frame is 4, at 2666666.67, which gives index
  // 4 and so 5 images wanted.
  BuildTimeline(format, 5, 15);
  ASSERT_EQ(CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine, engine_.put_void()),
            S_OK);
  ASSERT_EQ(engine_->SetTimelineObject(timeline_.get()), S_OK);
  EXPECT_EQ(engine_->ConnectFrontEnd(), HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES));
  EXPECT_EQ(kadro_test::TakeReason(), folder_ + "/img000.bmp: 3 images numbered on from this one, 5 wanted");
  InterfaceHolder<IGraphBuilder> graph;
  // A failed ConnectFrontEnd leaves the engine without a graph, the same state as before the call.
  EXPECT_EQ(engine_->GetFilterGraph(graph.put()), VFW_E_WRONG_STATE);
}

TEST_F(RenderEngineTest, RefusesCallsOutOfOrder) {
  ASSERT_EQ(CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine, engine_.put_void()),
            S_OK);
  InterfaceHolder<IGraphBuilder> graph;
  InterfaceHolder<IPin> pin;
  // Without a timeline there is nothing to connect, and without a connected graph the other three
  // calls have nothing to hand out or render.
  EXPECT_EQ(engine_->ConnectFrontEnd(), VFW_E_WRONG_STATE);
  EXPECT_EQ(engine_->GetFilterGraph(graph.put()), VFW_E_WRONG_STATE);
  EXPECT_EQ(engine_->GetGroupOutputPin(0, pin.put()), VFW_E_WRONG_STATE);
  EXPECT_EQ(engine_->RenderOutputPins(), VFW_E_WRONG_STATE);
  EXPECT_EQ(engine_->SetTimelineObject(nullptr), E_POINTER);
  const DibFormat format{6, 4, 24};
  MakeImages(format, 1);
  BuildTimeline(format, 1, 15);
  ASSERT_EQ(engine_->SetTimelineObject(timeline_.get()), S_OK);
  ASSERT_EQ(engine_->ConnectFrontEnd(), S_OK);
  // The timeline has one group, so 0 is the only valid index; the state is right by now, and the
  // error is about the argument.
  EXPECT_EQ(engine_->GetGroupOutputPin(1, pin.put()), E_INVALIDARG);
  EXPECT_EQ(engine_->GetGroupOutputPin(-1, pin.put()), E_INVALIDARG);
  EXPECT_EQ(engine_->GetGroupOutputPin(0, pin.put()), S_OK);
  // Works while the test still holds the pin, and takes the engine back to where GetFilterGraph is
  // refused.
  EXPECT_EQ(engine_->ScrapIt(), S_OK);
  EXPECT_EQ(engine_->GetFilterGraph(graph.put()), VFW_E_WRONG_STATE);
}

TEST_F(RenderEngineTest, PreviewPlaysToTheEnd) {
  const DibFormat format{6, 4, 32};
  Prepare(format, 3, 30);
  InterfaceHolder<IGraphBuilder> graph;
  Preview(&graph);
  LONG code = 0;
  EXPECT_EQ(RunToEnd(graph.get(), &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // Frame times reach the renderer truncated to whole 100 ns units: frame 1 at 30 is 333333.33 and
  // frame 2 is 666666.67. The end, 1000000, is the group's stop and not the last frame's time.
  EXPECT_EQ(screen_->times, (std::vector<REFERENCE_TIME>{0, 333333, 666666}));
  EXPECT_EQ(screen_->calls, (std::vector<std::string>{"Begin", "End 1000000"}));
}

TEST_F(RenderEngineTest, TheViewerEndsThePreviewWithoutFailure) {
  const DibFormat format{6, 4, 24};
  Prepare(format, 5, 30);
  // The recording renderer ends the preview after 2 of the 5 frames.
  screen_->stopAfter = 2;
  InterfaceHolder<IGraphBuilder> graph;
  Preview(&graph);
  LONG code = 0;
  // A viewer who stops watching is no failure: the wait still returns S_OK, and only the event
  // code differs from a complete run.
  EXPECT_EQ(RunToEnd(graph.get(), &code), S_OK);
  EXPECT_EQ(code, EC_USERABORT);
  EXPECT_EQ(screen_->times.size(), 2u);
}

TEST_F(RenderEngineTest, PreviewNeedsADisplay) {
  const DibFormat format{6, 4, 24};
  Prepare(format, 1, 30);
  // Connecting needs no display, so Prepare succeeds with or without one; the missing screen shows
  // only when RenderOutputPins asks for a renderer and passes the opener's error on.
  screen_.reset();
  EXPECT_EQ(engine_->RenderOutputPins(), VFW_E_CANNOT_RENDER);
}

}  // namespace
}  // namespace platform
