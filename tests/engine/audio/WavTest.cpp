/*
 * Tests the WAV encoder and decoder, in memory and through a file. Sweep makes a sound and
 * EncodeWav turns it into bytes; a test then decodes them and compares, or cuts and overwrites
 * them and reads the reason for the refusal through Error. The fixed offsets rest on the layout
 * EncodeWav writes: a 12-byte RIFF header, a 24-byte fmt chunk, an 8-byte data header, and samples
 * from byte 44.
 */
#include "engine/audio/Wav.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace eng {
namespace {

// Samples are interleaved, and channel c runs at c + 1 times the base frequency, so swapped or
// merged channels show up in a comparison. The peak of 30000 stays inside the 16-bit range.
PcmSound Sweep(int channels, int rate, size_t frames) {
    PcmSound s;
    s.channels = channels;
    s.sampleRate = rate;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples.push_back(int16_t(std::lround(30000.0 * std::sin(0.01 * double(i * (c + 1))))));
    return s;
}

// For bytes that must be refused: a successful decode is itself a test failure.
std::string Error(std::span<const uint8_t> bytes) {
    std::string error;
    EXPECT_FALSE(DecodeWav(bytes, error).has_value());
    return error;
}

// Writes the lowest byte first, so 0x01020304 becomes 04 03 02 01. The four bytes at the offset
// must already exist; the vector is not grown.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Format {
    int channels;
    int rate;
    int bits;
};

TEST(Wav, RoundTripKeepsEverySampleAndTheFormat) {
    for (const Format f :
         {Format{1, 44100, 16}, Format{2, 48000, 16}, Format{1, 8000, 8}, Format{2, 22050, 8}}) {
        SCOPED_TRACE(testing::Message() << f.channels << " ch, " << f.rate << " Hz, " << f.bits << " bit");
        // Only the 8-bit mono case is odd in bytes, with 301; the others come to 602 or 1204.
        const PcmSound original = Sweep(f.channels, f.rate, 301); // odd size: the data chunk is padded
        std::string error;
        const auto decoded = DecodeWav(EncodeWav(original, f.bits), error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->channels, f.channels);
        EXPECT_EQ(decoded->sampleRate, f.rate);
        ASSERT_EQ(decoded->samples.size(), original.samples.size());
        // Length counts frames, not samples, so stereo must not double it.
        EXPECT_NEAR(decoded->length(), 301.0 / f.rate, 1e-12);
        // 8-bit keeps the top byte: within one step of 256.
        const int tolerance = f.bits == 16 ? 0 : 128;
        // 128 is half of that step, so an 8-bit sample may come back off by half a step at most.
        for (size_t i = 0; i < original.samples.size(); ++i)
            ASSERT_NEAR(decoded->samples[i], original.samples[i], tolerance) << "sample " << i;
    }
}

TEST(Wav, FileRoundTripAndMissingFile) {
    const auto file =
        std::filesystem::temp_directory_path() / ("flipfall_wav_" + std::to_string(::getpid()) + ".wav");
    std::string error;
    ASSERT_TRUE(WriteWavFile(file, Sweep(1, 44100, 100), error)) << error;
    const auto read = ReadWavFile(file, error);
    // Removed before the check, so a failed read leaves no file behind, and the path is then
    // missing for the second read.
    std::filesystem::remove(file);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->frameCount(), 100u);

    EXPECT_FALSE(ReadWavFile(file, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

TEST(Wav, EveryTruncationIsAClearError) {
    // 50 frames of 2 channels at 2 bytes make 200 sample bytes and 244 in all, so each cut below
    // really shortens the file.
    const std::vector<uint8_t> whole = EncodeWav(Sweep(2, 44100, 50));
    // Cut in the RIFF header, the fmt chunk, the data chunk header and the samples.
    for (size_t cut : {0u, 5u, 11u, 12u, 20u, 30u, 36u, 40u, 44u, 45u, 100u, 200u}) {
        SCOPED_TRACE(cut);
        const std::string error = Error(std::span(whole).first(cut));
        EXPECT_FALSE(error.empty());
    }
    // 234 bytes are left, 190 of them after the 44-byte header, which gives the numbers in the
    // message.
    const std::string error = Error(std::span(whole).first(whole.size() - 10));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_NE(error.find("data chunk declares 200 bytes but only 190 remain"), std::string::npos) << error;
}

TEST(Wav, DamagedAndUnsupportedFilesAreRefusedWithTheReason) {
    const std::vector<uint8_t> good = EncodeWav(Sweep(1, 44100, 10));
    struct Case {
        const char* what;
        size_t offset; // byte to overwrite (16-bit little-endian value)
        uint16_t value;
        const char* message;
    };
    // Each case spoils one header field of a good 16-bit mono file. Its true frame size is 2
    // bytes, so a 7 contradicts the channels and the sample size.
    const Case cases[] = {
        {"garbage header", 0, 0x1234, "not a WAV file"},
        {"float samples", 20, 3, "unsupported sample format 3"},
        {"24-bit samples", 34, 24, "unsupported sample size of 24 bits"},
        {"three channels", 22, 3, "unsupported channel count 3"},
        {"zero rate", 24, 0, "invalid sample rate 0"},
        {"wrong frame size", 32, 7, "inconsistent frame size 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = uint8_t(c.value);
        bytes[c.offset + 1] = uint8_t(c.value >> 8);
        if (c.offset == 24) bytes[26] = bytes[27] = 0; // the rate is 32-bit
        const std::string error = Error(bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    std::vector<uint8_t> noSamples = good;
    noSamples.resize(44);
    // The declared size must go to zero as well; with the old 20 bytes declared, the file would
    // count as truncated instead of empty.
    Put32(noSamples, 40, 0);
    EXPECT_NE(Error(noSamples).find("no samples"), std::string::npos);

    // A fixed sequence, the same on each run, that starts with 7 and 158 and so cannot pass for a
    // RIFF header.
    std::vector<uint8_t> random(400);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 151u + 7u);
    EXPECT_NE(Error(random).find("not a WAV file"), std::string::npos);
}

TEST(Wav, ReadsFilesOtherWritersMake) {
    // A metadata chunk of odd size (with its pad byte) before fmt, and the extensible fmt form.
    const PcmSound sound = Sweep(1, 32000, 20);
    const std::vector<uint8_t> plain = EncodeWav(sound);
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 12);
    // The chunk declares 3 bytes but takes 4 with its pad. A reader that skips only 3 would look
    // for the next chunk id one byte too early.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    bytes.insert(bytes.end(), std::begin(list), std::end(list));
    // 40 is the 16 plain bytes plus the 24 of the extension.
    std::vector<uint8_t> fmt = {'f', 'm', 't', ' ', 40, 0, 0, 0};
    fmt.insert(fmt.end(), plain.begin() + 20, plain.begin() + 36); // the 16 bytes of the plain form
    // Bytes 8 and 9 follow the chunk's id and size and hold the format code; FE FF is 0xFFFE,
    // which marks the extensible form. The real format then has to come from the extension.
    fmt[8] = 0xFE;
    fmt[9] = 0xFF;
    const uint8_t extension[24] = {22, 0, 16, 0, 4, 0, 0, 0, 1, 0}; // sub-format PCM
    fmt.insert(fmt.end(), std::begin(extension), std::end(extension));
    bytes.insert(bytes.end(), fmt.begin(), fmt.end());
    bytes.insert(bytes.end(), plain.begin() + 36, plain.end());
    Put32(bytes, 4, 0); // a wrong RIFF size is ignored

    std::string error;
    const auto decoded = DecodeWav(bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->samples, sound.samples);
    EXPECT_EQ(decoded->sampleRate, 32000);
}

TEST(Wav, FloatConversionClampsAndRounds) {
    // The scale is 32767 both ways: 0.5 gives 16383.5 and rounds to 16384, and -1 gives -32767.
    // NaN has to be caught before the conversion, since turning it into an integer is undefined.
    const float in[] = {0.0f, 1.0f, -1.0f, 2.0f, -3.0f, 0.5f, NAN};
    const PcmSound s = PcmFromFloats(in, 44100);
    EXPECT_EQ(s.samples, (std::vector<int16_t>{0, 32767, -32767, 32767, -32767, 16384, 0}));
}

} // namespace
} // namespace eng
