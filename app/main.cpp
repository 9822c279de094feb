// The program's entry point; the start sequence lives in shell/program.
#include "shell/program.h"

int main(int argc, char *argv[]) {
    return ProgramMain(argc, argv);
}
