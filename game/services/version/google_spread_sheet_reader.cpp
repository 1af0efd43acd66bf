/*
 * Fetches the version sheet once at start and picks the next scene from it. Awake fills in the
 * document and host that RequestUrl needs, Start launches Gate, and Gate waits for GetFromWeb
 * before it reads Datas_. If that first download fails, Datas_ stays unset, the server version is
 * empty, ParseVersion yields nothing and Gate stays on the scene.
 */
#include "game/services/version/google_spread_sheet_reader.h"

#include <charconv>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "game/services/fade_manager.h"
#include "game/services/install/install_settings.h"
#include "game/services/scene_names.h"

namespace game {
namespace {

// Empty parts are kept so that columns hold their positions: "a,,b" gives three parts, and an
// empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The whole text must be the number: "12" passes, while "", "12a", " 12" and a value too large for
// int fail.
bool ParseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last && first != last;
}

}  // namespace

void GoogleSpreadSheetReader::Awake() {
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform) return;
    if (SheetID.empty()) SheetID = InstallSettings(platform->config).SheetDocumentId();
    if (SheetHost_.empty()) SheetHost_ = InstallSettings(platform->config).SheetHost();
}

void GoogleSpreadSheetReader::Start() {
    StartCoroutine(Gate());
}

std::string GoogleSpreadSheetReader::RequestUrl() const {
    std::string host = SheetHost_;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/spreadsheets/d/" + SheetID + "/gviz/tq?" + "tqx=out:csv" +
           "&sheet=" + SheetName;
}

std::string GoogleSpreadSheetReader::GetServerAppVersion() const {
    // The CSV conversion drops the sheet's first line, so row 0 here is sheet row 2 and cell 1 is
    // column B.
    if (!Datas_ || Datas_->empty() || (*Datas_)[0].size() < 2) return {};
    return (*Datas_)[0][1];
}

void GoogleSpreadSheetReader::ShiftToLobby() {
    if (IsToLobby) ChangeScene(std::string(SceneNames::UpdateInfo));
}

// Goes through the fade manager when the scene has one and loads the scene directly otherwise.
void GoogleSpreadSheetReader::ChangeScene(const std::string& name) {
    if (auto* fade = world().FindObjectOfType<FadeManager>())
        fade->ImmediatelyChangeScene(name);
    else
        world().LoadScene(name);
}

// "1.4.2" gives (1, 4); "1" and "1.x" give nothing.
std::optional<std::pair<int, int>> GoogleSpreadSheetReader::ParseVersion(
    const std::string& version) {
    auto parts = Split(version, '.');
    int major = 0, minor = 0;
    if (parts.size() < 2 || !ParseInt(parts[0], major) || !ParseInt(parts[1], minor))
        return std::nullopt;
    return std::pair{major, minor};
}

engine::Routine GoogleSpreadSheetReader::Gate() {
    if (canvasGroup_) canvasGroup_->SetAlpha(0);
    co_await GetFromWeb();
    // Scheduled before the versions are compared, so the panel and music are on their way for
    // whichever branch below stays on this scene.
    if (canvasGroup_) {
        // The delayed call may fire after this component is gone, so it holds a Ref it can test
        // instead of a bare `this`.
        engine::Ref<GoogleSpreadSheetReader> self(this);
        tween_ = world()
                     .Tweens()
                     .DelayedCall(delayTime_,
                                  [self] {
                                      if (!self) return;
                                      if (self->canvasGroup_) self->canvasGroup_->SetAlpha(1);
                                      if (self->audioSourceBGM_) self->audioSourceBGM_->Play();
                                  })
                     .SetLink(gameObject());
    }
    std::string server = GetServerAppVersion();
    auto app = ParseVersion(ApplicationVersion_);
    auto sheet = ParseVersion(server);
    if (!app || !sheet) {
        engine::Log::Warning("Version check: cannot compare the app version '" +
                             ApplicationVersion_ + "' with the sheet's '" + server +
                             "'; staying on this scene");
        co_return;
    }
    if (app->first >= sheet->first && app->second >= sheet->second) {
        if (!bIsDebug_ && !IsToLobby) ChangeScene(std::string(SceneNames::TitleApp));
        co_return;
    }
    ShiftToLobby();
}

engine::Routine GoogleSpreadSheetReader::GetFromWeb() {
    IsLoading_ = true;
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform) {
        IsLoading_ = false;
        engine::Log::Error("Version check: no web client");
        co_return;
    }
    engine::WebRequestPtr request = platform->web.Get(RequestUrl());
    co_await request;
    // Cleared before the result is examined, so a failed request also ends the loading state.
    IsLoading_ = false;
    if (!request->Succeeded()) {
        engine::Log::Error(request->Error());
        co_return;
    }
    // Reached only on success, so a failed repeat download keeps the earlier table.
    Datas_ = ConvertCSVtoJaggedArray(request->Text());
}

// The lines "name,version" and "\"app\",\"1.4.2\"" become one row with the cells app and 1.4.2,
// from which GetServerAppVersion returns "1.4.2".
GoogleSpreadSheetReader::Table GoogleSpreadSheetReader::ConvertCSVtoJaggedArray(
    const std::string& t) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\n' && t[i] != '\r') continue;
        lines.push_back(t.substr(start, i - start));
        // Steps over the second half of "\r\n", which would otherwise add an empty line and shift
        // the rows.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Takes a last line that has no line break; a text that ends in one adds no extra row.
    if (start < t.size()) lines.push_back(t.substr(start));
    Table rows;
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> cells = Split(lines[l], ',');
        for (auto& cell : cells) {
            // A cell that is empty or all quotes has no first character to keep and is cleared;
            // past this test find_last_not_of is sure to find one.
            size_t first = cell.find_first_not_of('"');
            if (first == std::string::npos) {
                cell.clear();
                continue;
            }
            size_t last = cell.find_last_not_of('"');
            cell = cell.substr(first, last - first + 1);
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace game
