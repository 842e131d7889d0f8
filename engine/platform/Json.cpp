#include "engine/platform/Json.h"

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

} // namespace

std::optional<Json> ParseJson(std::string_view text, std::string& problem) {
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
