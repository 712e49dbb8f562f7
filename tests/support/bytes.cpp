// Bytes as readable transcripts.
#include "bytes.h"

#include <cstdio>

std::string hexText(const Bytes &bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(h);
    }
    return text;
}
