# SPDX-License-Identifier: GPL-3.0-or-later
# The README as installed documentation (/usr/share/doc/vantrel-headless
# on Debian): the sections about building, testing and the source tree are
# left out, each with its body up to the next heading, and programs are
# named as installed (on the PATH) instead of in a build tree.
#   awk -f installed-readme.awk README.md
BEGIN {
    split("The two commands|Running part of the tests|Installing|Trying it without hardware|Benchmarks and fuzzing|Layout", titles, "|")
    for (i in titles)
        source_only["## " titles[i]] = 1
}
/^##+ / {
    heading = $0
    sub(/^#+/, "##", heading)
    skipping = (heading in source_only)
}
skipping { next }
{
    gsub(/build\/normal\/bin\//, "")
    print
}
