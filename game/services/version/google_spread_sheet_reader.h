#pragma once
// GoogleSpreadSheetReader: the start scene's version gate. It downloads one sheet of the
// operators' spreadsheet as CSV, reads the server's app version from cell B2 and compares it
// with this build's version, part by part (major, minor; further parts are ignored):
//   up to date   -> "10_Title_App" at once (unless _bIsDebug or IsToLobby)
//   out of date  -> stays, its panel and music appear after _delayTime real seconds
//                   (with IsToLobby: "02_UpdateInfo" at once)
//   no decision  -> stays, the panel appears after the delay
// Request: <sheet host>/spreadsheets/d/<SheetID>/gviz/tq?tqx=out:csv&sheet=<SheetName>.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/ui/canvas_group.h"

namespace game {

class GoogleSpreadSheetReader : public engine::Component {
public:
    using Table = std::vector<std::vector<std::string>>;

    // The spreadsheet document (a setting; from the install config at wake when empty).
    std::string SheetID;
    std::string SheetName = "Sheet1";

private:
    bool IsLoading_ = false;
    std::optional<Table> Datas_;

public:
    engine::Ref<engine::ui::CanvasGroup> canvasGroup_;
    engine::Ref<engine::AudioSource> audioSourceBGM_;
    float delayTime_ = 1;
    bool bIsDebug_ = false;
    engine::TweenHandle tween_;
    bool IsToLobby = false;
    // The spreadsheet service's host (from the install config at wake when empty).
    std::string SheetHost_;
    // This build's version name.
    std::string ApplicationVersion_ = YOMIBI_VERSION;

    bool IsLoading() const { return IsLoading_; }
    // The table of the last successful download, rows then cells; nothing before one.
    const std::optional<Table>& Datas() const { return Datas_; }

    void Awake() override;
    void Start() override;

    std::string RequestUrl() const;
    // Cell 1 of row 0 of Datas; empty when there is no such cell.
    std::string GetServerAppVersion() const;
    // With IsToLobby: to "02_UpdateInfo" at once.
    void ShiftToLobby();

    engine::Routine Gate();
    engine::Routine GetFromWeb();

    // Drops the first line; splits every further line at each ","; strips leading and
    // trailing double quotes from every cell.
    static Table ConvertCSVtoJaggedArray(const std::string& t);
    // The first two "."-separated parts as numbers; nothing when there are fewer or they are
    // not decimal integers.
    static std::optional<std::pair<int, int>> ParseVersion(const std::string& version);

private:
    void ChangeScene(const std::string& name);
};

}  // namespace game
