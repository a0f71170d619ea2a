// The host entries on a record that has no object (not made yet, or
// already released): every entry returns without touching anything.
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef obrix_base_single B;

class HostEntries : public rt::RtTest {};

TEST_F(HostEntries, DoNothingForARecordWithoutObject)
{
    obrix_hdr rec;
    // With every byte zero the record holds no object; the null pointer in the list below covers
    // the case of no record at all.
    memset(&rec, 0, sizeof rec);
    obrix_hdr *const records[] = {&rec, nullptr};
    atom a;
    obrix_single::SetInt(a, 1);
    // Handed to the assist entry as its output buffer. The known text makes any write to it
    // visible at the end.
    char text[ASSIST_MAX_STRING_LEN] = "untouched";
    short count[1] = {0};

    // Each entry is wrapped to take just the record, so one table serves both records. The lambdas
    // capture a, text and count by reference, so these must stay alive until the loop is done.
    const std::vector<std::pair<const char *, std::function<void(obrix_hdr *)>>>
        entries = {
            {"bang", [](obrix_hdr *h) { B::cb_bang(h); }},
            {"int", [](obrix_hdr *h) { B::cb_int(h, 3); }},
            {"float", [](obrix_hdr *h) { B::cb_float(h, 0.5); }},
            {"anything",
             [&a](obrix_hdr *h) {
                 B::cb_anything(h, obrix_single::sym_list, 1, &a);
             }},
            {"proxy int 1", [](obrix_hdr *h) { B::cb_px_in1(h, 3); }},
            {"proxy float 9", [](obrix_hdr *h) { B::cb_px_ft9(h, 0.5); }},
            {"loadbang", [](obrix_hdr *h) { B::cb_loadbang(h); }},
            {"dblclick", [](obrix_hdr *h) { B::cb_click(h, nullptr, 0); }},
            {"assist",
             [&text](obrix_hdr *h) {
                 B::cb_assist(h, nullptr, ASSIST_INLET, 0, text);
             }},
            {"dsp64",
             [&count](obrix_hdr *h) {
                 obrix_dsp_single::cb_dsp64(h, nullptr, count, 44100, 64, 0);
             }},
            {"perform",
             [](obrix_hdr *h) {
                 // The signal arrays are null as well, so going on to the signal routine without
                 // an object would have no buffers to work on.
                 obrix_dsp_single::dspmeth64(h, nullptr, nullptr, 0, nullptr,
                                             0, 64, 0, nullptr);
             }},
        };
    for (obrix_hdr *h : records)
        for (const auto &e : entries) {
            SCOPED_TRACE(std::string(e.first) + (h ? "" : " (null record)"));
            e.second(h);
        }
    // Checked once after all the calls, because nothing in the loop clears the text, the console
    // or the outlets; a trace left by an earlier entry would still be there.
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(hostsim::console().empty());
    EXPECT_TRUE(hostsim::outlets().empty());
}

}  // namespace
