// Positions given as "@" creation attributes are converted in the units
// chosen so far, as they would be by the same messages after creation.
#include "tbtest.h"

#include <string>

using tbtest::atoms;

namespace {

class CreationAttributes : public tbtest::HostTest {};

// The value the object reports on its attribute outlet for "get<name>".
std::string get_attr(t_object *x, const char *name)
{
    hostsim::clear_outlets();
    hostsim::send_box(x, 0, atoms(std::string("get") + name));
    for (const auto &t : tbtest::outlet_texts(x))
        if (t.find(std::string(" ") + name + " ") != std::string::npos)
            return t.substr(t.find(name) + std::string(name).size() + 1);
    return "";
}

}  // namespace

TEST_F(CreationAttributes, RangeAndPositionAttributesUseTheUnitsGivenBefore)
{
    hostsim::buffer_create("snd", 1000, 1);
    struct Case {
        const char *box;
        const char *attr;
        const char *value;
    } cases[] = {
        {"tblooper~ 1 snd @units 0 @min 10 @max 600", "min", "10"},
        {"tblooper~ 1 snd @units 0 @min 10 @max 600", "max", "600"},
        {"tblooper~ 1 snd @units 0 @max 600 @pos 250", "pos", "250"},
        {"tblooper~ 1 snd @units 0 @xzone 40", "xzone", "40"},
        {"tbcapture~ 1 snd @units 0 @min 20", "min", "20"},
        {"tbcapture~ 1 snd @units 0 @pos 250", "pos", "250"},
        // 10 ms before the switch to frames: 441 frames, reported as such
        {"tbcapture~ 1 snd @pos 10 @units 0", "pos", "441"},
        {"tblooper~ 1 snd @pos 10 @units 0", "pos", "441"},
        // default units are milliseconds: 10 ms at 44.1 kHz is 441 frames
        {"tblooper~ 1 snd @units 2 @min 10 @units 0", "min", "441"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " -> " + c.attr);
        auto words = atoms(c.box);
        const std::string cls = words[0].a_w.w_sym->s_name;
        words.erase(words.begin());
        t_object *x = hostsim::new_object(cls, words);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(get_attr(x, c.attr), c.value);
        hostsim::free_object(x);
    }
}
