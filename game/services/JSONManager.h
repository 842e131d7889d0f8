#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/platform/WebClient.h"

class JSONDataError {
public:
    virtual ~JSONDataError() = default;
    enum class Type { none, load };
    virtual Type GetErrorType() const { return Type::none; }
    std::string message;
};

class JSONDataLoadError final : public JSONDataError {
public:
    Type GetErrorType() const override { return Type::load; }
};

/// Small JSON routines for web and file data. T is a record described for the data loader (or the
/// JSON tree itself); a text that does not fit T fails like a missing one.
class JSONManager : public eng::Component {
    FLIPFALL_COMPONENT(JSONManager, eng::Component)
public:
    static inline eng::Ref<JSONManager> instance;

    void Initialize() {}

    /// Fetches `url` and hands its text, read as T, to `onData` on the main thread; a failed request
    /// or a text that is not a T goes to `onError` instead.
    template <class T>
    void GetJSONDataFromWWW(const std::string& url, std::function<void(const T&)> onData,
                            std::function<void(const JSONDataError&)> onError) {
        eng::WebClient::Of(engine()).Send(url, {}, [url, onData, onError](eng::WebResponse&& r) {
            JSONDataLoadError error;
            if (r.ok) {
                eng::Log::Info(url);
                if (std::optional<T> data = Read<T>(r.body, error.message)) {
                    if (onData) onData(*data);
                    return;
                }
            } else {
                error.message = r.error;
            }
            if (onError) onError(error);
        });
    }

    /// The file read as T; T's default when the file does not exist or does not hold a T.
    template <class T>
    static T LoadJSONFromFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return T{};
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        std::optional<T> data = Read<T>(text.str(), error);
        if (!data) {
            eng::Log::Error(path.string() + ": " + error);
            return T{};
        }
        return *data;
    }

    /// Writes `data` as JSON to `path`, replacing the file whole: a crash mid-write leaves the old one.
    template <class T>
    static bool SaveJSONToFile(const std::filesystem::path& path, const T& data, bool prettyPrint) {
        eng::Json json;
        if constexpr (std::is_same_v<T, eng::Json>) json = data;
        else json = eng::Codec<T>::Write(data, eng::WriteContext{});
        return WriteWhole(path, json.dump(prettyPrint ? 2 : -1));
    }

    template <class T>
    static std::optional<T> Read(const std::string& text, std::string& error) {
        eng::Json json = eng::Json::parse(text, nullptr, false);
        if (json.is_discarded()) {
            error = "not JSON";
            return std::nullopt;
        }
        if constexpr (std::is_same_v<T, eng::Json>) {
            return json;
        } else {
            T value{};
            std::vector<std::string> errors;
            eng::ReadContext ctx;
            ctx.errors = &errors;
            if (!eng::Codec<T>::Read(json, value, ctx)) {
                error = errors.empty() ? "the data does not fit" : errors.front();
                return std::nullopt;
            }
            return value;
        }
    }

private:
    static bool WriteWhole(const std::filesystem::path& path, const std::string& text);
};
