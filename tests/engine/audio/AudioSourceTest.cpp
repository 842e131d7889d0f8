/*
 * Checks sound playback from clip files on disk to the mixed samples, using generated sine tones
 * in a temporary asset root. The tests fall into three groups by output: a real OpenAL device,
 * where voices are inspected through OpenAL itself; no output, where calls must stay silent; and a
 * loopback output, where a test mixes samples on request and measures them. Sources belong to an
 * engine, and its audio system opens the output on first use, so a test that wants a particular
 * output must choose it before anything plays. Running a frame is what frees finished voices and
 * refills streamed ones.
 */
#include "engine/audio/AudioSource.h"

#include "engine/assets/Resources.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

// The tests hear through OpenAL Soft's null output unless the caller chose another.
[[maybe_unused]] static const bool gNullOutput = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

namespace eng {
namespace {

namespace fs = std::filesystem;

// Builds a sine with a peak of 20000, well inside the 16-bit limit of 32767. Samples are
// interleaved and every channel of a frame gets the same value.
PcmSound Tone(double seconds, double hz, int channels = 1, int rate = 44100) {
    PcmSound s;
    s.channels = channels;
    s.sampleRate = rate;
    // Rounded, because a product such as 0.1 * 44100 may land just below a whole number and a
    // plain cast would then drop a frame. 0.25 s at 44100 gives 11025 frames.
    const size_t frames = size_t(std::lround(seconds * rate));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples.push_back(int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * hz * double(i) / rate))));
    return s;
}

/// An asset root of its own with a few clips, and an engine.
class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("flipfall_audio_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates Sounds as well, being its parent. Both must exist before the writes below.
        fs::create_directories(root / "Sounds" / "Voices");
        Write("tone", Tone(0.25, 440.0));
        Write("stereo", Tone(0.5, 220.0, 2, 22050));
        Write("Voices/hey", Tone(0.1, 300.0));
        // Cutting the encoded file in half leaves the header whole but promises more samples than
        // follow, which is the "truncated file" case.
        std::vector<uint8_t> broken = EncodeWav(Tone(0.1, 300.0));
        broken.resize(broken.size() / 2);
        std::ofstream(root / "Sounds" / "broken.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
        // The roots are shared by the whole process, so the previous ones are kept for TearDown.
        savedRoots = Assets::Roots();
        Assets::SetRoots({root});
        // Tests count log lines exactly, so nothing from setup or an earlier test may remain.
        Log::Clear();
    }
    void TearDown() override {
        Assets::SetRoots(savedRoots);
        fs::remove_all(root);
    }
    void Write(const std::string& name, const PcmSound& sound) {
        std::string error;
        // ASSERT returns from Write only, not from its caller. During SetUp the fatal failure
        // still keeps the test body from running.
        ASSERT_TRUE(WriteWavFile(root / "Sounds" / (name + ".wav"), sound, error)) << error;
    }

    // The engine owns the object and its source. The reference stays good until the object is
    // destroyed and the frame that follows has ended.
    AudioSource& NewSource(const std::string& clip = "tone") {
        SceneObject& o = engine.CreateObject("speaker");
        auto* source = o.AddComponent<AudioSource>();
        source->SetClip(clip);
        return *source;
    }
    AudioSystem& audio() { return AudioSystem::Of(engine); }

    fs::path root;
    std::vector<fs::path> savedRoots;
    Engine engine;
};

// Asks OpenAL directly, so it sees what reached the voice and not what the component remembers.
// The query goes to the current context. On an invalid voice OpenAL leaves v alone, and -1 matches
// none of the gains or pitches expected here.
float SourceFloat(unsigned voice, ALenum what) {
    ALfloat v = -1.0f;
    alGetSourcef(voice, what, &v);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Clips

TEST_F(AudioTest, ClipsLoadByNameWithTheirLengthAndAreCached) {
    struct Case {
        const char* name;
        const char* clipName;
        float length;
        int channels;
        int frequency;
    };
    // The first three rows spell the same clip differently: the "Sounds/" prefix and the extension
    // are dropped from the clip's name, while a subfolder such as "Voices/" stays.
    const Case cases[] = {
        {"tone", "tone", 0.25f, 1, 44100},
        {"Sounds/tone", "tone", 0.25f, 1, 44100},
        {"tone.wav", "tone", 0.25f, 1, 44100},
        {"stereo", "stereo", 0.5f, 2, 22050},
        {"Voices/hey", "Voices/hey", 0.1f, 1, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip* clip = AudioClip::Load(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), c.clipName);
        EXPECT_FLOAT_EQ(clip->length(), c.length);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.frequency);
        // Loading again by the short name must give the same pointer, so the spellings share one
        // cached clip.
        EXPECT_EQ(AudioClip::Load(c.clipName), clip);
    }
    EXPECT_FALSE(Log::Contains("Audio:")); // decoding alone opens no output
}

TEST_F(AudioTest, MissingOrDamagedClipsAreOneErrorEach) {
    // Each load fails three times over, but each reason may be logged only once. A source that
    // keeps asking for a bad clip must not flood the log.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AudioClip::Load("nothing"), nullptr);
        EXPECT_EQ(AudioClip::Load("broken"), nullptr);
        EXPECT_EQ(AudioClip::Load("../tone"), nullptr);
    }
    EXPECT_EQ(Log::Count("Sound clip \"nothing\" not found"), 1);
    EXPECT_EQ(Log::Count("Sound clip \"broken\": "), 1);
    EXPECT_TRUE(Log::Contains("broken.wav: truncated file"));
    EXPECT_EQ(Log::Count("not a clip name"), 1);
}

TEST_F(AudioTest, LoadAllGivesEveryClipOfTheFolderInNameOrder) {
    std::vector<std::string> names;
    for (AudioClip* clip : AudioClip::LoadAll())
        names.push_back(clip->name());
    // The broken file is reported and left out; the subfolder is not part of the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"stereo", "tone"}));
    EXPECT_TRUE(Log::Contains("Sound clip \"broken\""));
}

// A clip is read whole only when it is first played: loading reads its header, and a game running
// silent never reads the samples at all. A file gone by then is one error, and the clip stays silent.
TEST_F(AudioTest, SamplesAreReadWhenFirstPlayedAndNeverWhenSilent) {
    // With a device the missing file is noticed when samples are needed, giving one error; without
    // output nobody asks for them, giving none.
    const struct {
        const char* what;
        AudioOutput output;
        int errors;
    } cases[] = {{"heard", AudioOutput::Device, 1}, {"silent", AudioOutput::None, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, because the round before deleted it.
        Write("gone", Tone(0.25, 440.0));
        Log::Clear();
        Engine other;
        // The output has to be chosen before the first sound, since SetOutput is refused once
        // opening has been tried.
        ASSERT_TRUE(AudioSystem::Of(other).SetOutput(c.output));
        AudioClip* clip = AudioSystem::Of(other).LoadClip("gone");
        ASSERT_NE(clip, nullptr);
        EXPECT_FLOAT_EQ(clip->length(), 0.25f);
        // Removed between loading and playing: the length is already known from the header, and
        // only the samples can still be missing.
        fs::remove(root / "Sounds" / "gone.wav");
        SceneObject& o = other.CreateObject("speaker");
        auto* source = o.AddComponent<AudioSource>();
        // Playing twice shows that the failed read is not reported again.
        for (int i = 0; i < 2; ++i) {
            source->PlayOneShot(clip);
            other.RunFrame(0.02f);
        }
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(Log::Count("gone.wav: cannot open the file"), c.errors);
    }
}

// ---------------------------------------------------------------------------------------------
// Sources on a real output (OpenAL Soft's null device in the test environment)

TEST_F(AudioTest, PlayStopAndOneShotsDriveRealVoices) {
    AudioSource& source = NewSource();
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    // Play opened the output; creating the source and setting its clip do not need one.
    ASSERT_TRUE(audio().hasDevice());
    EXPECT_FALSE(audio().deviceName().empty());
    EXPECT_EQ(Log::Count("Audio: output \""), 1);

    // This is the OpenAL source of the main clip. 0 means that there is none, as further down when
    // only a one-shot plays.
    const unsigned voice = source.nativeVoice();
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(alIsSource(voice));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(audio().voiceCount(), 1u);

    // One-shots come on top without touching the main clip.
    source.PlayOneShot(AudioClip::Load("stereo"), 0.5f);
    source.PlayOneShot(AudioClip::Load("tone"));
    EXPECT_EQ(source.oneShotCount(), 2u);
    EXPECT_EQ(source.nativeVoice(), voice);
    // One voice for the main clip and one for each of the two one-shots.
    EXPECT_EQ(audio().voiceCount(), 3u);

    source.Pause();
    // A one-shot alone counts as playing, so false here means that the pause held the one-shots
    // too, not just the main clip.
    EXPECT_FALSE(source.isPlaying());
    source.UnPause();
    EXPECT_TRUE(source.isPlaying());

    // Stop ends the one-shots along with the main clip and deletes the OpenAL sources, so the old
    // voice number is no longer valid.
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.oneShotCount(), 0u);
    EXPECT_EQ(audio().voiceCount(), 0u);
    EXPECT_FALSE(alIsSource(voice));

    // A one-shot alone is playing too.
    source.PlayOneShot(AudioClip::Load("tone"));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.nativeVoice(), 0u);
    // A null clip is ignored, so the count stays at the one from before.
    source.PlayOneShot(nullptr);
    EXPECT_EQ(source.oneShotCount(), 1u);
}

TEST_F(AudioTest, DestroyingOrDisablingTheObjectReleasesItsVoices) {
    AudioSource& destroyed = NewSource();
    // Looping keeps this voice from ending by itself, so its disappearance below can only come
    // from Destroy.
    destroyed.SetLoop(true);
    destroyed.Play();
    destroyed.PlayOneShot(AudioClip::Load("tone"));
    const unsigned voice = destroyed.nativeVoice();
    ASSERT_TRUE(alIsSource(voice));
    AudioSource& disabled = NewSource();
    disabled.Play();
    // Two voices on the first source, main clip and one-shot, and one on the second.
    ASSERT_EQ(audio().voiceCount(), 3u);

    // The voices must go at once, although the object's memory lasts until the end of the frame. 3
    // minus 2 leaves the other source's voice.
    engine.Destroy(destroyed.sceneObject());
    EXPECT_FALSE(alIsSource(voice));
    EXPECT_EQ(audio().voiceCount(), 1u);

    disabled.sceneObject().SetActive(false);
    EXPECT_EQ(audio().voiceCount(), 0u);
    EXPECT_FALSE(disabled.isPlaying());
    // An inactive source does not start.
    disabled.Play();
    EXPECT_EQ(audio().voiceCount(), 0u);
    disabled.sceneObject().SetActive(true);
    disabled.Play();
    EXPECT_TRUE(disabled.isPlaying());

    // Freeing the destroyed source must not release anything a second time or touch the voice that
    // is still playing.
    engine.RunFrame(0.02f); // the frame end frees the destroyed object's memory
    EXPECT_EQ(audio().voiceCount(), 1u);
}

TEST_F(AudioTest, VolumeIsClampedAndReachesTheVoice) {
    AudioSource& source = NewSource();
    source.Play();
    // Only the first entry spells out std::pair; it fixes the type for the bare braces after it.
    // Volume is held to 0 to 1, so -1 becomes 0 and 2 becomes 1, both in the component and on the
    // voice.
    for (const auto& [set, expected] : {std::pair{-1.0f, 0.0f}, {0.3f, 0.3f}, {2.0f, 1.0f}, {1.0f, 1.0f}}) {
        SCOPED_TRACE(set);
        source.SetVolume(set);
        EXPECT_FLOAT_EQ(source.volume(), expected);
        EXPECT_FLOAT_EQ(SourceFloat(source.nativeVoice(), AL_GAIN), expected);
    }
    // Pitch has a floor of 0: -2 is stored and passed on as 0.
    source.SetPitch(-2.0f);
    EXPECT_FLOAT_EQ(source.pitch(), 0.0f);
    EXPECT_FLOAT_EQ(SourceFloat(source.nativeVoice(), AL_PITCH), 0.0f);
    source.SetPitch(0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(source.nativeVoice(), AL_PITCH), 0.5f);
}

TEST_F(AudioTest, DataLoadedSourcesAreClampedAndPlayOnStart) {
    const Json node = Json::parse(R"({"name": "radio", "components": [
        {"type": "AudioSource", "clip": "tone", "loop": true, "volume": 3, "pitch": 1.5, "playOnStart": true}]})");
    std::vector<std::string> errors;
    SceneObject* radio = BuildObject(engine, node, "test", errors);
    ASSERT_NE(radio, nullptr) << (errors.empty() ? "" : errors.front());
    AudioSource* source = radio->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    // The 3 from the file is clamped just as SetVolume would do it.
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    // Building the object does not start the sound; playOnStart takes effect in the first frame.
    EXPECT_FALSE(source->isPlaying());

    engine.RunFrame(0.02f);
    ASSERT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clipName(), "tone");
    // The pitch was set before any voice existed, so Play has to hand the stored values to the new
    // voice.
    EXPECT_FLOAT_EQ(SourceFloat(source->nativeVoice(), AL_PITCH), 1.5f);
    ALint looping = 0;
    alGetSourcei(source->nativeVoice(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);

    // The time scale leaves playback alone.
    engine.time().SetTimeScale(0.1f);
    engine.RunFrame(0.02f);
    EXPECT_TRUE(source->isPlaying());
    // With the time scale at 0.1 the pitch is still 1.5 and not 0.15.
    EXPECT_FLOAT_EQ(SourceFloat(source->nativeVoice(), AL_PITCH), 1.5f);
}

TEST_F(AudioTest, ListenerAndMasterVolumeScaleWhatIsHeard) {
    // Starts from -1, which no gain can be, so a query that fails is not mistaken for silence.
    auto listenerGain = [] {
        ALfloat gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    };
    // Opens the output. Without it there would be no OpenAL context whose listener could be read.
    NewSource().Play();
    EXPECT_FLOAT_EQ(listenerGain(), 1.0f);
    audio().SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);
    audio().SetMasterVolume(7.0f);
    EXPECT_FLOAT_EQ(audio().masterVolume(), 1.0f);

    SceneObject& ears = engine.CreateObject("ears");
    auto* listener = ears.AddComponent<AudioListener>();
    listener->SetVolume(0.25f);
    audio().SetMasterVolume(0.5f);
    engine.RunFrame(0.02f);
    // Listener volume times master volume: 0.25 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(listenerGain(), 0.125f);
    engine.Destroy(ears);
    // No frame runs in between, so destroying the listener must take its factor out immediately
    // and leave the master's 0.5.
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);
}

// OpenAL's current context is shared by the whole process, so two audio systems could easily act
// on each other's voices. Each call here must reach its own engine's output.
TEST_F(AudioTest, TwoEnginesKeepTheirOwnOutputs) {
    AudioSource& first = NewSource();
    first.Play();
    {
        // The inner scope destroys this engine while its sound is still playing. The first engine
        // must be able to play again afterwards.
        Engine other;
        SceneObject& o = other.CreateObject("other");
        auto* second = o.AddComponent<AudioSource>();
        second->SetClip("stereo");
        second->Play();
        EXPECT_TRUE(second->isPlaying());
        EXPECT_TRUE(first.isPlaying());
        EXPECT_EQ(AudioSystem::Of(other).voiceCount(), 1u);
        first.Stop();
        EXPECT_TRUE(second->isPlaying());
    }
    first.Play();
    EXPECT_TRUE(first.isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Without an output

TEST_F(AudioTest, WithoutAnOutputEverythingIsSilentAndHarmless) {
    struct Case {
        const char* what;
        AudioOutput output;
        const char* device;
        const char* line;
    };
    // Two ways to end up without sound: output turned off, and a device name that does not exist.
    // Apart from the log line, both must behave alike.
    const Case cases[] = {
        {"switched off", AudioOutput::None, "", "Audio: output switched off; sounds are silent"},
        {"no such device", AudioOutput::Device, "no such device",
         "Audio: no output device \"no such device\"; sounds are silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::Clear();
        Engine silent;
        AudioSystem& system = AudioSystem::Of(silent);
        // Succeeds even for the unknown device, because this only records the choice. The device
        // is looked for at the first Play.
        ASSERT_TRUE(system.SetOutput(c.output, c.device));
        SceneObject& o = silent.CreateObject("speaker");
        auto* source = o.AddComponent<AudioSource>();
        source->SetClip("tone");
        source->Play();
        source->PlayOneShot(AudioClip::Load("tone"));
        source->SetVolume(0.5f);
        source->Pause();
        source->UnPause();
        silent.RunFrame(0.02f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->time(), 0.0f);
        EXPECT_FALSE(system.hasDevice());
        EXPECT_EQ(system.voiceCount(), 0u);
        ASSERT_NE(source->clip(), nullptr);
        EXPECT_FLOAT_EQ(source->clip()->length(), 0.25f); // still known
        std::vector<int16_t> out(64, 1);
        // Only an output that mixes on request can fill the buffer, so without one the call
        // reports false.
        EXPECT_FALSE(system.RenderSamples(out));
        source->Play();
        // Play has been called twice by now, but opening is tried and reported only once.
        EXPECT_EQ(Log::Count("Audio: "), 1);
        EXPECT_TRUE(Log::Contains(c.line));
        EXPECT_FALSE(system.SetOutput(AudioOutput::Device)); // too late once tried
    }
}

// ---------------------------------------------------------------------------------------------
// What comes out (the loopback output mixes on request)

class LoopbackTest : public AudioTest {
protected:
    // Peaks up to this value count as silence; comparing with 0 would fail on the dither alone.
    static constexpr int kSilence = 2; // the output dithers its 16-bit samples by about one step

    // The output must be chosen before Open. From then on sound advances only when a test mixes
    // samples, so durations do not depend on how fast the machine runs.
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_TRUE(audio().SetOutput(AudioOutput::Loopback));
        ASSERT_TRUE(audio().Open());
    }
    /// Mixes `seconds` and returns the loudest sample of either channel.
    int Peak(double seconds) {
        // Two samples per frame, left and right. Peak is also called just to let time pass, with
        // its result ignored.
        std::vector<int16_t> out(2 * size_t(std::lround(seconds * AudioSystem::kLoopbackRate)));
        EXPECT_TRUE(audio().RenderSamples(out));
        int peak = 0;
        // Widened to int before abs, since -32768 has no positive counterpart in 16 bits.
        for (const int16_t s : out)
            peak = std::max(peak, std::abs(int(s)));
        return peak;
    }
    /// Mixes 10 ms blocks until the source falls silent; the time it took in seconds.
    double PlayedFor(AudioSource& source) {
        int blocks = 0;
        // The limit of 1000 blocks, 10 s of sound, ends the wait if a source never stops.
        while (source.isPlaying() && blocks < 1000) {
            Peak(0.01);
            ++blocks;
        }
        return blocks * 0.01;
    }
};

TEST_F(LoopbackTest, PlayedSoundComesOutAndStopsWhenStopped) {
    EXPECT_LE(Peak(0.05), kSilence);
    AudioSource& source = NewSource();
    // The checks up to Stop mix 0.35 s in all, longer than the 0.25 s tone, so without looping it
    // would run out by itself.
    source.SetLoop(true);
    source.Play();
    const int loud = Peak(0.1);
    // A loose lower bound, far below the tone's peak of 20000. Later checks compare with this
    // measured value and so need no absolute level.
    EXPECT_GT(loud, 3000);
    source.SetVolume(0.25f);
    Peak(0.05); // gains glide to a new value over a few tens of milliseconds
    const int quiet = Peak(0.1);
    EXPECT_NEAR(double(quiet) / loud, 0.25, 0.05);
    audio().SetMasterVolume(0.0f);
    Peak(0.05);
    EXPECT_LE(Peak(0.05), kSilence);
    // Restored before Stop, so that the silence that follows comes from stopping and not from the
    // master volume.
    audio().SetMasterVolume(1.0f);
    source.Stop();
    Peak(0.05);
    EXPECT_LE(Peak(0.05), kSilence);

    // A one-shot plays at the source's volume times its own scale.
    source.SetVolume(1.0f);
    source.PlayOneShot(AudioClip::Load("tone"), 0.5f);
    Peak(0.05);
    EXPECT_NEAR(double(Peak(0.1)) / loud, 0.5, 0.08);
}

TEST_F(LoopbackTest, AOneShotAtHalfPitchLastsTwiceAsLong) {
    AudioSource& source = NewSource("");
    AudioClip* clip = AudioClip::Load("tone"); // 0.25 s
    source.PlayOneShot(clip);
    const double normal = PlayedFor(source);
    // Time is measured in 10 ms blocks: 0.25 s is 25 of them, and the tolerance allows one more
    // for the end to be noticed.
    EXPECT_NEAR(normal, clip->length(), 0.015);

    // The source's pitch also applies to one-shots: at 0.5 the 0.25 s clip takes 0.5 s.
    source.SetPitch(0.5f);
    source.PlayOneShot(clip);
    const double slow = PlayedFor(source);
    EXPECT_NEAR(slow, 2.0 * clip->length(), 0.025);

    // The frame gives the finished voices back.
    EXPECT_EQ(audio().voiceCount(), 2u);
    engine.RunFrame(0.02f);
    EXPECT_EQ(audio().voiceCount(), 0u);
    EXPECT_EQ(source.oneShotCount(), 0u);
}

TEST_F(LoopbackTest, TimeFollowsTheMainClip) {
    AudioSource& source = NewSource("stereo"); // 0.5 s
    source.Play();
    Peak(0.2);
    EXPECT_NEAR(source.time(), 0.2, 0.02);
    source.Pause();
    Peak(0.1);
    // 0.1 s was mixed during the pause, yet the position must stay at 0.2.
    EXPECT_NEAR(source.time(), 0.2, 0.02);
    EXPECT_LE(Peak(0.05), kSilence);
    source.UnPause();
    // 0.3 s of the clip is left, so 0.35 s takes it past its end.
    Peak(0.35);
    EXPECT_FALSE(source.isPlaying());
}

// A clip longer than the audio system's limit plays from its file a piece at a time: it sounds all
// through, its time follows, it ends by itself or, looping, goes on until it is stopped.
TEST_F(LoopbackTest, ALongClipPlaysFromItsFileToItsEndOrRoundAgain) {
    // Lowered below the 0.5 s of "stereo" so that this short clip takes the streaming path. It is
    // set before the source starts.
    audio().streamLongerThan = 0.3f;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        AudioSource& source = NewSource("stereo"); // 0.5 s, two pieces
        source.SetLoop(loop);
        source.Play();
        ASSERT_TRUE(source.isPlaying());
        EXPECT_LE(audio().voiceCount(), 1u);
        int silentBlocks = 0;
        double heard = 0.0, lastTime = -1.0;
        bool timeMoved = false;
        // 1.5 s is three times the clip, so the looping round passes the join more than once. The
        // other round leaves early when the clip ends.
        for (int block = 0; block < 150 && source.isPlaying(); ++block) { // up to 1.5 s in 10 ms blocks
            // At 220 Hz a 10 ms block holds about two full waves, so a block this quiet is a real
            // gap and not a zero crossing.
            if (Peak(0.01) <= kSilence) ++silentBlocks;
            heard += 0.01;
            timeMoved = timeMoved || source.time() > lastTime;
            lastTime = source.time();
            engine.RunFrame(0.01f); // refills the queue
        }
        EXPECT_TRUE(timeMoved);
        if (loop) {
            EXPECT_TRUE(source.isPlaying());
            EXPECT_LE(silentBlocks, 2); // no gap where it starts over
            source.Stop();
            EXPECT_FALSE(source.isPlaying());
        } else {
            // Expects 45 to 55 blocks. Streaming may neither cut the clip short nor repeat a
            // piece.
            EXPECT_NEAR(heard, 0.5, 0.05);
        }
        // The frame collects the voice, whether the clip ended by itself or was stopped.
        engine.RunFrame(0.01f);
        EXPECT_EQ(audio().voiceCount(), 0u);
        engine.Destroy(source.sceneObject());
    }
}

} // namespace
} // namespace eng
