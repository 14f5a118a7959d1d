#include "app/heap_policy.h"
#include "cli/cli_run.h"

int main(int argc, char** argv) {
    app::KeepHeapTight();
    return cli::RunCli(argc, argv);
}
