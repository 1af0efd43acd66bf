/*
 * Turns a city number into one weather record, from the web or from a table keyed by month. Awake
 * fills in the table, address and key that were left unset; Load then requests, parses and checks
 * the answer, and turns to PickDefault when there is no key, the request fails or the answer is
 * unusable. The table path parses the text afresh, keeps the rows of the local month and draws one
 * of them. If that month has no row, the callback is not called.
 */
#include "game/weather/data/weather_loader.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/secrets.h"
#include "engine/platform/web_request.h"
#include "game/services/install/install_settings.h"
#include "game/weather/data/weather_assets.h"

namespace game {
namespace {

// Also strips '\r', which getline leaves on lines with Windows endings. The result is a view into
// the caller's text and holds only as long as that text does.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Accepts a cell only if the number fills it whole: " 27.5 " passes, while "8x" and an empty cell
// fail. On failure out may already have been written, so callers must drop it.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    text = Trim(text);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Empty cells are kept so that columns do not shift: "8,,78" gives three cells.
std::vector<std::string_view> SplitCommas(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        cells.push_back(
            line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return cells;
}

// tm_mon counts from 0, so August, 7, becomes 8 as in the table.
int LocalMonth(std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_mon + 1;
}

}  // namespace

bool WeatherLoader::IsUsableAnswer(const std::string& text, const WeatherEntity& r) {
    // The service answers some refusals with status 200 and an error object ("cod", "message",
    // no "main"): that is no weather.
    const auto document = engine::json::Parse(text, "weather answer");
    // The text is parsed again because a record whose answer lacked "main" holds zeros there,
    // which would pass the range check below.
    if (!document || !document->is_object() || !document->contains("main") ||
        !(*document)["main"].is_object()) {
        engine::Log::Warning("Weather answer without \"main\": taken as a failed request");
        return false;
    }
    const bool plausible = std::isfinite(r.main.temp) && r.main.temp >= MIN_TEMPERATURE &&
                           r.main.temp <= MAX_TEMPERATURE && std::isfinite(r.main.humidity) &&
                           r.main.humidity >= 0 && r.main.humidity <= 100;
    if (!plausible) engine::Log::Warning("Weather answer with numbers out of range: rejected");
    return plausible;
}

void WeatherLoader::Awake() {
    if (!DefaultWeatherData) DefaultWeatherData = LoadDefaultWeatherTable();
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform) return;
    // Only an address still equal to the default is replaced; one set in the scene wins over the
    // install config, as does a key.
    if (BaseUrl == DEFAULT_BASE_URL) BaseUrl = InstallSettings(platform->config).WeatherBaseUrl();
    if (ApiKey.empty()) ApiKey = InstallSettings(platform->config).WeatherKey();
}

std::string WeatherLoader::RequestUrl(int CityID) const {
    return BaseUrl + "?id=" + std::to_string(CityID) + "&units=metric&appid=" + ApiKey;
}

engine::Routine WeatherLoader::Load(double latitude, double longitude, int CityID,
                                    Callback callback) {
    (void)latitude;
    (void)longitude;
    // A key set by hand in the scene is masked as well as one from the install config.
    engine::Secrets::Add(ApiKey);
    // The loader may live in a scene that goes while the answer is on its way: everything the
    // routine needs after the wait is taken now.
    engine::World& w = world();
    // Holding a share of the table keeps it alive should the loader be destroyed during the wait.
    std::shared_ptr<engine::TextAsset> table = DefaultWeatherData;
    auto* platform = w.GetService<engine::PlatformServices>();
    engine::WebRequestPtr request;
    if (ApiKey.empty()) {
        // Without a key the service refuses every request: ask nobody, take the default now.
        engine::Log::Info("No weather key: the weather comes from the default table");
        std::optional<WeatherEntity> fallback = PickDefault(table.get(), w);
        if (fallback && callback) callback(std::move(*fallback));
        co_return;
    }
    if (platform) {
        engine::WebRequestOptions options;
        options.timeoutSeconds = 0;  // none of its own
        request = platform->web.Get(RequestUrl(CityID), options);
        // After this wait no member may be used; PickDefault and IsUsableAnswer, being static, can
        // still be called.
        co_await request;
    }
    bool answered = request && request->Succeeded();
    WeatherEntity parsed;
    if (answered) {
        engine::Log::Info(request->Text());
        // An answer that is no JSON object would show as 0℃ in fair weather: treat it as a
        // failed request.
        answered = engine::json::FromText(request->Text(), parsed, "weather answer") &&
                   IsUsableAnswer(request->Text(), parsed);
    }
    std::optional<WeatherEntity> result;
    if (!answered) {
        engine::Log::Error("Error GetWeather");
        result = PickDefault(table.get(), w);
    } else {
        result = std::move(parsed);
    }
    if (result && callback) callback(std::move(*result));
}

std::vector<WeatherEntity> WeatherLoader::ParseDefaultWeatherData(const std::string& text) {
    std::vector<WeatherEntity> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (Trim(line).empty()) continue;
        auto cells = SplitCommas(line);
        WeatherEntity r;
        // The size test comes first, so the cells read after it exist; "8,27.5,78" has only three
        // and is skipped.
        if (cells.size() < 4 || !ParseNumber(cells[0], r.id) ||
            !ParseNumber(cells[1], r.main.temp) || !ParseNumber(cells[2], r.main.humidity)) {
            engine::Log::Warning("Default weather line skipped: " + line);
            continue;
        }
        // The icon code is copied, since the cells are views into line, which the next getline
        // overwrites.
        r.weather.push_back(Weather{"", std::string(Trim(cells[3]))});
        records.push_back(std::move(r));
    }
    return records;
}

std::optional<WeatherEntity> WeatherLoader::ReadDefaultWeatherData() {
    return PickDefault(DefaultWeatherData.get(), world());
}

std::optional<WeatherEntity> WeatherLoader::PickDefault(const engine::TextAsset* table,
                                                        engine::World& world) {
    int month = LocalMonth(world.time().Now());
    std::vector<WeatherEntity> candidates;
    if (table) {
        for (auto& r : ParseDefaultWeatherData(table->text))
            if (r.id == month) candidates.push_back(std::move(r));
    }
    // A missing table ends here too, as it leaves no candidates.
    if (candidates.empty()) {
        engine::Log::Error("Default weather table has no line for month " + std::to_string(month));
        return std::nullopt;
    }
    // Relies on Range leaving out its upper bound: with three candidates the pick is 0, 1 or 2.
    int pick = world.random().Range(0, static_cast<int>(candidates.size()));
    return std::move(candidates[pick]);
}

}  // namespace game
