// The in-game gallery on the HUD's picture panels: slots, deletion with confirmation, closing.

#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "game/capture/gallery/captured_picture_info.h"
#include "game/capture/gallery/confirmation_delete.h"
#include "game/capture/gallery/gallery_builder.h"
#include "game/capture/gallery/in_game_screenshot_ui.h"
#include "game/capture/sns_manager.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "tests/game/pictures/pictures_fixture.h"

namespace pictures_test {
namespace {

using engine::Color32;
using engine::GameObject;
namespace ui = engine::ui;

// These tests drive the gallery through the HUD, the slots and the confirmation dialog, and
// compare what is shown with the list that Pictures() returns. Build must come before AddPictures,
// because the HUD's start empties that list, and Open follows so that the slots take up the
// pictures. A deletion has two steps: the gallery's DeletePicture puts up the dialog for an index,
// and the dialog's own DeletePicture removes the entry and closes both panels. Opening and closing
// take time, so time is run on before the panels are checked.
class GalleryTest : public PicturesFixture {
protected:
    // A HUD whose captured-pictures panel carries a gallery of `slots` slots.
    void Build(int slots, engine::Vector2 slotSize = {110, 196}) {
        GameObject* canvasGo = world.CreateGameObject("Canvas");
        canvasGo->AddComponent<ui::Canvas>();
        auto Panel = [&](const char* name) {
            GameObject* go = world.CreateGameObject(name, canvasGo->transform());
            go->AddComponent<ui::RectTransform>()->sizeDelta = {500, 800};
            go->AddComponent<ui::CanvasGroup>();
            return go;
        };
        GameObject* deletePanel = Panel("DeletePicture");
        GameObject* capturedPanel = Panel("CapturedPicture");
        game::GalleryLayout layout;
        layout.SlotCount = slots;
        layout.SlotSize = slotSize;
        layout.DefaultSprite =
            engine::Sprite::FromTexture(std::make_shared<engine::Texture2D>(2, 2));
        gallery = game::BuildPictureGallery(capturedPanel, layout);
        // The deletion panel gets a gallery with the default layout, but the fixture's pointer
        // stays on the captured panel's, the one the tests drive.
        game::BuildPictureGallery(deletePanel, {});
        hud = world.CreateGameObject("HUD")->AddComponent<game::InGameUIManager>();
        // Both panels are handed over before the HUD's first frame, since its start is what hides
        // them.
        hud->DeletePicture = deletePanel;
        hud->CapturedPicture = capturedPanel;
        Frames(1);  // the HUD starts: empty list, panels hidden
    }
    // Numbering restarts at 0 with each call, and the number sets both the file name and the red
    // channel. Red is 20 * i, which fits its byte up to i = 12 (240); from 13 on it wraps around.
    void AddPictures(int n, bool isAuto = false) {
        for (int i = 0; i < n; ++i)
            Pictures().push_back(MakePicture(54, 96,
                                             Color32(static_cast<uint8_t>(20 * i), 80, 160, 255),
                                             "Sparkler_" + std::to_string(i) + ".png", isAuto));
    }
    void Open() {
        hud->OpenCapturedPictureUI();
        // Gives the panel half a second to finish opening before a test looks at it.
        RunFor(0.5f);
    }
    bool SlotShown(int i) const { return gallery->ImageSS_[i]->gameObject()->activeSelf(); }
    // Null for a slot without a sprite. Otherwise the pointer itself, so tests compare pictures by
    // identity and not by their pixels.
    engine::Texture2D* SlotTexture(int i) const {
        auto& sprite = gallery->ImageSS_[i]->Image_Screenshot->sprite;
        return sprite ? sprite->texture.get() : nullptr;
    }
    game::ConfirmationDelete& Confirmation() const { return *gallery->ConfirmationDelete_; }
    bool ConfirmationShown() const { return Confirmation().gameObject()->activeSelf(); }
    bool PanelsClosed() const {
        return !hud->DeletePicture->activeSelf() && !hud->CapturedPicture->activeSelf();
    }

    game::InGameScreenshotUI* gallery = nullptr;
    game::InGameUIManager* hud = nullptr;
};

TEST_F(GalleryTest, SlotsShowTheFirstPicturesOfTheList) {
    struct Case {
        int pictures, slots;
    };
    // An empty list, fewer pictures than slots, and more: with 9 pictures in 8 slots the last one
    // is left without a place.
    for (Case c : {Case{0, 8}, Case{3, 5}, Case{9, 8}}) {
        SCOPED_TRACE(std::to_string(c.pictures) + " pictures in " + std::to_string(c.slots) +
                     " slots");
        // The former round's objects are removed so that looking up these names next time does not
        // meet leftovers.
        world.Destroy(world.Find("Canvas"));
        world.Destroy(world.Find("HUD"));
        Build(c.slots);
        // The start of the HUD inside Build has emptied the list, so the counts of the rounds do
        // not add up.
        AddPictures(c.pictures);
        Open();
        for (int i = 0; i < c.slots; ++i) {
            // With 3 pictures in 5 slots, slots 0 to 2 are shown and 3 and 4 are hidden.
            EXPECT_EQ(SlotShown(i), i < c.pictures) << "slot " << i;
            if (i < c.pictures) {
                EXPECT_EQ(SlotTexture(i), Pictures()[i]->texture.get());
            }
        }
        EXPECT_FALSE(ConfirmationShown());
        ASSERT_TRUE(gallery && gallery->NoPictures_);
        EXPECT_EQ(gallery->NoPictures_->activeSelf(), c.pictures == 0) << "an empty panel says so";
    }
}

TEST_F(GalleryTest, ALongHeadingWrapsClearOfTheCloseControl) {
    GameObject* panel = world.CreateGameObject("Panel");
    panel->AddComponent<ui::Canvas>();
    panel->AddComponent<ui::RectTransform>()->sizeDelta = {520, 600};
    game::GalleryLayout layout;
    layout.Title = "写真がいっぱいです。\n1枚えらんで消してください";
    game::BuildPictureGallery(panel, layout);
    Frames(1);
    ui::Text* title = nullptr;
    // The heading is recognised by its wording; hidden texts are searched too.
    for (auto* text : panel->GetComponentsInChildren<ui::Text>(true))
        if (text->text == layout.Title) title = text;
    ASSERT_TRUE(title);
    auto* close =
        panel->transform()->Find("Close")->gameObject()->GetComponent<ui::RectTransform>();
    auto* heading = title->rectTransform();
    // Half the width on either side of the position gives an edge, which holds for a centred
    // pivot: centre -40 and width 400 end at 160. The comparison also relies on both positions
    // being measured from the same anchor.
    const float headingRight = heading->anchoredPosition().x + heading->sizeDelta.x / 2;
    const float closeLeft = close->anchoredPosition().x - close->sizeDelta.x / 2;
    EXPECT_LE(headingRight, closeLeft) << "the heading runs under the close control";
    // The preferred size is what the text needs and sizeDelta is the box it gets, so the text fits
    // when the first is no larger.
    EXPECT_LE(title->preferredHeight(), heading->sizeDelta.y) << "the heading is cut off";
    EXPECT_LE(title->preferredWidth(), heading->sizeDelta.x) << "a line is cut off";
}

TEST_F(GalleryTest, TheNinthPictureShowsOnceOneOfTheFirstEightIsDeleted) {
    Build(8);
    AddPictures(9);
    Open();
    // Removing index 3 moves the entries behind it down by one, so Sparkler_8 goes from index 8 to
    // 7, the last of the eight slots.
    gallery->DeletePicture(3);
    Confirmation().DeletePicture();
    RunFor(0.6f);
    ASSERT_TRUE(PanelsClosed());
    Open();
    EXPECT_EQ(SlotTexture(7), Pictures()[7]->texture.get());
    EXPECT_EQ(Pictures()[7]->fileName, "Sparkler_8.png");
}

TEST_F(GalleryTest, ATallPictureFillsTheSlotHeightAndALowOneKeepsItsSize) {
    Build(2, {200, 300});
    Pictures().push_back(MakePicture(1080, 1920, Color32(10, 20, 30, 255), "tall.png"));
    Pictures().push_back(MakePicture(100, 200, Color32(10, 20, 30, 255), "low.png"));
    Open();
    engine::Rect tall = gallery->ImageSS_[0]->Image_Screenshot->rectTransform()->rect();
    // Scaled to the slot's height: 300 * 1080 / 1920 = 168.75.
    EXPECT_FLOAT_EQ(tall.width, 168.75f);
    EXPECT_FLOAT_EQ(tall.height, 300);
    engine::Rect low = gallery->ImageSS_[1]->Image_Screenshot->rectTransform()->rect();
    // At 200 high this picture is lower than the slot, so the image keeps the slot's own 200 x
    // 300. Scaling it like the tall one would have made it 150 wide.
    EXPECT_FLOAT_EQ(low.width, 200);
    EXPECT_FLOAT_EQ(low.height, 300);
    // A picture is cut by its rectangle with the pivot at the lower-left corner.
    EXPECT_EQ(gallery->ImageSS_[0]->Image_Screenshot->sprite->pivot, (engine::Vector2{0, 0}));
}

TEST_F(GalleryTest, ConfirmingDeletesThePictureShownAndClosesBothPanels) {
    Build(5);
    AddPictures(3);
    // Kept aside to recognise the two survivors after the deletion has shifted the indices.
    auto first = Pictures()[0], third = Pictures()[2];
    Open();
    hud->OpenDeletePictureUI();
    gallery->DeletePicture(1);
    ASSERT_TRUE(ConfirmationShown());
    EXPECT_EQ(Confirmation().CurrentIndex, 1);
    EXPECT_EQ(Confirmation().ScreenShotImage_->sprite->texture, Pictures()[1]->texture);

    Confirmation().DeletePicture();
    ASSERT_EQ(Pictures().size(), 2u);
    EXPECT_EQ(Pictures()[0], first);
    EXPECT_EQ(Pictures()[1], third);
    // The slot of the deleted picture falls back to the default sprite at once, although the third
    // picture now has index 1 in the list. The next Open matches slots and list again.
    EXPECT_EQ(gallery->ImageSS_[1]->Image_Screenshot->sprite, gallery->DefaultSprite_);
    EXPECT_FALSE(ConfirmationShown());
    RunFor(0.6f);
    EXPECT_TRUE(PanelsClosed());

    Open();
    EXPECT_TRUE(SlotShown(0));
    EXPECT_TRUE(SlotShown(1));
    EXPECT_FALSE(SlotShown(2));
}

TEST_F(GalleryTest, CancelKeepsEverythingAndMinusOneClosesWithoutDeleting) {
    Build(5);
    AddPictures(3);
    Open();
    gallery->DeletePicture(0);
    // Cancelling closes the dialog alone; the list and the gallery behind it are left as they
    // were.
    Confirmation().ReturnUI();
    RunFor(0.6f);
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(Pictures().size(), 3u);
    EXPECT_TRUE(hud->CapturedPicture->activeSelf()) << "the gallery stays open";

    // The cancelled round left the deletion panel shut, so it is opened here to have both panels
    // close together.
    hud->OpenDeletePictureUI();
    RunFor(0.5f);
    // Index -1 picks no picture: both panels close and the three entries remain.
    gallery->DeletePicture(-1);
    RunFor(0.6f);
    EXPECT_TRUE(PanelsClosed());
    EXPECT_EQ(Pictures().size(), 3u);
}

TEST_F(GalleryTest, AnIndexThatLeftTheListDeletesNothing) {
    Build(8);
    world.CreateGameObject("SNSManager")->AddComponent<game::SNSManager>();
    // Lets the new manager start before it is asked for a picture.
    Frames(1);
    // Marked as automatic, since these are the ones a manual picture pushes out of the list.
    AddPictures(3, true);
    Open();
    gallery->DeletePicture(2);
    ASSERT_TRUE(ConfirmationShown());

    // A picture taken by hand meanwhile drops the automatic ones.
    world.FindObjectOfType<game::SNSManager>()->StartScreenShot();
    // The picture is not in the list when the call returns; these frames let it arrive.
    Frames(2);
    ASSERT_EQ(Pictures().size(), 1u);
    auto manual = Pictures()[0];
    ASSERT_FALSE(manual->bIsAuto);

    engine::LogCapture log;
    // The dialog still holds index 2 while the list has shrunk to one entry. The index is checked
    // against the list on confirming, so the new picture survives and a line is logged.
    Confirmation().DeletePicture();
    ASSERT_EQ(Pictures().size(), 1u);
    EXPECT_EQ(Pictures()[0], manual);
    EXPECT_TRUE(log.Contains("no longer in the list"));

    // An index past the end: the panel keeps its image and confirming deletes nothing.
    auto shownBefore = Confirmation().ScreenShotImage_->sprite;
    gallery->DeletePicture(5);
    // The index is stored as given, even past the end; the refusal comes with the confirmation.
    EXPECT_EQ(Confirmation().CurrentIndex, 5);
    EXPECT_EQ(Confirmation().ScreenShotImage_->sprite, shownBefore);
    Confirmation().DeletePicture();
    EXPECT_EQ(Pictures().size(), 1u);
    RunFor(0.6f);
    // A refused deletion still closes both panels, so the player is not left in the dialog.
    EXPECT_TRUE(PanelsClosed());
}

}  // namespace
}  // namespace pictures_test
