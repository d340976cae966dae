// Typed command-line options for generators and validators: "-name value" pairs and positional
// arguments, read from the command line that registerGen or registerValidation(argc, argv) kept.
// A value is taken only whole and in its plain form, so "gen abc" can never become 0: a missing,
// repeated or malformed value ends the run with Fail and a message that names the option.
#include <vorplex>

#include <charconv>
#include <cmath>

#include "options.hpp"

namespace {

// The flag tells a registered command line without arguments from no registration at all, which an
// empty vector alone could not; registeredArguments fails only in the second case.
struct KeptArguments {
    bool kept = false;
    std::vector<std::string> arguments;
};

// Local to a function, so that no order of static initialisation between sources matters.
KeptArguments& keptArguments() {
    static KeptArguments kept;
    return kept;
}

const std::vector<std::string>& registeredArguments() {
    const KeptArguments& kept = keptArguments();
    if (!kept.kept) {
        reportFailure(
            "opt: no command line kept; call registerGen(argc, argv) or registerValidation(argc, argv) first");
    }
    return kept.arguments;
}

bool isLetterOrUnderscore(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The option's name without its dashes.
std::string optionName(const std::string& argument) {
    // Holds only for an argument that isOptionName accepted, which guarantees a character after
    // the first dash. Both "-n" and "--n" give "n", so the two spellings count as the same option.
    return argument.substr(argument[1] == '-' ? 2 : 1);
}

std::string namedLabel(const std::string& name) { return "Option -" + name; }

std::string positionalLabel(int index) { return "Argument " + std::to_string(index); }

// The text of the option, or the end of the run with a message that names it.
const std::string& requireValue(const vorplex_options::Lookup& lookup, const std::string& label) {
    // The failing cases need no break because reportFailure ends the run. The returned reference
    // points into lookup, so it may be used only while that object lives.
    switch (lookup.found) {
        case vorplex_options::Found::Value:
            return lookup.value;
        case vorplex_options::Found::Missing:
            reportFailure(label + " is missing");
        case vorplex_options::Found::Repeated:
            reportFailure(label + " is given more than once");
        case vorplex_options::Found::NoValue:
            reportFailure(label + " has no value");
    }
    reportFailure(label + " is missing");
}

vorplex_options::Lookup namedLookup(const std::string& name) {
    return vorplex_options::findNamed(registeredArguments(), name);
}

vorplex_options::Lookup positionalLookup(int index) {
    // Checked before the search, since findPositional counts from 1 and would report index 0 or a
    // negative one as merely missing.
    if (index < 1)
        reportFailure("opt(" + std::to_string(index) + "): arguments are numbered from 1");
    return vorplex_options::findPositional(registeredArguments(), index);
}

[[noreturn]] void refuseValue(const std::string& label, const char* expected,
                              const std::string& text) {
    reportFailure(label + ": expected " + expected + ", but \"" + text + "\" found");
}

// There is no general body, so each type read through namedValue or positionalValue needs its own
// specialisation.
template <typename T>
T convert(const std::string& text, const std::string& label);

template <>
int convert<int>(const std::string& text, const std::string& label) {
    // Parsed in 64 bits against the 32-bit limits, so 2147483648 is refused here instead of being
    // changed by the narrowing cast below.
    const std::optional<long long> value =
        vorplex_options::parseInteger(text, INT32_MIN, INT32_MAX);
    if (!value) refuseValue(label, "int32", text);
    return static_cast<int>(*value);
}

template <>
long long convert<long long>(const std::string& text, const std::string& label) {
    const std::optional<long long> value =
        vorplex_options::parseInteger(text, INT64_MIN, INT64_MAX);
    if (!value) refuseValue(label, "int64", text);
    return *value;
}

template <>
double convert<double>(const std::string& text, const std::string& label) {
    const std::optional<double> value = vorplex_options::parseReal(text);
    if (!value) refuseValue(label, "double", text);
    return *value;
}

// Text is taken as it is, even when empty, so this conversion never fails and needs no label.
template <>
std::string convert<std::string>(const std::string& text, const std::string&) {
    return text;
}

template <>
bool convert<bool>(const std::string& text, const std::string& label) {
    const std::optional<bool> value = vorplex_options::parseBool(text);
    if (!value) refuseValue(label, "bool", text);
    return *value;
}

template <typename T>
T namedValue(const std::string& name) {
    const std::string label = namedLabel(name);
    // Lookup and conversion stay in one expression because requireValue returns a reference into
    // the temporary Lookup, which lives until the whole expression ends.
    return convert<T>(requireValue(namedLookup(name), label), label);
}

template <typename T>
T positionalValue(int index) {
    const std::string label = positionalLabel(index);
    return convert<T>(requireValue(positionalLookup(index), label), label);
}

}  // namespace

void vorplex_options::keepArguments(int argc, char* argv[]) {
    KeptArguments& kept = keptArguments();
    kept.kept = true;
    // Registering again replaces the earlier arguments instead of adding to them.
    kept.arguments.clear();
    // argv[0] is skipped, so the first kept argument is argv[1].
    for (int i = 1; i < argc; ++i) kept.arguments.emplace_back(argv[i]);
}

bool vorplex_options::isOptionName(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    const std::size_t start = argument[1] == '-' ? 2 : 1;
    // Requiring a letter or underscore after the dashes leaves "-5", "-.5", "-" and "--" as
    // positional arguments, while "-inf" counts as an option.
    return start < argument.size() && isLetterOrUnderscore(argument[start]);
}

vorplex_options::Lookup vorplex_options::findNamed(const std::vector<std::string>& arguments,
                                                   const std::string& name) {
    Lookup lookup;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!isOptionName(arguments[i])) continue;
        // The argument after an option's name is its value whatever it looks like, "-5" or "-x".
        const bool hasValue = i + 1 < arguments.size();
        if (optionName(arguments[i]) == name) {
            // The whole list is searched so that a repeat is noticed: "-n 5 -n" gives Repeated,
            // even though its last "-n" has no value. In "-n -n 5" the second "-n" is the first
            // one's value, so nothing is repeated.
            if (lookup.found != Found::Missing) return Lookup{Found::Repeated, {}};
            lookup = hasValue ? Lookup{Found::Value, arguments[i + 1]} : Lookup{Found::NoValue, {}};
        }
        // Values of other options are stepped over too: in "-a -n 5" the "-n" belongs to "-a", and
        // a search for n finds nothing. findPositional must skip in the same way, or the two would
        // disagree on what is a value.
        ++i;
    }
    return lookup;
}

vorplex_options::Lookup vorplex_options::findPositional(const std::vector<std::string>& arguments,
                                                        int index) {
    int seen = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (isOptionName(arguments[i])) {
            ++i;  // the option's value
            continue;
        }
        // For "10 -n 5 20", index 2 gives "20", because "-n" and its "5" are passed over without
        // being counted.
        if (++seen == index) return Lookup{Found::Value, arguments[i]};
    }
    return Lookup{};
}

std::optional<long long> vorplex_options::parseInteger(const std::string& text, long long min,
                                                       long long max) {
    // Canonical decimal, as the number readers take it: no plus sign, no leading zeros, no -0.
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t digits = negative ? 1 : 0;
    // Refuses empty text and a lone minus, which also guarantees that text[digits] below is a real
    // character.
    if (text.size() == digits) return std::nullopt;
    // "0" passes, while "007", "-0" and "-05" are refused.
    if (text[digits] == '0' && (text.size() > digits + 1 || negative)) return std::nullopt;
    long long value = 0;
    const char* const end = text.data() + text.size();
    // The minus is left in the text for from_chars, so the least 64-bit value is read directly,
    // without negating a magnitude that would not fit.
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    // A number beyond 64 bits sets ec, and trailing text as in "12x" leaves ptr short of the end.
    // The limits are inclusive.
    if (read.ec != std::errc() || read.ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> vorplex_options::parseReal(const std::string& text) {
    // from_chars reads no blank, no plus sign, no hexadecimal and no locale's decimal comma.
    double value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    // from_chars accepts "inf" and "nan", so the finiteness test is what refuses them; "1e999"
    // already fails through ec, and "1.5x" through ptr.
    if (text.empty() || read.ec != std::errc() || read.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Only these four spellings count, in lower case; "True" or "yes" gives no value.
std::optional<bool> vorplex_options::parseBool(const std::string& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// True also for an option that is repeated or has no value, so opt on the same name can still end
// the run.
bool hasOpt(const std::string& name) {
    return vorplex_options::findNamed(registeredArguments(), name).found !=
           vorplex_options::Found::Missing;
}

template <>
int opt<int>(const std::string& name) {
    return namedValue<int>(name);
}
template <>
long long opt<long long>(const std::string& name) {
    return namedValue<long long>(name);
}
template <>
double opt<double>(const std::string& name) {
    return namedValue<double>(name);
}
template <>
std::string opt<std::string>(const std::string& name) {
    return namedValue<std::string>(name);
}
// A bare flag is not read as true: a final "-v" is refused for having no value, and in "-v -n 5"
// the text "-n" is taken as its value and refused as a bool.
template <>
bool opt<bool>(const std::string& name) {
    return namedValue<bool>(name);
}

// The index counts positional arguments alone, so adding a named option with its value anywhere
// between them does not shift it.
template <>
int opt<int>(int index) {
    return positionalValue<int>(index);
}
template <>
long long opt<long long>(int index) {
    return positionalValue<long long>(index);
}
template <>
double opt<double>(int index) {
    return positionalValue<double>(index);
}
template <>
std::string opt<std::string>(int index) {
    return positionalValue<std::string>(index);
}
template <>
bool opt<bool>(int index) {
    return positionalValue<bool>(index);
}
