#pragma once

#include "engine/assets/Reflection.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>
#include <vector>

/// The coin roulette shown after a rewarded ad: the digit slots spin and stop one after the other,
/// most significant first, and twice the number they show is paid. With three slots the reward is
/// even and between 200 and 1998 coins.
class RandomCoins : public eng::Component {
    FLIPFALL_COMPONENT(RandomCoins, eng::Component)
public:
    static constexpr float kStartDelay = 0.5f; // s of scaled time before the first spin
    static constexpr int kSpinsPerSlot = 80;
    static constexpr int kRollSoundEvery = 3;       // spins between two ticks
    static constexpr float kSpinInterval = 0.016f;  // s of scaled time between spins
    static constexpr int kRewardFactor = 2;         // coins per point of the number shown
    static constexpr float kShowResultTime = 1.75f; // s of scaled time before the panel fades out

    std::vector<eng::Ref<eng::Text>> randomSlots;    // digit slots, most significant first
    eng::Ref<eng::Text> totalRewardText;             // "+614$"
    eng::Color notSetColor{0.6f, 0.6f, 0.6f, 1.0f};  // a digit still spinning
    eng::Color setColor{1.0f, 0.776f, 0.039f, 1.0f}; // a fixed digit
    eng::Ref<eng::AudioSource> audioSource;          // plays both clips
    std::string coinRollSound;                       // clip name under Sounds, ticks while spinning
    std::string coinWinSound;                        // clip name under Sounds, when a digit is fixed

    /// Where a fixed digit comes from: a uniform integer in [minDigit, maxDigit]. Empty: the engine's
    /// shared random generator, as the spinning digits. Code only (tests script the result here).
    std::function<int(int minDigit, int maxDigit)> drawFixedDigit;

    static void Describe(eng::TypeBuilder<RandomCoins>& t);

    /// Starts the roulette; it pays and fades the panel out by itself.
    void GetCoinsValue();
    bool spinning() const { return roulette_.IsRunning(); }

private:
    eng::Routine randomizeCoins();
    void PlaySound(const std::string& clipName);
    int FixedDigit(int minDigit, int maxDigit);

    eng::RoutineHandle roulette_;
};
