// SPDX-License-Identifier: GPL-3.0-or-later
// Morse signs and their timing.
#include "morse.h"


// Holds one table of characters and their signs and scans it from the top in both directions, then
// turns speeds into element lengths. Because encoding and decoding share the rows, a new sign
// needs just one row. A row repeating an earlier sign could be encoded but never decoded.
struct MorseSign {
    char ch;
    const char *sign;
};

// Letters first, so that decoding finds a letter before anything else.
static const MorseSign kSigns[] = {
    {'A', ".-"},      {'B', "-..."},    {'C', "-.-."},    {'D', "-.."},     {'E', "."},       {'F', "..-."},
    {'G', "--."},     {'H', "...."},    {'I', ".."},      {'J', ".---"},    {'K', "-.-"},     {'L', ".-.."},
    {'M', "--"},      {'N', "-."},      {'O', "---"},     {'P', ".--."},    {'Q', "--.-"},    {'R', ".-."},
    {'S', "..."},     {'T', "-"},       {'U', "..-"},     {'V', "...-"},    {'W', ".--"},     {'X', "-..-"},
    {'Y', "-.--"},    {'Z', "--.."},    {'0', "-----"},   {'1', ".----"},   {'2', "..---"},   {'3', "...--"},
    {'4', "....-"},   {'5', "....."},   {'6', "-...."},   {'7', "--..."},   {'8', "---.."},   {'9', "----."},
    {'.', ".-.-.-"},  {',', "--..--"},  {'?', "..--.."},  {'/', "-..-."},   {'=', "-...-"},   {'-', "-....-"},
    {'\'', ".----."}, {'"', ".-..-."},  {'(', "-.--."},   {')', "-.--.-"},  {':', "---..."},  {';', "-.-.-."},
    {'+', ".-.-."},   {'@', ".--.-."},  {'!', "-.-.--"},  {'&', ".-..."},   {'_', "..--.-"},  {'$', "...-..-"},
};

const char *morse_sign(uint8_t ch)
{
    // The table has capitals only, so 'a' (97) becomes 97 - 97 + 65 = 65, 'A'.
    if (ch >= 'a' && ch <= 'z')
        ch = static_cast<uint8_t>(ch - 'a' + 'A');
    for (const MorseSign &s : kSigns)
        if (static_cast<uint8_t>(s.ch) == ch)
            return s.sign;
    return nullptr;
}

int morse_elementDits(char element) { return element == '-' ? 3 : 1; }

char morse_decode(const std::string &sign)
{
    for (const MorseSign &s : kSigns)
        if (sign == s.sign)
            return s.ch;
    return 0;
}

// In microseconds, rounded down: 20 WPM gives 60000, or 60 ms. The lower bound keeps 0 from
// dividing.
SimTime morse_ditTime(int wpm) { return 1200000 / (wpm < 1 ? 1 : wpm); }
