// tervik-cli: the editor's tables from the command line, without a display.
#include "cli/commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    return tervik::cli::run(argc, argv, std::cout, std::cerr);
}
