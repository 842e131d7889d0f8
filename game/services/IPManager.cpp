#include "game/services/IPManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/WebClient.h"
#include "game/services/ServiceSettings.h"

FLIPFALL_REGISTER_COMPONENT(IPManager);

using Tavrin::Data::GeoLocationInfo;
using Tavrin::Data::GeoLocationRequest;

void IPManager::Describe(eng::TypeBuilder<IPManager>& t) { t.Field("IP_API_SERVER", &IPManager::IP_API_SERVER); }

bool IPManager::IsIpAddress(const std::string& ip) {
    if (ip.empty() || ip.size() > 45) return false;
    return std::all_of(ip.begin(), ip.end(), [](unsigned char c) { return std::isxdigit(c) || c == '.' || c == ':'; });
}

std::optional<GeoLocationInfo> IPManager::Parse(const std::string& text) {
    // The record keeps the service's "as" field (the network's owner) as asName.
    std::string renamed = text;
    for (size_t at = 0; (at = renamed.find("\"as\"", at)) != std::string::npos; at += 8)
        renamed.replace(at, 4, "\"asName\"");
    const eng::Json json = eng::Json::parse(renamed, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    GeoLocationInfo info;
    auto field = [&](const char* name, std::string& out) {
        if (!json.contains(name)) return;
        const eng::Json& v = json[name];
        out = v.is_string() ? v.get<std::string>() : v.is_null() ? "" : v.dump();
    };
    field("status", info.status);
    field("country", info.country);
    field("countryCode", info.countryCode);
    field("region", info.region);
    field("regionName", info.regionName);
    field("city", info.city);
    field("zip", info.zip);
    field("lat", info.lat);
    field("lon", info.lon);
    field("timezone", info.timezone);
    field("isp", info.isp);
    field("org", info.org);
    field("asName", info.asName);
    field("query", info.query);
    return info;
}

void IPManager::GetGeoLocation(GeoLocationRequest request) { StartRoutine(Lookup(std::move(request))); }

eng::Routine IPManager::Lookup(GeoLocationRequest request) {
    std::string address = ServiceSettings::Address(ServiceSettings::Current().geoService, IP_API_SERVER);
    while (!address.empty() && address.back() == '/') address.pop_back();
    address += "/json";
    std::optional<GeoLocationInfo> result;
    if (!request.useOwnIp) {
        if (IsIpAddress(request.ip)) {
            address += "/" + request.ip;
        } else {
            eng::Log::Error("IPManager data load error: not an IP address");
            if (request.callback) request.callback(result);
            co_return;
        }
    }
    if (!eng::WebClient::IsHttps(address)) {
        // The answer says where the player is: it is only ever fetched over a verified connection.
        eng::Log::Error("IPManager data load error: the service is not an https address");
        if (request.callback) request.callback(result);
        co_return;
    }
    eng::WebClient& client = eng::WebClient::Of(engine());
    if (!client.settings().online) {
        // A run kept off the network on purpose (a headless run, a test) asks nothing; no lookup failed.
        eng::Log::Info("IPManager: the run is offline; no geolocation is asked");
        if (request.callback) request.callback(result);
        co_return;
    }
    eng::WebRequestOptions options;
    options.maxBytes = kMaxAnswer;
    const std::shared_ptr<eng::WebRequest> web = client.Get(address, options);
    // The wait holds a plain pointer: the compiler copies what is written inside co_await carelessly,
    // and the frame keeps the request alive anyway.
    const eng::WebRequest* pending = web.get();
    co_await eng::WaitUntil([pending] { return pending->isDone(); });
    const eng::WebResponse& response = web->response();
    if (!response.ok) {
        eng::Log::Error("IPManager data load error: " + response.error);
    } else if (std::optional<GeoLocationInfo> info = Parse(response.body); !info) {
        eng::Log::Error("IPManager data load error: the answer is not a JSON object");
    } else if (info->status == "fail") {
        eng::Log::Error("IP-API error");
    } else {
        // The answer names the device's address and coordinates: none of it goes to the log.
        eng::Log::Info("IPManager loaded data");
        result = std::move(info);
    }
    if (request.callback) request.callback(result);
}
