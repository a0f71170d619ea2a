/*
 * Classifies and parses number words, and turns numbers and atoms back into text. A word goes
 * through classify_number() first, which checks its whole spelling; parse_integer() and
 * parse_real() rely on that check. Printing uses the shortest text that reads back to the same
 * value, and format_atom() picks the form by atom type. The functions share no state.
 */
#include "numfmt.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tbrun {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// Walks over sign, digits, point, fraction and exponent, and accepts the word only if that uses
// all of it. "12" is an integer; "5.", ".5" and "1e3" are real; "1e", "12x" and "inf" are none.
NumberKind classify_number(const std::string &w)
{
    size_t i = 0, n = w.size();
    if (i < n && (w[i] == '+' || w[i] == '-')) ++i;
    size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_digit(w[i])) ++i, ++int_digits;
    bool point = false, exponent = false;
    if (i < n && w[i] == '.') {
        point = true;
        ++i;
        while (i < n && is_digit(w[i])) ++i, ++frac_digits;
    }
    // One digit on either side of the point is enough, but the empty word, "+" and "." have none.
    if (int_digits + frac_digits == 0) return NumberKind::none;
    if (i < n && (w[i] == 'e' || w[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (w[i] == '+' || w[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < n && is_digit(w[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return NumberKind::none;
    }
    if (i != n) return NumberKind::none;
    return point || exponent ? NumberKind::real : NumberKind::integer;
}

bool parse_integer(const std::string &w, int64_t &value)
{
    const char *b = w.data(), *e = w.data() + w.size();
    // from_chars() takes a leading '-' but not a '+'.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, value, 10);
    // The end test refuses words with something left over after the digits.
    return r.ec == std::errc() && r.ptr == e;
}

double parse_real(const std::string &w)
{
    const char *b = w.data(), *e = w.data() + w.size();
    bool negative = false;
    // The sign is removed here and put back at the end, so "-0.0" keeps its negative zero.
    if (b != e && (*b == '+' || *b == '-')) negative = *b++ == '-';
    double v = 0.0;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the nearest of inf and 0,
        // told apart by the exponent's sign (a mantissa alone never
        // overflows: it would need over 300 digits before the point).
        size_t epos = w.find_first_of("eE");
        // "1e-400" becomes 0 and "1e400" infinity.
        bool small = epos != std::string::npos && epos + 1 < w.size() &&
                     w[epos + 1] == '-';
        if (epos == std::string::npos) small = false;
        v = small ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -v : v;
}

float to_float(double value)
{
    const double flt_max = std::numeric_limits<float>::max();
    if (std::isfinite(value) && std::fabs(value) > flt_max) {
        // Round to nearest: from FLT_MAX plus half its last place on (a tie
        // goes to the even neighbour, the infinity) the result overflows.
        const double overflow = 0x1.ffffffp127;
        // Values between the largest float and the threshold go down to the largest float; 1e39
        // becomes infinity. NaN and infinities skip this block and convert directly.
        double r = std::fabs(value) >= overflow
                       ? std::numeric_limits<double>::infinity()
                       : flt_max;
        return static_cast<float>(std::copysign(r, value));
    }
    return static_cast<float>(value);
}

std::string format_float_atom(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, to_float(value));
    std::string s(buf, r.ptr);
    // The 'n' catches both "inf" and "nan". So 1 prints as "1.0", which tells it from the integer
    // atom "1", while "1e+20" stays as it is.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string format_double(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string format_sample(float value)
{
    char buf[64];
    // The argument must stay a float: 0.1f prints as "0.1", but widened to double it would print
    // as "0.10000000149011612".
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string format_atom(const t_atom &a)
{
    switch (a.a_type) {
    case A_LONG:
        return std::to_string(static_cast<long long>(a.a_w.w_long));
    case A_FLOAT:
        return format_float_atom(a.a_w.w_float);
    case A_SYM:
        // A symbol atom without a symbol or a name prints as empty text.
        return a.a_w.w_sym && a.a_w.w_sym->s_name ? a.a_w.w_sym->s_name : "";
    case A_OBJ:
        return "<object>";
    default:
        return "<?>";
    }
}

}  // namespace tbrun
