// The name, the name tag, the tab panel, links and tweets of the title screen.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/capture/share/confirmation_url.h"
#include "game/services/install/install_settings.h"
#include "game/ui/title/tweet_url.h"
#include "tests/game/title/title_fixture.h"

namespace game::test {
namespace {

using engine::Color;

// Runs the title screen as a player would and checks the name, the two-part tag, the how-to pages,
// the link confirmation and the posts. A typed name is cleaned, checked against the banned words
// and stored in the settings; the tag is chosen from two word lists and takes effect when decided.
// SetPlayerName joins both as first#second/name in the game instance, which outlives a scene, and
// a reloaded title takes its parts from there. Addresses go to a recording browser, so tests
// compare the exact text that would be opened.
class NameTest : public TitleFixture {
protected:
    void SetUp() override {
        // The base fixture must be set up before a world can be started on it.
        TitleFixture::SetUp();
        StartWorld(false);
    }
    engine::ui::InputField* NameField() { return title()->inputField_.get(); }
    // Opens the tag page and ends an edit of the name field with this text.
    void EnterName(const std::string& text) {
        // The page is opened and given a frame before the typing, so the field is in use when the
        // edit ends.
        title()->OpenSelectTagUI();
        Frame();
        Type(NameField(), text);
    }
    std::string Stored() { return platform->settings.GetString("PLAYERNAME"); }
    // Reads the file from disk, while Stored asks the settings object. Comparing both shows that a
    // name was really saved and not just held in memory.
    std::string SettingsFile() {
        std::ifstream in(platform->settings.FilePath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Tag(int part) { return tags()->SelectedText_[part]->text; }
    // The texts of the highlighted word slots, found by exact black. One element in the result
    // means that exactly one word is marked.
    std::vector<std::string> Black() {
        std::vector<std::string> out;
        for (auto& slot : tags()->SelectTagText_)
            if (slot->color == Color(0, 0, 0, 1)) out.push_back(slot->text);
        return out;
    }
    // Reloads the title with the game instance (which survives scenes) holding this tag string.
    void ReloadWithTag(const std::string& nameTag) {
        // The string has to be in place before the scene loads, because the title picks its tag
        // while starting.
        gi()->PlayerNameTag = nameTag;
        world->LoadScene("10_Title");
        Frame(2);
    }
};

TEST_F(NameTest, NameEditsAreCutCleanedAndStored) {
    struct Case {
        const char* typed;
        const char* accepted;
    };
    // The limit is five UTF-16 units, and the two separators are treated at different times. "/"
    // goes before the cut, so "ab/cd/efg" still fills all five places with "abcde"; "#" goes after
    // it and leaves a gap. In the fourth case the first character takes two units, so 2 + 3 = 5
    // keeps four characters.
    const Case cases[] = {
        {"ab/cd/efg", "abcde"},
        {"ab#cdefg", "abcd"},  // cut to ab#cd first, then the "#" goes
        {"はなこさん", "はなこさん"},
        {"𠮷野家です", "𠮷野家で"},  // a character outside the basic plane counts two units
        {"///", ""},
    };
    // Carries the last accepted name across the cases, since a later empty name must leave it
    // stored.
    std::string last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EnterName(c.typed);
        const std::string accepted = c.accepted;
        EXPECT_EQ(NameField()->text(), accepted);
        if (!accepted.empty()) last = accepted;
        EXPECT_EQ(Stored(), last);  // an empty name leaves the stored one
        auto* label = title()->PlayerNameText_.get();
        // An empty name shows the placeholder, dimmed to 0.35 together with its image; a real name
        // is fully opaque.
        EXPECT_EQ(label->text, accepted.empty() ? "おなまえ" : accepted);
        EXPECT_FLOAT_EQ(label->color.a, accepted.empty() ? 0.35f : 1.0f);
        EXPECT_FLOAT_EQ(title()->PlayerNameImage_->color.a, accepted.empty() ? 0.35f : 1.0f);
    }
    EXPECT_NE(SettingsFile().find(last), std::string::npos);
}

TEST_F(NameTest, ABannedNameEmptiesTheFieldKeepsTheFocusAndShowsTheNotice) {
    // A good name is stored first, so the rejected ones below have something they could wrongly
    // overwrite.
    EnterName("ゆき");
    // The name kept is checked: "#" goes before the check, so it hides nothing.
    EnterName("ちん#こ");
    EXPECT_EQ(NameField()->text(), "");
    EXPECT_EQ(Stored(), "ゆき");
    // Six units, cut to five before the check; the first three still spell the listed word, so the
    // cut doesn't let it through.
    EnterName("ﾁﾝｺﾁﾝｺ");  // half-width katakana of a listed word
    EXPECT_EQ(NameField()->text(), "");
    EXPECT_TRUE(NameField()->isFocused());
    EXPECT_EQ(title()->PlayerNameText_->text, "おなまえ");
    EXPECT_EQ(Stored(), "ゆき");
    Frame(21);  // 0.42 s: faded in, the 3 s wait runs
    EXPECT_FLOAT_EQ(title()->NGWordNotify->alpha, 1);
    EXPECT_TRUE(title()->tweenNotify.IsActive());

    // A clean name while shown: hidden at once, and the pending fade-out never runs.
    Type(NameField(), "ゆき");
    EXPECT_FLOAT_EQ(title()->NGWordNotify->alpha, 0);
    EXPECT_FALSE(title()->tweenNotify.IsActive());
    // A marker value: if the cancelled fade-out still ran within these 4 s, the alpha would move
    // away from 0.5.
    title()->NGWordNotify->SetAlpha(0.5f);
    Frame(200);
    EXPECT_FLOAT_EQ(title()->NGWordNotify->alpha, 0.5f);
}

TEST_F(NameTest, TheStoredNameComesBackInTheNextRun) {
    EnterName("PLAYE");
    EXPECT_EQ(Stored(), "PLAYE");
    StartWorld(false);  // a new run over the same settings file
    EXPECT_EQ(NameField()->text(), "PLAYE");
    EXPECT_EQ(title()->PlayerName_->text, "PLAYE");
    EXPECT_EQ(title()->PlayerNameText_->text, "PLAYE");
    EXPECT_FLOAT_EQ(title()->PlayerNameText_->color.a, 1);

    // Without a stored name the game instance's name part is used; the default has none.
    platform->settings.DeleteKey("PLAYERNAME");
    platform->settings.Save();
    // The part after "/" is the name, here ゆき; the tag part before it plays no role in this label.
    gi()->PlayerNameTag = "A#B/ゆき";
    world->LoadScene("10_Title");
    Frame(2);
    EXPECT_EQ(title()->PlayerNameText_->text, "ゆき");
    gi()->PlayerNameTag = "騒がしい祭人";
    // Deleted once more so that this load also begins without a stored name. The string set above
    // has no "/", hence no name part, and the placeholder appears.
    platform->settings.DeleteKey("PLAYERNAME");
    world->LoadScene("10_Title");
    Frame(2);
    EXPECT_EQ(title()->PlayerNameText_->text, "おなまえ");
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 東京");
}

TEST_F(NameTest, TheIdentityStringJoinsTagAndName) {
    EnterName("ゆき");
    title()->DecisionTag("A", "B");
    // The label separates these two with a space, while the Japanese words in the next test are
    // joined without one. The identity string uses "#" in either case.
    EXPECT_EQ(title()->TagName_->text, "A B");
    title()->SetPlayerName();
    EXPECT_EQ(gi()->PlayerNameTag, "A#B/ゆき");
}

TEST_F(NameTest, TagsAtStartRandomRestoredOrFirstWords) {
    const auto firsts = tags()->WordList(0), seconds = tags()->WordList(1);
    // Guards the fixed indices used below, the highest being 7; a shorter list would be read past
    // its end.
    ASSERT_GE(firsts.size(), 24u);
    ASSERT_GE(seconds.size(), 24u);
    // The default string has no "#" or "/": both parts fall back to the first words.
    EXPECT_EQ(title()->FirstTagName, firsts.front());
    EXPECT_EQ(title()->SecondTagName, seconds.front());
    EXPECT_EQ(title()->TagName_->text, firsts.front() + seconds.front());

    // The tag is rebuilt from the string: the text before "#" is looked up in the first list, the
    // text up to "/" in the second.
    ReloadWithTag(firsts[5] + "#" + seconds[7] + "/ゆき");
    EXPECT_EQ(title()->FirstTagName, firsts[5]);
    EXPECT_EQ(title()->SecondTagName, seconds[7]);
    EXPECT_EQ(tags()->CurrentSelectID, 0);
    EXPECT_EQ(Black(), std::vector<std::string>{firsts[5]});

    // Each part falls back on its own. The unknown first word becomes the first entry, while the
    // known second word is kept.
    ReloadWithTag("ほげ#" + seconds[3] + "/x");
    EXPECT_EQ(title()->FirstTagName, firsts.front());
    EXPECT_EQ(title()->SecondTagName, seconds[3]);

    // The result is random, so the test asks only that each word is in its list and that the
    // decided tag equals the one shown in the panel.
    ReloadWithTag("");  // no tag yet: both random, decided at once
    EXPECT_NE(std::find(firsts.begin(), firsts.end(), title()->FirstTagName), firsts.end());
    EXPECT_NE(std::find(seconds.begin(), seconds.end(), title()->SecondTagName), seconds.end());
    EXPECT_EQ(title()->FirstTagName, Tag(0));
    EXPECT_EQ(title()->SecondTagName, Tag(1));
}

TEST_F(NameTest, TabsAndWordsChooseAndHighlight) {
    const auto seconds = tags()->WordList(1);
    title()->OpenSelectTagUI();
    // Half a second lets the panel finish sliding in, so the click lands on the tab where it comes
    // to rest.
    Frame(25);
    ClickOn(Control("SecondTab")->gameObject());
    EXPECT_EQ(tags()->CurrentSelectID, 1);
    EXPECT_EQ(tags()->SelectTagText_[0]->text, seconds[0]);
    EXPECT_EQ(tags()->SelectedText_[1]->color, Color(0, 0, 0, 1));
    EXPECT_NE(tags()->SelectedText_[0]->color, Color(0, 0, 0, 1));
    // The image index is the tag part, while the sprite index is the state: sprite 0 marks the
    // active tab and sprite 1 the other.
    EXPECT_EQ(tags()->SelectedImage_[1]->sprite, tags()->SelectedImageSprite_[0]);
    EXPECT_EQ(tags()->SelectedImage_[0]->sprite, tags()->SelectedImageSprite_[1]);

    ClickOn(Control("Word4")->gameObject());
    EXPECT_EQ(Tag(1), seconds[4]);
    EXPECT_EQ(Black(), std::vector<std::string>{seconds[4]});
    // Taken after the word was clicked but before it's decided. The last check needs this order:
    // the title's label must change on Decide, not on the click.
    const std::string shown = title()->TagName_->text;
    ClickOn(Control("Decide")->gameObject());
    EXPECT_EQ(title()->SecondTagName, seconds[4]);
    EXPECT_EQ(title()->TagName_->text, Tag(0) + seconds[4]);
    EXPECT_NE(title()->TagName_->text, shown);
}

TEST_F(NameTest, ALanguageSwitchShowsTheChosenTagInTheNewLanguage) {
    title()->OpenSelectTagUI();
    Frame(25);
    ClickOn(Control("SecondTab")->gameObject());
    ClickOn(Control("Word4")->gameObject());
    ClickOn(Control("Decide")->gameObject());
    // The lists follow the selected language, so the Japanese ones are copied before the switch.
    const auto jaFirsts = tags()->WordList(0), jaSeconds = tags()->WordList(1);
    // Gives the word's position, or the list's size when it isn't found; the assertion below rules
    // that out before the index is used.
    const auto at = [](const std::vector<std::string>& words, const std::string& word) {
        return std::find(words.begin(), words.end(), word) - words.begin();
    };
    const auto first = at(jaFirsts, Tag(0)), second = at(jaSeconds, Tag(1));
    ASSERT_LT(first, static_cast<long>(jaFirsts.size()));
    EXPECT_EQ(second, 4);

    world->localization().SetSelectedLocale("en");
    const auto firsts = tags()->WordList(0), seconds = tags()->WordList(1);
    EXPECT_EQ(firsts.front(), "Noisy");
    // The first word was never picked in this test, so its index is looked up; the second is index
    // 4 from the click. A switch keeps the index and changes the text, which requires the lists of
    // both languages to be in the same order.
    EXPECT_EQ(Tag(0), firsts[first]) << "the same word, in English";
    EXPECT_EQ(Tag(1), seconds[4]);
    EXPECT_EQ(tags()->SelectTagText_[0]->text, seconds[0]) << "the open list, in English";
    EXPECT_EQ(title()->TagName_->text, firsts[first] + " " + seconds[4]);

    world->localization().SetSelectedLocale("ja");
    EXPECT_EQ(Tag(0), jaFirsts[first]);
    EXPECT_EQ(title()->TagName_->text, jaFirsts[first] + jaSeconds[4]);
}

TEST_F(NameTest, ATagKeptFromAnEnglishVisitShowsInJapanese) {
    // Runs at once to fetch the English words, and puts the language back to Japanese before
    // anything is selected.
    const auto enSeconds = [&] {
        world->localization().SetSelectedLocale("en");
        auto words = tags()->WordList(1);
        world->localization().SetSelectedLocale("ja");
        return words;
    }();
    // Tells SelectTag which part the word belongs to. The word is English while the list is
    // Japanese, so entry 6 must be recognised across languages and shown as the Japanese entry 6.
    tags()->CurrentSelectID = 1;
    tags()->SelectTag(enSeconds[6]);
    EXPECT_EQ(Tag(1), tags()->WordList(1)[6]);
}

TEST_F(NameTest, HowToPagesWrapBothWays) {
    auto& pages = title()->TabUI_Description;
    const int n = static_cast<int>(pages.size());
    ASSERT_GE(n, 2);
    // Collects every visible page, so comparing with a single index also proves that the others
    // are hidden.
    auto shown = [&] {
        std::vector<int> on;
        for (int i = 0; i < n; ++i)
            if (pages[i]->activeSelf()) on.push_back(i);
        return on;
    };
    title()->OpenTabUI();
    EXPECT_EQ(shown(), std::vector<int>{0});
    EXPECT_FALSE(title()->SelectTagUI_->activeSelf());
    // One step back from page 0 lands on n - 1, and the next step forward returns to 0.
    title()->BackDescriptionUI();
    EXPECT_EQ(shown(), std::vector<int>{n - 1});
    title()->NextDescriptionUI();
    EXPECT_EQ(shown(), std::vector<int>{0});
    title()->OpenSetDescriptionUI(n - 1);
    title()->NextDescriptionUI();
    EXPECT_EQ(shown(), std::vector<int>{0});
    // Direct opening wraps as well: -1 gives the last page and n gives page 0, so a caller may
    // pass an index one step outside the range.
    title()->OpenSetDescriptionUI(-1);
    EXPECT_EQ(shown(), std::vector<int>{n - 1});
    title()->OpenSetDescriptionUI(n);
    EXPECT_EQ(shown(), std::vector<int>{0});

    // The panel slides in from below and fades in; closing slides it out and hides it.
    auto* tab = title()->TabUI_.get();
    auto* group = tab->GetComponent<engine::ui::CanvasGroup>();
    Frame(25);
    EXPECT_NEAR(tab->transform()->localPosition.y, title()->MordalFirstPosition, 1e-3);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(title()->ModalImage_->activeSelf());
    title()->CloseTabUI();
    // At 0.2 s the panel is still sliding and must stay active to be seen; after 15 more frames,
    // 0.5 s in all, it's hidden.
    Frame(10);
    EXPECT_TRUE(tab->activeSelf());
    Frame(15);
    EXPECT_FALSE(tab->activeSelf());
    EXPECT_FALSE(title()->ModalImage_->activeSelf());
    EXPECT_NEAR(tab->transform()->localPosition.y, -50, 1e-3);
}

TEST_F(NameTest, RoomSubPanelsSwitchAndFocusTheRoomName) {
    auto& panels = title()->TabUI_RoomSelect;
    title()->OpenRoomSelectUI(1);
    Frame();
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_TRUE(panels[1]->activeSelf());
    EXPECT_TRUE(title()->inputFieldCreateRoomName_->isFocused());
    title()->CloseRoomSelectUI();
    EXPECT_TRUE(panels[0]->activeSelf());
    EXPECT_FALSE(panels[1]->activeSelf());
}

TEST_F(NameTest, LinkConfirmationShowsTheTableRowAndOpensOnlyOnConfirm) {
    // The test platform's browser records addresses in Opened instead of showing them. The cast
    // fails on any other kind, which the assertion catches before it's used.
    auto* browser = dynamic_cast<engine::RecordingBrowser*>(platform->browser.get());
    ASSERT_NE(browser, nullptr);
    auto* site = Control<engine::ui::Text>("SiteName");
    auto* link = Control<engine::ui::Text>("SiteURL");
    const auto& rows = title()->ConfirmationURLTable_.GetList();
    ASSERT_GE(rows.size(), 2u);

    title()->OpenConfirmationURL(1);
    Frame();
    EXPECT_TRUE(title()->ConfirmationURL_->gameObject()->activeSelf());
    EXPECT_EQ(site->text, rows[1].Key);
    EXPECT_EQ(link->text, rows[1].Value);
    ClickOn(Control("Cancel")->gameObject());
    EXPECT_FALSE(title()->ConfirmationURL_->gameObject()->activeSelf());
    EXPECT_TRUE(browser->Opened.empty());

    title()->OpenConfirmationURL(0);
    Frame();
    ClickOn(Control("Open")->gameObject());
    EXPECT_EQ(browser->Opened, std::vector<std::string>{rows[0].Value});
    EXPECT_EQ(rows[0].Value, InstallSettings(platform->config).SitePageUrl("index.html"))
        << "the game's own page";
    EXPECT_EQ(rows[1].Value, InstallSettings(platform->config).SitePageUrl("howto.html"));
    world->localization().SetSelectedLocale("en");
    // The list is asked for again because its rows change with the language.
    EXPECT_EQ(title()->ConfirmationURLTable_.GetList().at(0).Value,
              InstallSettings(platform->config).SitePageUrl("en/index.html"));
    EXPECT_EQ(title()->ConfirmationURLTable_.GetList().at(0).Key, "Yomibi website");
    world->localization().SetSelectedLocale("ja");
    EXPECT_FALSE(title()->ConfirmationURL_->gameObject()->activeSelf());

    // The first index past the end, one far beyond it and a negative one. All three show empty
    // texts instead of a row.
    for (int past : {static_cast<int>(rows.size()), 99, -1}) {
        title()->OpenConfirmationURL(past);
        Frame();
        EXPECT_EQ(site->text, "");
        EXPECT_EQ(link->text, "");
        ClickOn(Control("Open")->gameObject());  // an empty link is refused by the browser
    }
    // Still just the address confirmed earlier; the three empty ones added nothing.
    EXPECT_EQ(browser->Opened.size(), 1u);
}

// Python's urllib with the reserved set escaped, hex digits lowered to match.
std::string PythonQuote(const std::filesystem::path& dir, const std::string& text) {
    const auto in = dir / "quote-in.txt";
    // The text travels in a file, so quotes and line breaks in it never meet the shell. The stream
    // is a temporary that closes at the end of this statement, which puts the bytes on disk before
    // python reads them.
    std::ofstream(in, std::ios::binary) << text;
    const std::string cmd =
        "python3 -c \"import sys,urllib.parse,re;"
        "t=open(sys.argv[1],'rb').read();"
        "q=urllib.parse.quote_plus(t,safe='()*');"
        "sys.stdout.write(re.sub('%[0-9A-F]{2}',lambda m:m.group(0).lower(),q))\" '" +
        in.string() + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(NameTest, TweetAddressesEscapeLikeAnIndependentEncoder) {
    std::string every;
    // Every ASCII code from 1 to 127, control characters included, so each character that is
    // escaped or kept is covered.
    for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
    const std::string cases[] = {
        "線香花火 でみんなと遊ぼう！",
        "two words and  two spaces",
        "@&;:<>=?\"'/\\!#%+$,{}|^[]`",
        every,
        "よみび\nhttps://example.com/a?b=c&d=e#f",
        "🎇 emoji ｶﾀｶﾅ",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const std::string expected = PythonQuote(root, text);
        // Stops here when the reference encoder gave nothing, so a missing python3 isn't reported
        // as an escaping error.
        ASSERT_FALSE(expected.empty()) << "python3 gave nothing";
        EXPECT_EQ(EscapeURL(text), expected);
    }

    auto* browser = dynamic_cast<engine::RecordingBrowser*>(platform->browser.get());
    const std::string host = InstallSettings(platform->config).TweetHost();
    title()->OpenTwitterURL();
    ASSERT_EQ(browser->Opened.size(), 1u);
    EXPECT_EQ(browser->Opened[0],
              host + "/intent/tweet?text=" + PythonQuote(root, title()->TestTweetText) +
                  "&hashtags=" + PythonQuote(root, title()->TestTweetHashtag));

    // The picture tweet waits for the end of the frame; its text is a whole escaped address.
    title()->TweetWithScreenshot();
    // Nothing new yet: the address is opened only once the frame has run.
    EXPECT_EQ(browser->Opened.size(), 1u);
    Frame();
    ASSERT_EQ(browser->Opened.size(), 2u);
    const std::string page = InstallSettings(platform->config).SitePageUrl("index.html");
    EXPECT_EQ(page.rfind("http://127.0.0.1:", 0), 0u) << "the game's own page: " << page;
    // The inner address is complete and already escaped. It then becomes the text of an outer one,
    // so it's escaped a second time, and its own %2f turns into %252f.
    const std::string inner =
        host + "/intent/tweet?text=" + EscapeURL(page + " #Yomibi") + "&hashtags=Yomibi";
    EXPECT_EQ(browser->Opened[1],
              host + "/intent/tweet?text=" + PythonQuote(root, inner) + "&hashtags=Yomibi");
}

TEST_F(NameTest, TheTweetButtonPostsTheProductPostInTheSelectedLanguage) {
    auto* browser = dynamic_cast<engine::RecordingBrowser*>(platform->browser.get());
    ClickOn(Control("Tweet")->gameObject());
    Frame();
    ASSERT_EQ(browser->Opened.size(), 1u);
    EXPECT_EQ(browser->Opened[0], title()->ScreenshotTweetURL());
    EXPECT_EQ(browser->Opened[0].find("YomibiTest"), std::string::npos) << "not the test post";
    // A slash escaped twice: "/" becomes %2f, then its percent sign becomes %25, giving %252f.
    // Finding it shows that the page address sits inside the nested post.
    EXPECT_NE(browser->Opened[0].find("site%252findex.html"), std::string::npos);

    world->localization().SetSelectedLocale("en");
    ClickOn(Control("Tweet")->gameObject());
    Frame();
    ASSERT_EQ(browser->Opened.size(), 2u);
    // The English post leads to the page under "en", so the address is built for the language at
    // the time of the click.
    EXPECT_NE(browser->Opened[1].find("site%252fen%252findex.html"), std::string::npos);
}

TEST_F(NameTest, CopyFolderPutsTheDataFolderOnTheClipboard) {
    title()->SetClipBoard();
    EXPECT_EQ(platform->clipboard->GetText(), platform->paths.DataFolder().string());
}

}  // namespace
}  // namespace game::test
