#pragma once
// A small JSON reader for the emulated recorder's description file. The
// preload library runs inside programs such as xorriso, so it depends on
// nothing but the C++ standard library.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mmc {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    const JsonValue *member(const std::string &name) const;
    std::string string(const std::string &name, const std::string &fallback = {}) const;
    double numberOr(const std::string &name, double fallback) const;
    bool boolOr(const std::string &name, bool fallback) const;
};

// Parses `text`; on a syntax error returns false and says where in `error`.
bool parseJson(const std::string &text, JsonValue &value, std::string &error);

} // namespace mmc
