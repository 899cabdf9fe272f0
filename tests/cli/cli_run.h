#pragma once

#include "cli/commands.h"

#include <sstream>
#include <string>
#include <vector>

namespace tervik::testing {

// What one run of tervik-cli gave: its exit status and both streams.
struct Ran
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tervik-cli's whole command line in this process.
inline Ran runCli(std::vector<const char*> args)
{
    args.insert(args.begin(), "tervik-cli");
    std::ostringstream o;
    std::ostringstream e;
    Ran ran;
    ran.status = cli::run(static_cast<int>(args.size()), args.data(), o, e);
    ran.out = o.str();
    ran.err = e.str();
    return ran;
}

} // namespace tervik::testing
