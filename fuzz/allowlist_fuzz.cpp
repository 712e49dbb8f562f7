// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the allow list, as a string and as the file in a
// server's folder: both readings must agree, every entry must be a subnet of
// 0 to 32 bits that lets its own address in, and every reported line must be
// a line of the text, numbered as it stands.
#include "link/allowlist.h"
#include "support/tempdir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool sameEntries(const AllowList &a, const AllowList &b)
{
    if (a.inUse != b.inUse || a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].net != b.entries[i].net || a.entries[i].prefix != b.entries[i].prefix)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    AllowList parsed;
    std::vector<AllowProblem> problems;
    allow_parse(text, &parsed, &problems);
    check(parsed.inUse);
    for (const AllowEntry &e : parsed.entries) {
        check(e.prefix >= 0 && e.prefix <= 32);
        check(allow_permits(parsed, e.net));
    }
    const std::vector<std::string> lines = linesOf(text);
    for (const AllowProblem &p : problems)
        check(p.line >= 1 && static_cast<size_t>(p.line) <= lines.size() && !p.text.empty() &&
              lines[static_cast<size_t>(p.line) - 1].find(p.text) != std::string::npos);

    static TempDir dir;
    const std::string path = dir / "allow";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    AllowList loaded;
    std::vector<AllowProblem> loadProblems;
    std::string error;
    check(allow_load(path, &loaded, &loadProblems, &error));
    check(sameEntries(parsed, loaded) && loadProblems.size() == problems.size());
    return 0;
}
