// A patcher as the host writes it (JSON): boxes, patch lines and
// subpatchers shown as tabs.  Build machine only; one thread.
#pragma once

#include <string>
#include <vector>

namespace tbpkg {

// A patcher as the host writes it.  Subpatchers (p NAME) are written into
// their box; a tab of a help patcher has "showontab" set.
// Lines a comment of this width needs for its text, wrapped at word
// boundaries (about 7 pixels a character); and the height of that many.
int comment_lines(const std::string &text, double width);
double comment_height(int lines);

class Patcher {
public:
    // Adds a box; returns its id.  A comment's height fits its text
    // wrapped at its width (comment_lines).
    std::string add(const std::string &maxclass, const std::string &text,
                    double x, double y, double w, int ins = 0,
                    std::vector<std::string> types = {});
    std::string comment(const std::string &text, double x, double y,
                        double w = 360);
    // A message box: two inlets, one untyped outlet.
    std::string message(const std::string &text, double x, double y);
    std::string object(const std::string &text, double x, double y,
                       int ins, std::vector<std::string> types);
    // The loudspeaker button that switches audio on and off.
    std::string ezdac(double x, double y);
    // A box drawn by a script of the host's (maxclass jsui): the script's
    // file and its arguments.
    std::string jsui(const std::string &file, const std::string &arg,
                     double x, double y, double w, double h);
    // Boxes added from now on are placed dy lower than their coordinates
    // say (below a header).
    void below(double dy) { yoff = dy; }
    // A subpatcher box "p NAME" holding `inner`, shown as a tab.
    std::string tab(const std::string &name, const Patcher &inner, double x,
                    double y);
    void connect(const std::string &a, int o, const std::string &b, int i);
    void size(double w, double h) { width = w, height = h; }

    // The whole patcher file.
    std::string json() const;

private:
    struct Box {
        std::string id, maxclass, text;
        int inlets = 0, outlets = 0;
        std::vector<std::string> types;
        double x = 0, y = 0, w = 0, h = 22;
        std::string sub;   // a subpatcher's "patcher" object, already written
        std::string file, arg;   // jsui: script and its one argument
    };

    struct Line {
        std::string from;
        int outlet;
        std::string to;
        int inlet;
    };

    // root: the file's top patcher, whose tabs are its subpatchers.
    std::string body(bool ontab, bool root, int depth) const;

    std::vector<Box> boxes;
    std::vector<Line> lines;
    double width = 700, height = 600;
    double yoff = 0;
};

}  // namespace tbpkg
