#include "engine/platform/Json.h"

#include <charconv>
#include <set>
#include <vector>

namespace eng {
namespace {

/// Follows the parser through the document, so that a repeated key can be named by where it is
/// ("objects[2].components[0]") and refused.
class DuplicateKeyWatch {
public:
    bool OnEvent(Json::parse_event_t event, const Json& parsed) {
        using Event = Json::parse_event_t;
        switch (event) {
        case Event::object_start:
        case Event::array_start:
            CountElement();
            frames_.push_back({event == Event::object_start, {}, {}, -1});
            break;
        case Event::object_end:
        case Event::array_end:
            if (!frames_.empty()) frames_.pop_back();
            break;
        case Event::key:
            if (!frames_.empty() && parsed.is_string()) {
                Frame& object = frames_.back();
                object.key = parsed.get<std::string>();
                if (!object.keys.insert(object.key).second && duplicate_.empty())
                    duplicate_ = "the key \"" + object.key + "\" appears twice in " + Where(frames_.size() - 1);
            }
            break;
        case Event::value: CountElement(); break;
        }
        return true;
    }

    const std::string& duplicate() const { return duplicate_; }

private:
    struct Frame {
        bool object;
        std::set<std::string> keys;
        std::string key; // the member being read, in an object
        long index;      // the element being read, in a list
    };

    void CountElement() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }

    /// The path of the container at `depth`, from the document's root.
    std::string Where(size_t depth) const {
        std::string path;
        for (size_t i = 0; i < depth; ++i) {
            const Frame& f = frames_[i];
            if (f.object) path += (path.empty() ? "" : ".") + f.key;
            else path += "[" + std::to_string(f.index) + "]";
        }
        return path.empty() ? "the top-level object" : path;
    }

    std::vector<Frame> frames_;
    std::string duplicate_;
};


/// Reads a well-formed document straight into its tree, several times faster than the general parser
/// with its duplicate watch: scene and template loading is most of a level's start. It gives up (and
/// leaves the document to the careful reading below, which names what is wrong) at the first thing
/// it is not sure of: bad syntax, a repeated key, a number out of range, invalid UTF-8, deep nesting.
/// What it does read is the tree the general parser makes, number kinds included: a non-negative
/// integer is unsigned, a negative one signed, an integer beyond 64 bits a double.
class WellFormedReader {
public:
    explicit WellFormedReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<Json> Read() {
        // A UTF-8 byte order mark is skipped, as the general parser does.
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
        Json doc;
        SkipSpace();
        if (!Value(doc, 0)) return std::nullopt;
        SkipSpace();
        if (p_ != end_) return std::nullopt;
        return doc;
    }

private:
    static constexpr int kDeepest = 200; // containers inside each other; deeper goes the careful way

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool Literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool Value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return Object(out, depth + 1);
        case '[': return Array(out, depth + 1);
        case '"': {
            std::string text;
            if (!String(text)) return false;
            out = std::move(text);
            return true;
        }
        case 't': out = true; return Literal("true");
        case 'f': out = false; return Literal("false");
        case 'n': out = nullptr; return Literal("null");
        default: return Number(out);
        }
    }

    bool Object(Json& out, int depth) {
        if (depth > kDeepest) return false;
        ++p_; // {
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string key;
            if (p_ == end_ || *p_ != '"' || !String(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            const auto [member, fresh] = members.emplace(std::move(key), Json());
            if (!fresh || !Value(member->second, depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    bool Array(Json& out, int depth) {
        if (depth > kDeepest) return false;
        ++p_; // [
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!Value(elements.emplace_back(), depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    bool Number(Json& out) {
        const char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return false;
        if (*p_ == '0') ++p_;
        else
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !IsDigit(*p_)) return false;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !IsDigit(*p_)) return false;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
        if (integer) {
            if (*start == '-') {
                int64_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else {
                uint64_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
        }
        // A fraction, an exponent or an integer too wide for 64 bits: a double, refused when beyond
        // its range (the careful reading says so) or below it (where it decides what is kept).
        double value = 0.0;
        if (std::from_chars(start, p_, value).ec != std::errc()) return false;
        out = value;
        return true;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool String(std::string& out) {
        ++p_; // "
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!Escape(out)) return false;
            } else if (!Utf8(out)) {
                return false;
            }
        }
    }

    bool Escape(std::string& out) {
        if (end_ - p_ < 2) return false;
        const char c = p_[1];
        p_ += 2;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        uint32_t code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false; // a low surrogate alone
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }

    bool Hex4(uint32_t& code) {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + uint32_t(digit);
        }
        return true;
    }

    /// One character of two to four bytes, copied when it is valid UTF-8 (no overlong forms, no
    /// surrogates, nothing past U+10FFFF).
    bool Utf8(std::string& out) {
        const auto* b = reinterpret_cast<const unsigned char*>(p_);
        const ptrdiff_t left = end_ - p_;
        auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return i < left && b[i] >= lo && b[i] <= hi;
        };
        int length = 0;
        if (b[0] >= 0xC2 && b[0] <= 0xDF) length = cont(1) ? 2 : 0;
        else if (b[0] == 0xE0) length = cont(1, 0xA0) && cont(2) ? 3 : 0;
        else if ((b[0] >= 0xE1 && b[0] <= 0xEC) || b[0] == 0xEE || b[0] == 0xEF) length = cont(1) && cont(2) ? 3 : 0;
        else if (b[0] == 0xED) length = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        else if (b[0] == 0xF0) length = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        else if (b[0] >= 0xF1 && b[0] <= 0xF3) length = cont(1) && cont(2) && cont(3) ? 4 : 0;
        else if (b[0] == 0xF4) length = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        if (length == 0) return false;
        out.append(p_, size_t(length));
        p_ += length;
        return true;
    }

    const char* p_;
    const char* end_;
};

} // namespace

std::optional<Json> ParseJson(std::string_view text, std::string& problem) {
    if (std::optional<Json> doc = WellFormedReader(text).Read()) return doc;
    DuplicateKeyWatch watch;
    try {
        Json doc = Json::parse(text.begin(), text.end(), [&watch](int, Json::parse_event_t event, Json& parsed) {
            return watch.OnEvent(event, parsed);
        });
        if (!watch.duplicate().empty()) {
            problem = watch.duplicate();
            return std::nullopt;
        }
        return doc;
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for a double (out_of_range), which the parser throws
        // separately.
        problem = std::string("not valid JSON (") + e.what() + ")";
        return std::nullopt;
    }
}

} // namespace eng
