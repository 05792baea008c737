#pragma once

// The program: options, job choice, and the job's run. Returns the exit status.
int KadroMain(int argc, char** argv);
