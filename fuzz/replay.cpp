// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target's entry point once on every file it is given, or on
// every file in each folder it is given, without libFuzzer: the build trees
// of the test suite use it to replay each target's seed corpus (and every
// input a campaign once found crashing) under their own compiler and
// sanitizers. Exit status 0 when every input ran; a crash ends the run as it
// would end the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

bool replayFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

// The files to replay: the arguments that are files, and the files in the
// folders among them, in name order so that a run repeats exactly.
std::vector<fs::path> inputs(int argc, char **argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (!fs::is_directory(argv[i])) {
            files.emplace_back(argv[i]);
            continue;
        }
        std::vector<fs::path> inFolder;
        for (const fs::directory_entry &e : fs::directory_iterator(argv[i]))
            if (e.is_regular_file())
                inFolder.push_back(e.path());
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<fs::path> files = inputs(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...: no input found\n", argv[0]);
        return 2;
    }
    for (const fs::path &file : files)
        if (!replayFile(file))
            return 1;
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
