// Mode values by the words the help gives them, so that a test over a mode
// table says what each value must do in the user's terms: a value whose
// word and behaviour part (a table naming "linear" what plays 4-point)
// fails it.
#ifndef TONBANK_TESTS_SUPPORT_MODE_WORDS_H
#define TONBANK_TESTS_SUPPORT_MODE_WORDS_H

#include "describe/describe.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tbtest {

// For every value of the mode: its help word, which must be a key of
// expect (a value the test does not know fails it).  Calls f(value, the
// expectation for its word) for each.
template <class T, class F>
void for_each_value(const tbdesc::Mode &m, const std::map<std::string, T> &expect,
                    F f)
{
    for (int i = 0; i < m.count; ++i) {
        const tbdesc::ModeValue &v = m.values[i];
        SCOPED_TRACE(std::to_string(v.value) + " " + v.help);
        const auto it = expect.find(v.help);
        if (it == expect.end()) {
            ADD_FAILURE() << "no expectation for \"" << v.help << "\"";
            continue;
        }
        f(v.value, it->second);
    }
}

// The value the mode gives this help word (the first; -1 and a failure
// when none).
inline int value_named(const tbdesc::Mode &m, const std::string &word)
{
    for (int i = 0; i < m.count; ++i)
        if (word == m.values[i].help) return m.values[i].value;
    ADD_FAILURE() << "no value named \"" << word << "\"";
    return -1;
}

}  // namespace tbtest

#endif
