/*
 * Keeps the separator, so appending a bare name gives a path.
 */
#include "host/folder_of.h"

std::string FolderOf(const std::string& name) {
  const size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}
