#pragma once

#include <string_view>

// Prints the usage screen, one flushed line at a time, then `reason` (why
// the command line fits no job), when there is one, as a line on standard
// error, and ends the process with exit status -1.
[[noreturn]] void PrintUsage(std::string_view reason = {});

// --help: the usage screen, then one line for each option it doesn't show.
void PrintHelp();

// --version: "kadro" and the build's version.
void PrintVersion();
