// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's command line: long options, each as "--name value" or "--name=value".
#include "options.h"

#include <cstdio>
#include <cstdlib>

// Turns the argument list into a filled SimOptions, leaving fields whose options are absent as the
// caller set them. The loop in options_parse splits each argument into a name and perhaps a value,
// handles flags itself and hands the rest to applyValueOption, which stores a path or a
// range-checked number. A non-empty *error is the common failure signal: it stops the loop and
// decides the result. Limits that relate several options are checked after the loop, so the
// options may come in any order.
static const char *const kUsage =
    "usage: zarnsim [options]\n"
    "A simulated Zarn keyer on a pseudo-terminal. Prints the terminal's path on its\n"
    "first line and runs until SIGTERM or SIGINT. Control lines on standard input\n"
    "(and on --control): paddle L|R|LR|-, pot WPM, button 1..4|-, status.\n"
    "  --link PATH       place a symbolic link to the terminal at PATH (removed at exit)\n"
    "  --revision N      answer the open command with revision N (0..255, default 23)\n"
    "  --wrong-echo      answer the echo test with a wrong byte (0x54 for 0x55)\n"
    "  --no-echo         do not answer the echo test\n"
    "  --no-revision     do not answer the open command\n"
    "  --log FILE        log every byte received and sent, one line each; - is standard error\n"
    "  --control PATH    also take control lines on a Unix-domain socket at PATH\n"
    "  --buffer N        size of the keyer's text buffer in bytes (default 128)\n"
    "  --xoff-high N     flow stop once more than N bytes are buffered (default 64)\n"
    "  --xoff-low N      flow stop clears once fewer than N are buffered (default 32)\n"
    "  --pot WPM         the speed pot's position at start (default 20)\n"
    "  --help            print this text\n";

// Parses a whole decimal number within lo..hi.
static bool parseNumber(const std::string &text, int lo, int hi, int *value)
{
    // Nine digits at most keep the value below 1000000000, which fits an int, so atoi cannot
    // overflow. Signs and spaces are refused too, and *value stays untouched on failure.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int v = std::atoi(text.c_str());
    if (v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

struct NumberOption {
    const char *name;
    // A pointer to member lets one table row name the field that its option writes.
    int SimOptions::*field;
    int lo, hi;
};

// Both bounds are inclusive. A row here is enough for options_parse to accept a number option; the
// usage text is separate.
static const NumberOption kNumberOptions[] = {
    {"--revision", &SimOptions::revision, 0, 255},
    {"--buffer", &SimOptions::bufferSize, 1, 4096},
    {"--xoff-high", &SimOptions::xoffHigh, 0, 4096},
    {"--xoff-low", &SimOptions::xoffLow, 0, 4096},
    {"--pot", &SimOptions::potWpm, 0, 255},
};

static bool isPathOption(const std::string &name) { return name == "--link" || name == "--log" || name == "--control"; }

static const NumberOption *findNumberOption(const std::string &name)
{
    for (const NumberOption &n : kNumberOptions)
        if (name == n.name)
            return &n;
    return nullptr;
}

// Applies an option that takes a value; the name is one of them.
static void applyValueOption(const std::string &name, const std::string &value, SimOptions *opts, std::string *error)
{
    if (isPathOption(name)) {
        if (value.empty())
            *error = name + " needs a path";
        else
            (name == "--link" ? opts->linkPath : name == "--log" ? opts->logPath : opts->controlPath) = value;
        return;
    }
    // Not null here: options_parse lets through only path names and names from the table.
    const NumberOption *n = findNumberOption(name);
    if (!parseNumber(value, n->lo, n->hi, &(opts->*n->field)))
        *error = name + " wants a number from " + std::to_string(n->lo) + " to " + std::to_string(n->hi);
}

// The thresholds only make sense inside the buffer, low below high.
static void checkThresholds(const SimOptions &opts, std::string *error)
{
    // The defaults take part as well: "--buffer 20" alone fails because xoffHigh is still 64, and
    // adding "--xoff-high 10" then fails on xoffLow 32. Equal thresholds are accepted.
    if (opts.xoffHigh >= opts.bufferSize)
        *error = "--xoff-high must be below --buffer";
    else if (opts.xoffLow > opts.xoffHigh)
        *error = "--xoff-low must not be above --xoff-high";
}

int options_parse(int argc, char **argv, SimOptions *opts, std::string *error)
{
    error->clear();
    for (int i = 1; i < argc && error->empty(); ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        // Only the first '=' splits, so "--log=a=b" gives the value "a=b".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The two echo flags write the same field, so the later one on the command line wins.
        if (arg == "--wrong-echo" || arg == "--no-echo" || arg == "--no-revision") {
            if (hasValue)
                *error = arg + " takes no value";
            else if (arg == "--no-revision")
                opts->silentOpen = true;
            else
                opts->echoTest = arg == "--no-echo" ? EchoTest::None : EchoTest::Wrong;
            continue;
        }
        // The name is checked before the value, so an unknown last argument is reported as
        // unknown, not as lacking a value.
        if (!isPathOption(arg) && !findNumberOption(arg)) {
            *error = "unknown option " + arg;
        } else if (!hasValue && i + 1 >= argc) {
            *error = arg + " needs a value";
        } else {
            // Advancing i keeps the value from being read as an option in the next round.
            if (!hasValue)
                value = argv[++i];
            applyValueOption(arg, value, opts, error);
        }
    }
    if (error->empty())
        checkThresholds(*opts, error);
    return error->empty() ? 1 : -1;
}
