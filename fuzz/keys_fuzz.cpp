// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the keys file's reader: every key read has a valid
// name, no name twice, and every reported line is a line of the text; a key
// written back as a line reads as the same key.
#include "link/linkkeys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    LinkKeys keys;
    std::vector<KeysProblem> problems;
    keys_parse(text, &keys, &problems);
    check(keys.inUse);
    std::set<std::string> names;
    for (const LinkKey &k : keys.keys) {
        check(keys_nameValid(k.name) && names.insert(k.name).second);
        LinkKeys again;
        std::vector<KeysProblem> none;
        keys_parse(keys_line(k), &again, &none);
        check(none.empty() && again.keys.size() == 1 && again.keys[0].name == k.name && again.keys[0].key == k.key);
    }
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const KeysProblem &p : problems)
        check(p.line >= 1 && p.line <= lines && !p.text.empty());
    return 0;
}
