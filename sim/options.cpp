// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's command line: long options, each as "--name value" or "--name=value".
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Turns the argument words into a SimOptions. Tables pair each option name with a pointer to the
// member it sets, and parseWords walks the words, looks each name up and stores through that
// pointer. A model is applied by sending its own word list through the same parser, so presets and
// typed options obey the same rules. An error text that is no longer empty stops the walk, and the
// flow thresholds are checked only after the last word, when their order no longer matters.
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
    "  --outputs FILE    log every change of the key, PTT and tune outputs; - is standard error\n"
    "  --signs FILE      log every paddle sign decoded, echoed or not; - is standard error\n"
    "  --control PATH    also take control lines on a Unix-domain socket at PATH\n"
    "  --buffer N        size of the keyer's text buffer in bytes (default 128)\n"
    "  --xoff-high N     flow stop once more than N bytes are buffered (default 64)\n"
    "  --xoff-low N      flow stop clears once fewer than N are buffered (default 32)\n"
    "  --pot WPM         the speed pot's position at start (default 20)\n"
    "  --wpm WPM         key at WPM whatever the settings and the pot say (1..60000)\n"
    "The keyer's model: A (the default) or B, or any mix of B's rules; a later\n"
    "option wins over an earlier one, so --model B --start-delay 0 is B without it.\n"
    "  --model A|B       A: none of the rules below; B: all of them, and flow marks 20/10\n"
    "  --timed-key       19 nn keys down for nn seconds (00: 1 ms), the buffer waiting\n"
    "  --ptt-tail MS     PTT also rises with the key and falls MS after it (0: not)\n"
    "  --clear-releases  0A also ends buffered PTT and key, tune, pause, software paddle\n"
    "  --open-keeps-outputs  00 02 and 00 03 change host mode only; keying goes on\n"
    "  --report-arg      00 0F takes one argument byte (given up after 5 s)\n"
    "  --immediate-cancel  1E acts when it arrives instead of in the buffer\n"
    "  --wait-on-request the wait bit only in the status answered to 15\n"
    "  --echo-after-gap  serial echo at the end of the letter gap\n"
    "  --no-paddle-reports  never send paddle-state bytes\n"
    "  --start-delay MS  each open of the line restarts the keyer, deaf for MS (0: not)\n"
    "  --help            print this text\n";

// The second model as the options it stands for.
static const std::vector<std::string> kModelB = {
    "--timed-key",       "--ptt-tail",       "230",           "--clear-releases",   "--open-keeps-outputs",
    "--report-arg",      "--immediate-cancel", "--wait-on-request", "--echo-after-gap", "--no-paddle-reports",
    "--start-delay",     "850",              "--xoff-high",   "20",                 "--xoff-low",
    "10",
};

// Parses a whole decimal number within lo..hi.
static bool parseNumber(const std::string &text, int lo, int hi, int *value)
{
    // Nine digits at most keeps the value below the int limit, so atoi cannot overflow. Signs and
    // spaces are refused too: "-5" fails, while "007" is 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int v = std::atoi(text.c_str());
    // On failure *value is left as it was, so a bad number does not disturb the option.
    if (v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

// The limits are inclusive and serve both the check and the error message. Fields of KeyerRules
// fit the pointer type as well, since SimOptions derives from it.
struct NumberOption {
    const char *name;
    int SimOptions::*field;
    int lo, hi;
};

static const NumberOption kNumberOptions[] = {
    {"--revision", &SimOptions::revision, 0, 255},
    {"--buffer", &SimOptions::bufferSize, 1, 4096},
    {"--xoff-high", &SimOptions::xoffHigh, 0, 4096},
    {"--xoff-low", &SimOptions::xoffLow, 0, 4096},
    {"--pot", &SimOptions::potWpm, 0, 255},
    {"--wpm", &SimOptions::fixedWpm, 1, 60000},
    {"--ptt-tail", &KeyerRules::pttTailMs, 0, 60000},
    {"--start-delay", &KeyerRules::startDelayMs, 0, 60000},
};

struct PathOption {
    const char *name;
    std::string SimOptions::*field;
};

static const PathOption kPathOptions[] = {
    {"--link", &SimOptions::linkPath},
    {"--log", &SimOptions::logPath},
    {"--outputs", &SimOptions::outputsPath},
    {"--signs", &SimOptions::signsPath},
    {"--control", &SimOptions::controlPath},
};

// Options without a value that turn one thing on.
struct FlagOption {
    const char *name;
    bool SimOptions::*field;
};

// A row is all a new flag needs, as long as it sets a bool to true. The echo options choose an
// enum value instead, so isEchoOption handles them.
static const FlagOption kFlagOptions[] = {
    {"--no-revision", &SimOptions::silentOpen},
    {"--timed-key", &KeyerRules::timedKey},
    {"--clear-releases", &KeyerRules::clearReleases},
    {"--open-keeps-outputs", &KeyerRules::openKeepsOutputs},
    {"--report-arg", &KeyerRules::reportArg},
    {"--immediate-cancel", &KeyerRules::immediateCancel},
    {"--wait-on-request", &KeyerRules::waitOnRequest},
    {"--echo-after-gap", &KeyerRules::echoAfterGap},
    {"--no-paddle-reports", &KeyerRules::noPaddleReports},
};

// The entry of table named name, nullptr when none.
template <class Option, size_t N> static const Option *findOption(const Option (&table)[N], const std::string &name)
{
    // The pointer returned leads into a static table and stays valid for the whole run.
    for (const Option &o : table)
        if (name == o.name)
            return &o;
    return nullptr;
}

static bool takesValue(const std::string &name)
{
    return name == "--model" || findOption(kPathOptions, name) || findOption(kNumberOptions, name);
}

// Declared ahead because the calls form a circle: parseWords, applyValueOption, applyModel,
// parseWords. It ends after one extra round, since kModelB contains no --model.
static bool parseWords(const std::vector<std::string> &words, SimOptions *opts, std::string *error);

// --model: the rules and flow marks of the first model, and for B its options on top.
static void applyModel(const std::string &name, SimOptions *opts, std::string *error)
{
    if (name != "A" && name != "B") {
        *error = "--model wants A or B";
        return;
    }
    const SimOptions fresh;
    // Assigning through the base class replaces the rules and leaves paths, speeds and buffer size
    // alone. An earlier rule option is lost: "--timed-key --model A" ends with timedKey off.
    static_cast<KeyerRules &>(*opts) = fresh;
    // The flow marks lie outside KeyerRules, so they are reset by hand. Without this, "--model B
    // --model A" would keep B's 20 and 10 instead of 64 and 32.
    opts->xoffHigh = fresh.xoffHigh;
    opts->xoffLow = fresh.xoffLow;
    if (name == "B")
        parseWords(kModelB, opts, error);
}

// Applies an option that takes a value; the name is one of them.
static void applyValueOption(const std::string &name, const std::string &value, SimOptions *opts, std::string *error)
{
    if (name == "--model") {
        applyModel(value, opts, error);
    } else if (const PathOption *p = findOption(kPathOptions, name)) {
        // Reached by "--log=" or an empty argument; an empty path already means that the option is
        // not in use.
        if (value.empty())
            *error = name + " needs a path";
        else
            opts->*p->field = value;
    } else {
        // Cannot be null here: parseWords calls this only for names takesValue accepts, and the
        // model and path options have been ruled out above.
        const NumberOption *n = findOption(kNumberOptions, name);
        if (!parseNumber(value, n->lo, n->hi, &(opts->*n->field)))
            *error = name + " wants a number from " + std::to_string(n->lo) + " to " + std::to_string(n->hi);
    }
}

static bool isEchoOption(const std::string &name) { return name == "--wrong-echo" || name == "--no-echo"; }

static bool isFlag(const std::string &name) { return isEchoOption(name) || findOption(kFlagOptions, name); }

// Applies an option without a value; the name is one of them.
static void applyFlag(const std::string &name, SimOptions *opts)
{
    // Both echo options write the same field, so the later one wins.
    if (isEchoOption(name))
        opts->echoTest = name == "--no-echo" ? EchoTest::None : EchoTest::Wrong;
    else
        opts->*findOption(kFlagOptions, name)->field = true;
}

// Applies words in order, up to the first error (then in *error) or --help;
// false when --help came.
static bool parseWords(const std::vector<std::string> &words, SimOptions *opts, std::string *error)
{
    // The error text is tested before each word, so the first message is kept and the words after
    // it have no effect.
    for (size_t i = 0; i < words.size() && error->empty(); ++i) {
        std::string arg = words[i];
        std::string value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        // Only the first '=' splits, so "--log=a=b" gives the name --log and the value "a=b".
        // hasValue tells "--log=" with an empty value from a plain "--log", which takes the next
        // word.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // Tested after the split, so "--help=x" counts as help too. A --help behind a faulty word
        // is not reached, and the error is reported instead.
        if (arg == "--help")
            return false;
        if (!takesValue(arg) && !isFlag(arg)) {
            *error = "unknown option " + arg;
        } else if (!takesValue(arg)) {
            if (hasValue)
                *error = arg + " takes no value";
            else
                applyFlag(arg, opts);
        } else if (!hasValue && i + 1 >= words.size()) {
            *error = arg + " needs a value";
        } else {
            // The next word is consumed whatever it looks like: "--log --help" names a log file
            // "--help" and prints no usage.
            applyValueOption(arg, hasValue ? value : words[++i], opts, error);
        }
    }
    // Also true after an error; callers have to look at *error.
    return true;
}

// The thresholds only make sense inside the buffer, low below high.
static void checkThresholds(const SimOptions &opts, std::string *error)
{
    // Flow stop needs more than xoffHigh bytes in the buffer, which could not happen if the mark
    // equalled the size. Lowering only the buffer can fail here: "--buffer 64" meets the default
    // mark of 64.
    if (opts.xoffHigh >= opts.bufferSize)
        *error = "--xoff-high must be below --buffer";
    else if (opts.xoffLow > opts.xoffHigh)
        *error = "--xoff-low must not be above --xoff-high";
}

int options_parse(int argc, char **argv, SimOptions *opts, std::string *error)
{
    // parseWords does nothing while the text is not empty, so a leftover message would make it
    // skip every option.
    error->clear();
    // The program name in argv[0] is left out, which requires argc to be at least 1.
    if (!parseWords(std::vector<std::string>(argv + 1, argv + argc), opts, error)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (error->empty())
        checkThresholds(*opts, error);
    return error->empty() ? 1 : -1;
}

const char *options_modelName(const KeyerRules &rules)
{
    // Built once, on the first call, from the same word list that --model B uses, so the name
    // follows the list when it changes.
    static const SimOptions modelB = [] {
        SimOptions b;
        std::string ignored;
        parseWords(kModelB, &b, &ignored);
        return b;
    }();
    // Only the rules are compared, not the flow marks: "--model B --xoff-high 30" is still "B",
    // while "--model B --start-delay 0" is "custom".
    if (rules == KeyerRules{})
        return "A";
    return rules == static_cast<const KeyerRules &>(modelB) ? "B" : "custom";
}
