// Plain driver for the decoder fuzz target, for builds without libFuzzer: replays the files given
// on the command line, or feeds pseudo-random images (fixed seed, so a failure repeats).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Random registers almost never hold a valid code; keep the code registers small most of the time
// so the later steps of the decode are reached too.
void favourValidCodes(std::vector<uint8_t>& bytes, std::mt19937& random)
{
    for (const int address : {25, 27, 39, 66, 67, 73, 68, 70}) {
        if (random() % 4 != 0) {
            bytes[size_t(address) * 2] = 0;
            bytes[size_t(address) * 2 + 1] = uint8_t(address == 68   ? random() % 5 * 100 % 256
                                                     : address == 70 ? 100 + random() % 6
                                                                     : random() % 36);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) != "--count") {
        for (int i = 1; i < argc; ++i) {
            std::ifstream file(argv[i], std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("replayed %d inputs\n", argc - 1);
        return 0;
    }
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5000;
    std::mt19937 random(20240501);
    std::vector<uint8_t> bytes(601);
    for (long n = 0; n < count; ++n) {
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        if (n % 2 == 0)
            favourValidCodes(bytes, random);
        // Also short inputs: the image is padded with zeros.
        const size_t size = n % 10 == 0 ? size_t(random() % bytes.size()) : bytes.size();
        LLVMFuzzerTestOneInput(bytes.data(), size);
    }
    std::printf("decoded %ld random images\n", count);
    return 0;
}
