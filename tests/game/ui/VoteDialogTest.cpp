/*
 * Walks the rating dialog through its screens by pressing its real buttons and compares which
 * screens are active and what was stored. A rating of four or five leads to a question about the
 * store, while three or fewer goes straight to the thanks. The rating and the decision are kept
 * under separate keys: the decision is 0 while open, 1 once the store was accepted and -1 when the
 * flow ended without it. Both 1 and -1 count as having voted.
 */
#include "game/ui/VoteDialog.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/System.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

namespace {

/// The vote flow from its template "UI/VoteDialog"; store pages are recorded instead of opened.
class VoteDialogTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use vote
        // without checking it.
        eng::SceneObject* source = eng::Resources::Load("UI/VoteDialog");
        ASSERT_NE(source, nullptr);
        vote = engine.Instantiate(*source)->GetComponent<VoteDialog>();
        ASSERT_NE(vote, nullptr);
        // Takes the place of the call that opens a page and reports success. The address arrives
        // as a view, so it is copied into a string that outlives the call.
        vote->openAddress = [this](std::string_view address) {
            opened.emplace_back(address);
            return true;
        };
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    // Adding one half rounds to the nearest frame count: 0.5 s at 0.05 s is 10 frames, even if the
    // float quotient falls just under 10. The default gives the screens time to change after a
    // press.
    void Run(float seconds = 0.5f) {
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            engine.RunFrame(kDt);
    }
    /// Presses the button at `path` below the dialog, as a tap would.
    void Tap(const std::string& path) {
        // Press is called directly on the button, so the active check is what makes a press on a
        // hidden screen fail. A failed assertion here leaves only Tap, not the test that called
        // it.
        eng::Transform* t = vote->sceneObject().transform().Find(path);
        ASSERT_NE(t, nullptr) << path;
        ASSERT_TRUE(t->sceneObject().activeInHierarchy()) << path;
        t->sceneObject().GetComponent<eng::Button>()->Press();
        Run();
    }
    /// Which screens are active: background, stars, ask to vote, thanks.
    std::array<bool, 4> Shown() const {
        return {vote->background->activeSelf(), vote->dialogGraphics->activeSelf(),
                vote->askToVoteDialog->activeSelf(), vote->thanksDialogGraphics->activeSelf()};
    }
    // A missing key reads as 0, the same as undecided.
    int decision() const { return prefs.GetInt(VoteDialog::kVoteDecisionKey, 0); }

    eng::Prefs prefs;
    eng::Engine engine;
    VoteDialog* vote = nullptr;
    std::vector<std::string> opened;
};

TEST_F(VoteDialogTest, FourStarsAskForTheStoreAndYesOpensItsPage) {
    EXPECT_FALSE(VoteDialog::PlayerHasVoted());
    vote->ShowVoteDialog();
    Run();
    EXPECT_EQ(Shown(), (std::array<bool, 4>{true, true, false, false}));

    Tap("StarsDialog/Stars/Star4");
    // The rating is stored at the star press, before the store question is answered.
    EXPECT_EQ(prefs.GetInt(VoteDialog::kVoteKey, 0), 4);
    EXPECT_EQ(decision(), 0); // not decided yet
    EXPECT_EQ(Shown(), (std::array<bool, 4>{true, false, true, false}));
    EXPECT_TRUE(opened.empty());

    Tap("AskToVoteDialog/VoteYesButton");
    EXPECT_EQ(decision(), 1);
    EXPECT_TRUE(VoteDialog::PlayerHasVoted());
    EXPECT_EQ(Shown(), (std::array<bool, 4>{true, false, false, true}));
    // Fatal, because the next check indexes the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              std::string(VoteDialog::kStoreDetailsAddress) + eng::System::ApplicationIdentifier());
    EXPECT_TRUE(eng::System::IsWebAddress(opened[0]));

    // Leaving the thanks also takes down the background, which stayed up through the whole flow.
    Tap("ThanksDialog/ContinueButton");
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(VoteDialogTest, ThreeStarsOrFewerEndTheFlowWithThanksAndNoStore) {
    for (const int rating : {1, 2, 3}) {
        SCOPED_TRACE(rating);
        // Wipes the previous round's rating and decision, so the -1 below must come from this
        // round.
        prefs.DeleteAll();
        vote->ShowVoteDialog();
        Run();
        Tap("StarsDialog/Stars/Star" + std::to_string(rating));
        EXPECT_EQ(prefs.GetInt(VoteDialog::kVoteKey, 0), rating);
        EXPECT_EQ(decision(), -1);
        EXPECT_TRUE(VoteDialog::PlayerHasVoted());
        EXPECT_EQ(Shown(), (std::array<bool, 4>{true, false, false, true}));
        vote->CloseAllDialogs();
        Run();
        EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false}));
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(VoteDialogTest, DecliningTheStoreIsFinalToo) {
    vote->ShowVoteDialog();
    Run();
    Tap("StarsDialog/Stars/Star5");
    Tap("AskToVoteDialog/VoteNoButton");
    // Refusing ends the flow with the same -1 as a low rating, but the five stars stay stored.
    EXPECT_EQ(decision(), -1);
    EXPECT_EQ(prefs.GetInt(VoteDialog::kVoteKey, 0), 5);
    EXPECT_EQ(Shown(), (std::array<bool, 4>{true, false, false, true}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(VoteDialogTest, TheStorePageIsASetting) {
    vote->storePageAddress = "https://example.org/flipfall";
    // Called without ShowVoteDialog, so the background was never raised and only the thanks screen
    // shows.
    vote->OpenVotePage();
    Run();
    ASSERT_EQ(opened.size(), 1u);
    // A configured address is used as it stands, with no application identifier appended.
    EXPECT_EQ(opened[0], "https://example.org/flipfall");
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(VoteDialogTest, EveryStarPassesItsOwnRating) {
    for (int rating = 1; rating <= 5; ++rating) {
        // The store is not wiped between rounds: the dialog opens again after a vote, and each new
        // rating replaces the last.
        vote->ShowVoteDialog();
        Run();
        Tap("StarsDialog/Stars/Star" + std::to_string(rating));
        EXPECT_EQ(prefs.GetInt(VoteDialog::kVoteKey, 0), rating);
        // Needed for either outcome, as ratings up to three end on the thanks and higher ones on
        // the store question.
        vote->CloseAllDialogs();
        Run();
    }
}

} // namespace
