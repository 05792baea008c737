// The folder part of a file name as the user wrote it: "/" and "\" both
// separate folders.
#pragma once

#include <string>

// The name up to and including its last separator; empty for a bare name.
std::string FolderOf(const std::string& name);
