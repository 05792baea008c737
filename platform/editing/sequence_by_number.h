// The sequence that an image source reads from its first image, by number.
// The first image's name is a prefix, its last run of digits before the
// extension (in the extension when the rest has none) and a suffix;
// the sequence is the files of the same folder with the same prefix and
// suffix around a digit run of any width whose number is at least the first
// one's, in increasing numeric order (gaps are skipped, img9 comes before
// img10). A name without digits is a sequence of one image.
#pragma once

#include <string>
#include <vector>

#include "host/com_base.h"

namespace platform {

// The paths of the sequence, the first image first; the host's error when
// the folder can't be read or the first image isn't there.
HRESULT SequenceByNumber(const std::string& firstImage, std::vector<std::string>* images);

// The rule alone, over the names of a folder's files: the sequence's names
// in order, `firstName` first; none when it is not among them.
std::vector<std::string> NumberedSequence(const std::string& firstName, const std::vector<std::string>& names);

}  // namespace platform
