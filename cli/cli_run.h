#pragma once

namespace cli {

// The whole program: parses the arguments, runs the batch, prints the log; returns the exit
// status (0 all written or skipped, 1 a file failed or the run was stopped, 2 usage).
int RunCli(int argc, char** argv);

}  // namespace cli
