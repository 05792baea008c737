// Whether a VP8 or VP9 packet gives a frame to show: libvpx's encoders
// make frames that are only references (VP8's alt-ref frames, VP9's hidden
// frames), which a container may carry in packets of their own, and which
// the decoder decodes without handing on. A VP9 superframe (a hidden frame
// and the frame shown after it, in one packet) shows its last frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// From the frame tag: false for an alt-ref frame or a packet too short.
bool Vp8Shows(const uint8_t* data, size_t size);
// From the uncompressed header (a frame shown again counts): false for a
// hidden frame alone or a packet that isn't VP9's.
bool Vp9Shows(const uint8_t* data, size_t size);

}  // namespace platform
