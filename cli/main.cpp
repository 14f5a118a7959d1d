/*
 * Applies the heap policy, then runs the command-line program and returns its exit status.
 */
#include "base/heap_policy.h"
#include "cli/cli_run.h"

int main(int argc, char** argv) {
    base::KeepHeapTight();
    return cli::RunCli(argc, argv);
}
