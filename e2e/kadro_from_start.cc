// Kadro as the end-to-end tests hold it up against: the same program, but
// its graphs reach the start of a range of frames by decoding every frame
// from the stream's start, never by seeking to a keyframe.
#include "frontend/kadro_main.h"
#include "host/com_library.h"
#include "host/text.h"
#include "media/identifiers.h"
#include "platform/detector/media_detector.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  host::UseUserLocale();
  platform::RegisterMediaServices();
  host::RegisterClass(CLSID_MediaDet, host::FactoryOf<platform::MediaDetector>(platform::FrameSeeking::kFromTheStart));
  return KadroMain(argc, argv);
}
