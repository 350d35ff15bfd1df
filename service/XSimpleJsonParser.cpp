/*
 * Reads a flat JSON object into a map from member name to value text. XSimpleJsonParser walks the
 * top-level members, while Reader holds a reference to the text and a position, and ReadValue
 * recurses through ReadArray and ReadObject, rebuilding nested values as text with spaces dropped.
 * Every read leaves the position past trailing spaces, so callers test Current() directly for ':',
 * ',', '}' or ']'.
 */
#include "XSimpleJsonParser.h"

#include <cctype>

namespace {

// Arrays and objects nested deeper than this are refused, so that no text can
// run the recursive reader out of stack.
constexpr int kMaxDepth = 128;

class Reader {
  public:
    // Only a reference is kept; the text must outlive the reader, as it does inside
    // XSimpleJsonParser.
    explicit Reader(const std::string& text) : mText(text) {}

    bool AtEnd() const { return mPos >= mText.size(); }
    // The '\0' at the end matches none of the characters callers test, so cut-off text fails
    // without reading past it.
    char Current() const { return AtEnd() ? '\0' : mText[mPos]; }
    void Advance() { ++mPos; }
    void SkipSpaces() {
        while (!AtEnd() && mText[mPos] == ' ') ++mPos;
    }

    // On failure the position is left where it was.
    bool ReadString(std::string& out) {
        const size_t start = mPos;
        if (!ReadStringAt(out)) {
            // Restored so the caller sees the character where a string was expected, as the
            // top-level loop does to find '}'.
            mPos = start;
            return false;
        }
        return true;
    }

  private:
    bool ReadStringAt(std::string& out) {
        SkipSpaces();
        if (Current() != '"') return false;
        Advance();
        out.clear();
        while (!AtEnd() && Current() != '"') {
            char c = Current();
            Advance();
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (AtEnd()) return false;
            c = Current();
            Advance();
            switch (c) {
                case '"':
                    out.push_back('"');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    // Dropped: the four characters after \u are skipped.
                    if (mText.size() - mPos < 4) return false;
                    mPos += 4;
                    break;
                default:
                    return false;
            }
        }
        // A string without its closing quotation mark fails.
        if (AtEnd()) return false;
        Advance();
        SkipSpaces();
        return true;
    }

  public:
    bool ReadValue(std::string& out, bool requote) {
        SkipSpaces();
        const char first = Current();
        if (first == '[' || first == '{') {
            // The top-level object is not counted: 128 nested arrays or objects inside it are
            // read, and a 129th fails.
            if (mDepth >= kMaxDepth) return false;
            ++mDepth;
            const bool read = first == '[' ? ReadArray(out) : ReadObject(out);
            --mDepth;
            return read;
        }
        if (first == '"') {
            std::string text;
            if (!ReadString(text)) return false;
            // Inside arrays and objects strings keep their quotation marks so the rebuilt text
            // stays delimited; a top-level value is stored bare.
            out = requote ? "\"" + text + "\"" : text;
            return true;
        }
        return ReadToken(out);
    }

  private:
    bool ReadArray(std::string& out) {
        Advance();
        out = "[";
        SkipSpaces();
        if (Current() == ']') {
            Advance();
            SkipSpaces();
            out += "]";
            return true;
        }
        for (bool firstItem = true;; firstItem = false) {
            std::string item;
            // Example: [ 1 , "a" ] is rebuilt as [1,"a"]. A comma followed by ']' fails, since
            // ReadValue then meets ']'.
            if (!ReadValue(item, true)) return false;
            if (!firstItem) out += ",";
            out += item;
            if (Current() == ']') break;
            if (Current() != ',') return false;
            Advance();
        }
        Advance();
        SkipSpaces();
        out += "]";
        return true;
    }

    bool ReadObject(std::string& out) {
        Advance();
        out = "{";
        SkipSpaces();
        if (Current() == '}') {
            Advance();
            SkipSpaces();
            out += "}";
            return true;
        }
        for (bool firstMember = true;; firstMember = false) {
            std::string name, value;
            if (!ReadString(name) || Current() != ':') return false;
            Advance();
            if (!ReadValue(value, true)) return false;
            if (!firstMember) out += ",";
            out += name + ":" + value;
            if (Current() == '}') break;
            if (Current() != ',') return false;
            Advance();
        }
        Advance();
        SkipSpaces();
        out += "}";
        return true;
    }

    bool ReadToken(std::string& out) {
        const char first = Current();
        if (first != 't' && first != 'f' && first != 'n' && first != '-' &&
            !std::isdigit(static_cast<unsigned char>(first))) {
            return false;
        }
        out.clear();
        // A token ends at a space, comma, closing bracket or brace, or the end of the text.
        while (!AtEnd() && Current() != ' ' && Current() != ',' && Current() != ']' &&
               Current() != '}') {
            out.push_back(Current());
            Advance();
        }
        // true, false and null must match in full; a token beginning with '-' or a digit is taken
        // as it stands.
        if ((first == 't' && out != "true") || (first == 'f' && out != "false") ||
            (first == 'n' && out != "null")) {
            return false;
        }
        SkipSpaces();
        return true;
    }

    const std::string& mText;
    size_t mPos = 0;
    int mDepth = 0;
};

}  // namespace

bool XSimpleJsonParser(const std::string& text, std::map<std::string, std::string>& values) {
    // Cleared first; on failure the map may still hold the members read before it.
    values.clear();
    Reader reader(text);
    reader.SkipSpaces();
    if (reader.Current() != '{') return false;
    for (;;) {
        // Steps over '{' on the first pass and over ',' on later ones.
        reader.Advance();
        std::string name, value;
        // A failed name is accepted only where the object closes, which is how {} gives an empty
        // map.
        if (!reader.ReadString(name)) return reader.Current() == '}';
        if (reader.Current() != ':') return false;
        reader.Advance();
        if (!reader.ReadValue(value, false)) return false;
        // emplace keeps the first value of a repeated name.
        values.emplace(name, value);
        if (reader.Current() == '}') return true;
        if (reader.Current() != ',') return false;
    }
}
