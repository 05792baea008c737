#pragma once

// Prints the usage screen, one flushed line at a time, and ends the process
// with exit status -1.
[[noreturn]] void PrintUsage();
