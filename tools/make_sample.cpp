// Writes the sample image to the path given: tervik-sample OUTPUT.smc
#include "sample/sample_image.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tervik-sample OUTPUT.smc\n");
        return 2;
    }
    const std::vector<tervik::Byte> image = tervik::sample::buildSampleImage();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "tervik-sample: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
