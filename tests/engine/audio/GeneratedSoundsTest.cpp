/*
 * Checks the WAV files in the generated Sounds folder from four sides: their levels, the loop join
 * of the music, playback through the engine, and byte equality with a fresh run of the tool. Three
 * of the tests walk the one list of names, with the name in each trace; the music test reads its
 * single file. Samples come in through Read, which turns an unreadable file into a test failure
 * plus an empty sound.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

// The sounds the game plays by name, and what the build's sound tool must have made of them.

namespace eng {
namespace {

namespace fs = std::filesystem;

const fs::path kSounds = fs::path(FLIPFALL_GENERATED_ASSETS_DIR) / "Sounds";

constexpr const char* kNames[] = {
    "background-music", "swoosh",       "explosion",     "gun-shot", "rifle-shot-2", "bone-crack",
    "death-splat",      "SlowmotionIn", "SlowmotionOut", "scream_0", "scream_2",     "scream_3",
    "impact_4",         "impact_5",     "impact_3",      "impact_1",
};

PcmSound Read(const std::string& name) {
    std::string error;
    auto sound = ReadWavFile(kSounds / (name + ".wav"), error);
    EXPECT_TRUE(sound) << error;
    return sound ? *sound : PcmSound{};
}

// Covers the half-open range [from, to) and returns a fraction of full scale: samples all at 16384
// give 0.5. The caller must keep from <= to <= s.size(), as to - from is unsigned. An empty range
// gives 0 because the divisor is held at 1 or more.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(to - from, 1))) / 32768.0;
}

TEST(GeneratedSounds, EveryNameIsAFullLevelMonoClipThatNeverClips) {
    uintmax_t total = 0;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(kSounds / (std::string(name) + ".wav")));
        total += fs::file_size(kSounds / (std::string(name) + ".wav"));
        const PcmSound s = Read(name);
        EXPECT_EQ(s.channels, 1);
        EXPECT_EQ(s.sampleRate, 44100);
        EXPECT_GT(s.length(), 0.3);
        // The samples are widened to int before std::abs, so -32768 counts as 32768 and fails the
        // upper bound instead of overflowing.
        int peak = 0;
        for (const int16_t v : s.samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 16000);                               // above -6 dBFS
        EXPECT_LT(peak, 32000);                               // headroom: nothing reaches full scale
        EXPECT_GT(Rms(s.samples, 0, s.samples.size()), 0.05); // above -26 dBFS on average
    }
    // One minute of 16-bit mono at 44100 Hz already takes about 5.3 MB of these 20 MiB, so longer
    // music soon breaks this bound.
    EXPECT_LT(total, 20u * 1024 * 1024);
}

TEST(GeneratedSounds, TheMusicIsAMinuteOrMoreAndLoopsWithoutASeam) {
    const PcmSound music = Read("background-music");
    const auto& s = music.samples;
    // Fatal on purpose: front(), back() and size() - half below need a long, non-empty sound.
    ASSERT_GE(music.length(), 60.0);
    // The step from the last sample to the first is no larger than the music's own steps.
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i)
        steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts at this index the value a full sort would put there, without sorting the rest; the
    // steps are no longer in time order afterwards. For 100 steps the index is 99.
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
    const int p99 = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), p99);
    // No fade at either end: the level runs on across the join.
    const size_t half = 22050;
    // Each window is 22050 samples, half a second at 44100 Hz.
    const double head = Rms(s, 0, half), tail = Rms(s, s.size() - half, s.size());
    EXPECT_GT(head, 0.05);
    EXPECT_NEAR(tail / head, 1.0, 0.5);
}

TEST(GeneratedSounds, EveryClipIsHeardThroughTheEngine) {
    Engine engine;
    AudioSystem& audio = AudioSystem::Of(engine);
    ASSERT_TRUE(audio.SetOutput(AudioOutput::Loopback));
    SceneObject& o = engine.CreateObject("speaker");
    auto* source = o.AddComponent<AudioSource>();
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        AudioClip* clip = AudioClip::Load(name); // from the default asset folders
        ASSERT_NE(clip, nullptr);
        source->PlayOneShot(clip);
        // Two values per frame, and at most one second of each clip, so the long music does not
        // make the test render minutes.
        std::vector<int16_t> out(2 * size_t(AudioSystem::kLoopbackRate * std::min(clip->length(), 1.0f)));
        ASSERT_TRUE(audio.RenderSamples(out));
        int peak = 0;
        for (const int16_t v : out)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 4000);
        // The same source plays every clip; without the stop, the rest of a longer clip could lift
        // the next one's peak.
        source->Stop();
    }
}

TEST(GeneratedSounds, TheToolMakesTheSameFilesEveryTime) {
    const fs::path tool = fs::path(FLIPFALL_BUILD_DIR) / "tools" / "sounds" / "flipfall_sounds";
    ASSERT_TRUE(fs::is_regular_file(tool)) << tool;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path again = fs::temp_directory_path() / ("flipfall_sounds_" + std::to_string(::getpid()));
    ASSERT_EQ(std::system(("\"" + tool.string() + "\" \"" + again.string() + "\"").c_str()), 0);
    auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".wav";
        // Compared as a bool, so a mismatch reports the traced name and not the bytes.
        EXPECT_TRUE(bytes(again / file) == bytes(kSounds / file));
    }
    fs::remove_all(again);
}

} // namespace
} // namespace eng
