/*
 * Parses JSON text into a JsonValue tree and answers lookups of an object's members, giving a
 * fallback when a member is missing or of another type. parseJson builds a Parser over the text
 * for a single call. parseValue dispatches on the first non-space character and recurses for
 * arrays and objects. Every reader advances one shared offset, and that offset is also where a
 * syntax error is reported.
 */
#include "Json.h"

#include <cstdlib>

namespace mmc {
namespace {

// Holds only a reference to the text, so it must not outlive the string given to it; parseJson
// uses it as a temporary within one call.
class Parser {
public:
    explicit Parser(const std::string &text) : m_text(text) {}

    bool parse(JsonValue &value, std::string &error)
    {
        // A value followed by anything but white space also fails: for "1 2" the value ends at
        // offset 1, skipSpace stops at 2, and 2 is reported.
        if (!parseValue(value) || (skipSpace(), m_pos != m_text.size())) {
            error = "JSON syntax error at offset " + std::to_string(m_pos);
            return false;
        }
        return true;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                         m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    // Skips leading white space before matching, so callers need not; on a mismatch the offset
    // stays just past the skipped space.
    bool take(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Matches at the current offset without skipping space or checking what follows, so "trueX"
    // takes "true" and leaves "X" to fail the caller's next expectation.
    bool word(const char *w)
    {
        const std::string s(w);
        if (m_text.compare(m_pos, s.size(), s) != 0)
            return false;
        m_pos += s.size();
        return true;
    }

    bool parseString(std::string &out)
    {
        if (!take('"'))
            return false;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            char c = m_text[m_pos++];
            if (c == '\\' && m_pos < m_text.size()) {
                const char e = m_text[m_pos++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'u': // only the ASCII range is needed here
                    if (m_pos + 4 > m_text.size())
                        return false;
                    // strtol reads the four characters as hexadecimal, and the result is narrowed
                    // to one char.
                    c = char(std::strtol(m_text.substr(m_pos, 4).c_str(), nullptr, 16));
                    m_pos += 4;
                    break;
                default: c = e;
                }
            }
            out += c;
        }
        return take('"');
    }

    bool parseValue(JsonValue &v)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '{') {
            ++m_pos;
            v.type = JsonValue::Type::Object;
            if (take('}'))
                return true;
            // Each member is parsed straight into members[name]; after a ',' another member is
            // required, so a trailing comma fails in parseString.
            do {
                std::string name;
                skipSpace();
                if (!parseString(name) || !take(':') || !parseValue(v.members[name]))
                    return false;
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++m_pos;
            v.type = JsonValue::Type::Array;
            if (take(']'))
                return true;
            do {
                v.items.emplace_back();
                if (!parseValue(v.items.back()))
                    return false;
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            v.type = JsonValue::Type::String;
            return parseString(v.text);
        }
        if (word("true") || word("false")) {
            v.type = JsonValue::Type::Bool;
            // Both words end in 'e' and only "true" has 'u' before it, which tells them apart once
            // word() has moved past the match.
            v.boolean = m_text[m_pos - 1] == 'e' && m_text[m_pos - 2] == 'u';
            return true;
        }
        // null leaves the type as it was, which is Null for a freshly made value.
        if (word("null"))
            return true;
        char *end = nullptr;
        // strtod reads from the current offset; if it consumed nothing the text is not a value,
        // otherwise the offset moves to where it stopped.
        v.number = std::strtod(m_text.c_str() + m_pos, &end);
        if (end == m_text.c_str() + m_pos)
            return false;
        v.type = JsonValue::Type::Number;
        m_pos = size_t(end - m_text.c_str());
        return true;
    }

    const std::string &m_text;
    size_t m_pos = 0;
};

} // namespace

// Returns nullptr when the name is absent; the typed getters below build on this.
const JsonValue *JsonValue::member(const std::string &name) const
{
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

std::string JsonValue::string(const std::string &name, const std::string &fallback) const
{
    const JsonValue *v = member(name);
    return v && v->type == Type::String ? v->text : fallback;
}

// Gives the fallback both when the member is absent and when it has another type: on {"capacity":
// "big"}, numberOr("capacity", 0) returns 0.
double JsonValue::numberOr(const std::string &name, double fallback) const
{
    const JsonValue *v = member(name);
    return v && v->type == Type::Number ? v->number : fallback;
}

bool JsonValue::boolOr(const std::string &name, bool fallback) const
{
    const JsonValue *v = member(name);
    return v && v->type == Type::Bool ? v->boolean : fallback;
}

bool parseJson(const std::string &text, JsonValue &value, std::string &error)
{
    return Parser(text).parse(value, error);
}

} // namespace mmc
