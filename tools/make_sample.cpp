// Writes the sample image: tervik-sample [--force] OUTPUT.smc
#include "core/sample/sample_image.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Writes the whole image; the system's reason when it cannot.
std::string writeImage(const std::string& path, bool force, int mebibytes)
{
    // Without --force an existing file is never touched: O_EXCL refuses it.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
    const int descriptor = ::open(path.c_str(), flags, 0644);
    if (descriptor < 0) {
        // Only O_EXCL gives this error, so it means that the file exists and force is off.
        if (errno == EEXIST)
            return "it exists already (give --force to overwrite it)";
        return std::strerror(errno);
    }
    // Built only once the file is open, so a refused path costs no work.
    const std::vector<tervik::Byte> image = tervik::sample::buildSampleImage(mebibytes);
    std::size_t done = 0;
    while (done < image.size()) {
        // A write may take fewer bytes than offered, so each round goes on from done. An
        // interrupted call has written nothing and is simply repeated.
        const ssize_t put = ::write(descriptor, image.data() + done, image.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // Copied before close, which may change errno.
            const std::string reason = std::strerror(errno);
            ::close(descriptor);
            return reason;
        }
        done += static_cast<std::size_t>(put);
    }
    // Some file systems report a failed write only on closing, so success is not certain until
    // this returns 0.
    if (::close(descriptor) != 0)
        return std::strerror(errno);
    // An empty string means success; main tests for just that.
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Writes a sample image of our own making, for trying the editor out: the "
                 "512-byte copier header and 3 MiB of game image with readable names and "
                 "plausible values in every table. It holds no part of the game.",
                 "tervik-sample");
    std::string output;
    bool force = false;
    app.add_option("OUTPUT", output, "the image file to write")->required();
    app.add_flag("--force", force, "overwrite OUTPUT when it exists");
    int mebibytes = 3;
    // Without --size the preset 3 stands; a value other than the three listed is refused while
    // parsing, before any file is touched.
    app.add_option("--size", mebibytes,
                   "the game image's size in MiB: 3 as sold, 4 (HiROM) or 6 (ExHiROM) as hacks "
                   "expand it")
        ->check(CLI::IsMember({3, 4, 6}));
    // Returns from main by itself on --help or a bad argument, with the exit code CLI11 chooses.
    CLI11_PARSE(app, argc, argv);

    const std::string error = writeImage(output, force, mebibytes);
    if (!error.empty()) {
        std::fprintf(stderr, "tervik-sample: could not write %s: %s\n", output.c_str(),
                     error.c_str());
        return 1;
    }
    return 0;
}
