/*
 * Escapes text for JSON and XML one character at a time and writes finished text to disk. The
 * generators call the escapers while building a page; write_file() takes the whole result.
 */
#include "text.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace tbpkg {

std::string json_str(const std::string &s)
{
    std::string o = "\"";
    for (char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\t': o += "\\t"; break;
        default:
            if ((unsigned char)c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                o += b;
            } else {
                o += c;
            }
        }
    }
    return o + "\"";
}

std::string xml_text(const std::string &s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

bool write_file(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << text;
    // Closing flushes the buffer, so the check below also catches errors that show up only then,
    // such as a full disk.
    f.close();
    if (!f) {
        std::cerr << "tonbank-package: cannot write " << p.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace tbpkg
