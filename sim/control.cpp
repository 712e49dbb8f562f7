// SPDX-License-Identifier: GPL-3.0-or-later
// Control lines.
#include "control.h"

#include "outputs.h"

#include <sstream>
#include <vector>

static const SimPty *statusPty = nullptr; // the terminal whose line the status line describes
static std::string statusModel;           // the model's name, for the status line

void ctl_init(const SimPty *pty, const std::string &modelName)
{
    statusPty = pty;
    statusModel = modelName;
}

// Parses a set of single-character names ("LR", "13") into bits; "-" is the
// empty set. names[i] gives bit i. False for an unknown or repeated name.
static bool parseSet(const std::string &word, const std::string &names, int *bits)
{
    *bits = 0;
    if (word == "-")
        return true;
    if (word.empty())
        return false;
    for (char c : word) {
        size_t i = names.find(c);
        if (i == std::string::npos || (*bits & (1 << i)))
            return false;
        *bits |= 1 << i;
    }
    return true;
}

static std::string upperCase(std::string word)
{
    for (char &c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return word;
}

static bool parseWpm(const std::string &word, int *wpm)
{
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *wpm = std::stoi(word);
    return *wpm <= 255;
}

static std::string statusLine()
{
    const PtyLine line = pty_lineSettings(*statusPty);
    return "state " + model_describe() + " baud=" + std::to_string(line.baud) + " raw=" + (line.raw ? "1" : "0") +
           " model=" + statusModel + " " + outputs_describe();
}

bool ctl_execute(const std::string &line, SimTime now, SimOut *out, std::string *reply)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return true;
    int value = 0;
    if (words.size() == 1 && words[0] == "status") {
        model_advance(now, out);
        *reply = statusLine();
    } else if (words.size() != 2) {
        return false;
    } else if (words[0] == "paddle" && parseSet(upperCase(words[1]), "RL", &value)) {
        model_setPaddles(value, now, out); // R is bit 0, L bit 1, as the keyer reports them
    } else if (words[0] == "pot" && parseWpm(words[1], &value)) {
        model_setPot(value, now, out);
    } else if (words[0] == "button" && parseSet(words[1], "1234", &value)) {
        model_setButtons(value, now, out);
    } else {
        return false;
    }
    return true;
}
