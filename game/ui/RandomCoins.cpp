/*
 * Plays the coin roulette as a routine. GetCoinsValue starts randomizeCoins and keeps its handle,
 * which is what spinning() asks. The routine spins the open slots, fixes them from left to right
 * while adding up the number, pays the reward, and fades the panel out after a pause.
 */
#include "game/ui/RandomCoins.h"

#include "engine/core/Random.h"
#include "game/core/GameData.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

FLIPFALL_REGISTER_COMPONENT(RandomCoins);

namespace {

/// The scene's in-game display, reached through the canvas hub.
InGameCanvasController* SceneDisplay() {
    // Looked up again for each use, so the routine holds no display pointer across a wait.
    const CanvasManager* hub = CanvasManager::instance.Get();
    return hub ? hub->inGameCanvasController.Get() : nullptr;
}

} // namespace

void RandomCoins::Describe(eng::TypeBuilder<RandomCoins>& t) {
    t.Field("randomSlots", &RandomCoins::randomSlots)
        .Field("totalRewardText", &RandomCoins::totalRewardText)
        .Field("notSetColor", &RandomCoins::notSetColor)
        .Field("setColor", &RandomCoins::setColor)
        .Field("audioSource", &RandomCoins::audioSource)
        .Field("coinRollSound", &RandomCoins::coinRollSound)
        .Field("coinWinSound", &RandomCoins::coinWinSound)
        .Operation("GetCoinsValue", &RandomCoins::GetCoinsValue);
}

void RandomCoins::GetCoinsValue() {
    roulette_ = StartRoutine(randomizeCoins());
}

void RandomCoins::PlaySound(const std::string& clipName) {
    eng::AudioSource* source = audioSource.Get();
    if (!source || clipName.empty()) return;
    if (eng::AudioClip* clip = eng::AudioClip::Load(clipName)) source->PlayOneShot(clip);
}

int RandomCoins::FixedDigit(int minDigit, int maxDigit) {
    if (drawFixedDigit) return drawFixedDigit(minDigit, maxDigit);
    // Range leaves out its upper bound, hence the + 1: digits 0 to 9 need Range(0, 10).
    return eng::Random::Global().Range(minDigit, maxDigit + 1);
}

eng::Routine RandomCoins::randomizeCoins() {
    int value = 0;
    // The first slot counts hundreds, which suits three slots; a fourth would have place 0 and add
    // nothing. Digits 3, 0 and 7 make 300 + 0 + 7 = 307, and a reward of 614.
    int place = 100;
    if (eng::Text* total = totalRewardText.Get()) total->text.clear();
    for (const auto& slot : randomSlots)
        if (eng::Text* text = slot.Get()) text->color = notSetColor;
    co_await eng::WaitSeconds{kStartDelay};

    for (size_t i = 0; i < randomSlots.size(); ++i) {
        for (int spin = 0; spin < kSpinsPerSlot; ++spin) {
            // Starts at slot i, so digits already fixed stay put while the rest keep spinning.
            for (size_t j = i; j < randomSlots.size(); ++j) {
                const int digit = eng::Random::Global().Range(0, 10);
                if (eng::Text* text = randomSlots[j].Get()) text->text = std::to_string(digit);
            }
            // Ticks on spins 0, 3, up to 78: 27 times per slot. The 80 waits take at least 1.28 s.
            if (spin % kRollSoundEvery == 0) PlaySound(coinRollSound);
            co_await eng::WaitSeconds{kSpinInterval};
        }
        // The first slot never stops at 0, so the number keeps all its digits.
        const int digit = FixedDigit(i == 0 ? 1 : 0, 9);
        value += digit * place;
        place /= 10;
        if (eng::Text* text = randomSlots[i].Get()) {
            text->text = std::to_string(digit);
            text->color = setColor;
        }
        PlaySound(coinWinSound);
    }

    const int reward = value * kRewardFactor;
    if (eng::Text* total = totalRewardText.Get()) total->text = "+" + std::to_string(reward) + "$";
    GameData& data = *GameData::instance();
    // Paid before the pause below, so the coins do not depend on the routine reaching the fade.
    data.money(data.money() + reward);
    if (InGameCanvasController* display = SceneDisplay()) display->UpdateMoneyText();

    co_await eng::WaitSeconds{kShowResultTime};
    if (InGameCanvasController* display = SceneDisplay()) display->FadeCoinsRandomAlpha(false);
    co_await eng::NextFrame{};
}
