// The command-line options of generators and validators: the arguments kept at registration and
// the pure lookups and conversions behind opt<T>, which the public templates turn into values or
// into a Fail that names the option.
#ifndef VORPLEX_OPTIONS_HPP
#define VORPLEX_OPTIONS_HPP

#include <optional>
#include <string>
#include <vector>

namespace vorplex_options {

// Keeps argv[1] to argv[argc - 1] for opt<T>; called by the registrations that take argc/argv.
void keepArguments(int argc, char* argv[]);

enum class Found { Value, Missing, Repeated, NoValue };

struct Lookup {
    Found found = Found::Missing;
    std::string value;
};

// Whether the argument names an option: "-" or "--" and then a letter or an underscore. So "-5"
// and "-" are values, never options.
bool isOptionName(const std::string& argument);

// The value of "-name value" (or "--name value") among the arguments after the program's name.
Lookup findNamed(const std::vector<std::string>& arguments, const std::string& name);

// The index-th argument (1 first) that is neither an option name nor an option's value.
Lookup findPositional(const std::vector<std::string>& arguments, int index);

// Conversions that refuse anything but the whole text in its plain form.
std::optional<long long> parseInteger(const std::string& text, long long min, long long max);
std::optional<double> parseReal(const std::string& text);
std::optional<bool> parseBool(const std::string& text);

}  // namespace vorplex_options

#endif  // VORPLEX_OPTIONS_HPP
