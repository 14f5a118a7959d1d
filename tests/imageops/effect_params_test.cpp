/*
 * Tests the effect parameter record's binary format, its loading from files and streams, its
 * access by property name, and the separate 3 × 3 kernel file format. The record is 207 fixed
 * bytes, then a 4-byte little-endian selection length, then that many bytes, so an all-default
 * record with an empty selection takes 211 bytes. A load fills fields only as far as the bytes go
 * and keeps the rest of the target record, which is why Load takes a starting record. Short files,
 * negative or oversized length fields, missing files and a FIFO are covered too.
 */
#include "imageops/effect_params.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/ini_file.h"
#include "base/text_convert.h"
#include "imageops/kernel_file.h"
#include "test_support.h"

using namespace imageops;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Serialises through SaveToStream and returns the raw bytes for byte-level comparison.
std::string Bytes(const TEffectParams& params) {
    std::ostringstream out;
    params.SaveToStream(out);
    return out.str();
}

// Loading into a given starting record shows which fields the bytes overwrite and which they leave
// alone.
TEffectParams Load(const std::string& bytes, TEffectParams params = {}) {
    std::istringstream in(bytes);
    params.LoadFromStream(in);
    return params;
}

// A record in which every field differs from its default.
TEffectParams Changed() {
    TEffectParams p;
    p.contrastContrast = -5;
    p.contrastBrightness = 6;
    p.hsvH = 7;
    p.hslL = -8;
    p.rgbB = 9;
    p.userFilter = kPresetKernels[6].kernel;
    p.equalizationThresholdDown = {1, 2, 3};
    p.equalizationEqUp = {4, 5, 6};
    p.bumpMapLeft = 300;
    p.bumpMapHeight = 20;
    p.bumpMapCol = {10, 20, 30};
    p.bumpMapSrc = 40;
    p.bumpMapAuto = false;
    p.lensTop = 12;
    p.lensRef = 3.25;
    p.lensAuto = false;
    p.waveAmplitude = 4;
    p.wavePhase = 359;
    p.waveReflect = true;
    p.morphFilter = 3;
    p.morphWinSize = 64;
    p.rotateAngle = -12.5;
    p.gammaCorrectionValue = 2.2;
    p.sharpenSharpen = 50;
    p.sharpenSize = 10;
    p.SetFftBounds(1, 2, 3, 4);
    p.fftGrayscale = false;
    p.SetFftSelection("selection");
    return p;
}

}  // namespace

TEST(EffectParams, DefaultsRecordIs211BytesInTheFixedLayout) {
    const std::string bytes = Bytes(TEffectParams{});
    ASSERT_EQ(bytes.size(), 211u);
    const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Decodes four bytes as little-endian. The top byte goes through uint32 so that shifting it by
    // 24 cannot overflow int.
    const auto i32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 |
                                         static_cast<std::uint32_t>(u8(at + 3)) << 24);
    };
    for (std::size_t at = 0; at < 44; ++at) EXPECT_EQ(u8(at), 0) << at;
    // Of the nine int32 weights starting at offset 44, only the fifth (k == 4) is 1.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(i32(44 + 4 * k), k == 4 ? 1 : 0) << k;  // centre weight
    EXPECT_EQ(i32(80), 0);                                                        // divisor
    for (std::size_t at : {87u, 88u, 89u, 93u, 94u, 95u, 112u, 113u, 114u}) EXPECT_EQ(u8(at), 255) << at;
    EXPECT_EQ(i32(104), 150);
    EXPECT_EQ(i32(108), 150);
    EXPECT_EQ(u8(119), 1);
    EXPECT_EQ(i32(128), 150);
    double lensRef;
    std::memcpy(&lensRef, bytes.data() + 136, 8);  // the test host is little-endian
    EXPECT_EQ(lensRef, 1.7);
    EXPECT_EQ(u8(144), 1);
    EXPECT_EQ(i32(145), 10);
    EXPECT_EQ(i32(149), 10);
    EXPECT_EQ(i32(162), 1);
    double gamma;
    std::memcpy(&gamma, bytes.data() + 174, 8);
    EXPECT_EQ(gamma, 1.0);
    EXPECT_EQ(i32(182), 1);
    EXPECT_EQ(i32(186), 4);
    for (std::size_t at : {190u, 194u, 198u, 202u}) EXPECT_EQ(i32(at), -1) << at;
    EXPECT_EQ(u8(206), 1);
    EXPECT_EQ(i32(207), 0);

    // Changed differs in every field, so loading the default bytes over it proves that each field
    // is read back.
    const TEffectParams back = Load(bytes, Changed());
    EXPECT_EQ(back, TEffectParams{});
    EXPECT_EQ(back.lensRef, 1.7);
    EXPECT_EQ(back.GetProperty("LENS_REF"), "1.7");
}

TEST(EffectParams, BundledDefaultPresetHoldsTheDefaults) {
    const char* data = std::getenv("PHOTERRA_DATA_DIR");
    ASSERT_NE(data, nullptr);
    // The shipped Default.filter must equal, byte for byte, what a default record serialises to.
    EXPECT_EQ(ReadFile(std::filesystem::path(data) / "Filters" / "Default.filter"), Bytes(TEffectParams{}));
}

TEST(EffectParams, FileRoundTripAndErrors) {
    TempDir dir;
    const TEffectParams changed = Changed();
    changed.SaveToFile(dir / "a.filter");
    // The file is nine bytes longer than the default because the selection text "selection" has
    // nine characters.
    EXPECT_EQ(ReadFile(dir / "a.filter").size(), 211u + 9u);
    TEffectParams back;
    back.LoadFromFile(dir / "a.filter");
    EXPECT_EQ(back, changed);

    try {
        back.LoadFromFile(dir / "missing.filter");
        ADD_FAILURE();
    } catch (const base::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file " + (dir / "missing.filter").string() + ": No such file or directory");
    }
    // A failed load leaves the target record unchanged.
    EXPECT_EQ(back, changed);
    EXPECT_THROW(changed.SaveToFile(dir / "no" / "such" / "folder.filter"), base::FileError);
}

TEST(EffectParams, ShortFileFillsFieldsAsFarAsTheBytesGo) {
    const std::string full = Bytes(Changed());
    const std::string defaults = Bytes(TEffectParams{});
    // Cuts at field boundaries and in the middle of fields (138: inside LENS_REF).
    for (std::size_t cut : {0u, 1u, 44u, 85u, 119u, 138u, 190u, 191u, 206u, 207u, 209u}) {
        // Load starts from defaults here, so the expected bytes are the file's prefix followed by
        // default bytes. A cut inside LENS_REF keeps the bytes that were read and takes the rest
        // of that double from the default.
        const TEffectParams loaded = Load(full.substr(0, cut));
        const std::size_t fixed = std::min<std::size_t>(cut, 207);
        std::string want = full.substr(0, fixed) + defaults.substr(fixed, 207 - fixed);
        // Every cut ends at or before byte 209, before a full length field, so the loaded
        // selection is empty and saves as a zero length.
        want += std::string(4, '\0');
        EXPECT_EQ(Bytes(loaded), want) << cut;
    }
    // The selection data stays when the file ends before the FFT bounds.
    TEffectParams withData;
    withData.SetFftSelection("old");
    EXPECT_EQ(Load(full.substr(0, 150), withData).FftSelection(), "old");
    // At 215 the length field reads 9 but only four data bytes follow, so the selection becomes
    // those four.
    EXPECT_EQ(Load(full.substr(0, 215), withData).FftSelection(), "sele");
}

TEST(EffectParams, OddSelectionLengthsAreReadSafely) {
    const std::string fixed = Bytes(TEffectParams{}).substr(0, 207);
    const auto withLength = [&](std::uint32_t length, const std::string& data) {
        std::string bytes = fixed;
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(length >> shift));
        return bytes + data;
    };
    TEffectParams stale;
    stale.SetFftSelection("stale");
    // A length with the sign bit set reads as negative and clears the selection. A positive length
    // larger than the data reads what is there, and a smaller one stops at its count.
    EXPECT_EQ(Load(withLength(0xFFFFFFFF, "abc"), stale).FftSelection(), "");  // -1
    EXPECT_EQ(Load(withLength(0x80000000, "abc"), stale).FftSelection(), "");  // most negative
    EXPECT_EQ(Load(withLength(0x7FFFFFFF, "abc"), stale).FftSelection(), "abc");
    EXPECT_EQ(Load(withLength(2, "abc"), stale).FftSelection(), "ab");
}

TEST(EffectParams, PropertiesByName) {
    TEffectParams p;
    // An unknown name reads back as this text instead of throwing.
    EXPECT_EQ(p.GetProperty("NO_SUCH"), "INVALID PROPERTY");
    // The defaults have centre weight 1 and every other weight 0, so VALUES11 picks the centre
    // cell and VALUES12 another one.
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES11"), "1");
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES12"), "0");
    // 16777215 is 0xFFFFFF, with every colour byte at 255.
    EXPECT_EQ(p.GetProperty("BUMPMAP_COL"), "16777215");
    EXPECT_EQ(p.GetProperty("FFT_GRAYSCALE"), "1");
    EXPECT_EQ(p.GetProperty("GAMMACORRECTION_VALUE"), "1");

    p.SetProperty("LENS_REF", "2.5");
    p.SetProperty("USERFILTER_DIVISOR", "-7");
    p.SetProperty("BUMPMAP_COL", "255");  // TColor: low byte red
    p.SetProperty("WAVE_REFLECT", "1");
    // Setting an unknown name is ignored.
    p.SetProperty("NO_SUCH", "1");
    EXPECT_EQ(p.lensRef, 2.5);
    EXPECT_EQ(p.userFilter.divisor, -7);
    EXPECT_EQ(p.bumpMapCol, (TRGB{0, 0, 255}));
    EXPECT_TRUE(p.waveReflect);
    EXPECT_THROW(p.SetProperty("WAVE_PHASE", "ten"), base::ConvertError);

    p.SetFftSelection("data");
    // Changing FFT_GRAYSCALE keeps the selection data, while changing an FFT bound clears it.
    p.SetProperty("FFT_GRAYSCALE", "0");
    EXPECT_EQ(p.FftSelection(), "data");
    p.SetProperty("FFT_RIGHT", "12");
    EXPECT_EQ(p.FftRight(), 12);
    EXPECT_EQ(p.FftSelection(), "");
}

TEST(KernelFile, RoundTripAndForeignFiles) {
    TempDir dir;
    const TConvKernel emboss = kPresetKernels[3].kernel;
    SaveKernelFile(dir / "k.flt", emboss);
    const std::string bytes = ReadFile(dir / "k.flt");
    ASSERT_EQ(bytes.size(), 43u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x03\x03", 3));

    TConvKernel kernel = kPresetKernels[7].kernel;
    // A load overwrites every part of a different preset's kernel.
    EXPECT_TRUE(LoadKernelFile(dir / "k.flt", kernel));
    EXPECT_EQ(kernel, emboss);

    for (const std::string& foreign :
         {std::string("\x01\x03\x04", 3) + bytes.substr(3), bytes.substr(0, 42), std::string()}) {
        WriteFile(dir / "bad.flt", foreign);
        TConvKernel unchanged = kPresetKernels[7].kernel;
        EXPECT_FALSE(LoadKernelFile(dir / "bad.flt", unchanged));
        EXPECT_EQ(unchanged, kPresetKernels[7].kernel);
    }
    EXPECT_THROW(LoadKernelFile(dir / "missing.flt", kernel), base::FileError);
    // A pipe in place of the file is refused, not waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe.flt").c_str(), 0644), 0);
    EXPECT_THROW(LoadKernelFile(dir / "pipe.flt", kernel), base::FileError);
}
