#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

namespace Tavrin::Data {

/// Where the device is, as the geolocation service answers. It holds the device's address and
/// coordinates: nothing of it is ever logged, reported or stored except the country.
struct GeoLocationInfo {
    std::string status, country, countryCode, region, regionName, city, zip, lat, lon, timezone, isp, org,
        asName, query;
};

struct GeoLocationRequest {
    std::function<void(const std::optional<GeoLocationInfo>&)> callback; // may be absent
    bool useOwnIp = true;
    std::string ip; // looked up when not useOwnIp: a plain IPv4 or IPv6 address
};

} // namespace Tavrin::Data

/// Looks up the device's location from its public IP address with a web service that answers a GET
/// on "/json" (or "/json/" + an address) with a JSON object.
class IPManager : public eng::Component {
    FLIPFALL_COMPONENT(IPManager, eng::Component)
public:
    static constexpr size_t kMaxAnswer = 16 << 10; // bytes

    static inline eng::Ref<IPManager> instance;
    std::string IP_API_SERVER; // the service's base address (https)

    static void Describe(eng::TypeBuilder<IPManager>& t);

    void Initialize() {}
    void GetGeoLocation(Tavrin::Data::GeoLocationRequest request);
    /// The answer's text as the service's fields; none when it is not a JSON object.
    static std::optional<Tavrin::Data::GeoLocationInfo> Parse(const std::string& text);
    /// Whether `ip` is a plain IPv4 or IPv6 address (and nothing that could change the address asked).
    static bool IsIpAddress(const std::string& ip);

private:
    eng::Routine Lookup(Tavrin::Data::GeoLocationRequest request);
};
