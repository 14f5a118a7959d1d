#include <gtest/gtest.h>

#include <QGuiApplication>

#include "io_test_helpers.h"
#include "output/codecs/decode_isolation.h"
#include "output/codecs/metafile.h"

namespace {

using namespace output::codecs;
using imageops::TRGB;

void Put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
}

// A placeable WMF, 40 x 20 at 96 units per inch: a red rectangle over the left half, no pen.
Bytes RedHalfWmf() {
    Bytes file;
    const int placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, 40, 20, 96, 0, 0};
    int checksum = 0;
    for (int word : placeable) {
        Put16(file, word);
        checksum ^= word;
    }
    Put16(file, checksum);
    Bytes records;
    const auto record = [&](int function, std::initializer_list<int> words) {
        Put32(records, static_cast<std::uint32_t>(3 + words.size()));
        Put16(records, function);
        for (int w : words) Put16(records, w);
    };
    record(0x020B, {0, 0});                  // SetWindowOrg(y, x)
    record(0x020C, {20, 40});                // SetWindowExt(y, x)
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid, RGB(255, 0, 0)
    record(0x012D, {0});                     // SelectObject(brush)
    record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: PS_NULL
    record(0x012D, {1});                     // SelectObject(pen)
    record(0x041B, {20, 20, 0, 0});          // Rectangle(bottom, right, top, left)
    record(0x0000, {});                      // EOF
    Put16(file, 1);                          // header: type, size in words, version
    Put16(file, 9);
    Put16(file, 0x0300);
    Put32(file, static_cast<std::uint32_t>(9 + records.size() / 2));
    Put16(file, 2);  // objects
    Put32(file, 8);  // largest record in words
    Put16(file, 0);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// An EMF of 40 x 20 pixels (its frame at 96 dpi) with the same picture.
Bytes RedHalfEmf() {
    Bytes records;
    const auto record = [&](std::uint32_t type, std::initializer_list<std::uint32_t> values) {
        Put32(records, type);
        Put32(records, static_cast<std::uint32_t>(8 + 4 * values.size()));
        for (std::uint32_t v : values) Put32(records, v);
    };
    record(39, {1, 0, 0x000000FF, 0});  // CreateBrushIndirect(1): solid red
    record(37, {1});                    // SelectObject(1)
    record(37, {0x80000008});           // SelectObject(NULL_PEN)
    record(43, {0, 0, 20, 20});         // Rectangle
    record(14, {0, 16, 20});            // EOF
    Bytes file;
    const std::uint32_t size = static_cast<std::uint32_t>(88 + records.size());
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 39u, 19u, 0u, 0u, 1058u, 529u, 0x464D4520u, 0x10000u, size, 6u})
        Put32(file, v);
    Put16(file, 2);  // handles
    Put16(file, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 271u, 203u}) Put32(file, v);  // 96 dpi device
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

void ExpectRedHalf(const DecodedImage& picture) {
    ASSERT_EQ(picture.image.Width(), 40);
    ASSERT_EQ(picture.image.Height(), 20);
    EXPECT_EQ(picture.image.RgbLine(10)[5], (TRGB{0, 0, 255}));
    EXPECT_EQ(picture.image.RgbLine(10)[35], (TRGB{255, 255, 255}));
}

TEST(MetafileReader, WmfIsDrawnAtItsOwnSize) {
    ExpectRedHalf(ReadWmf(RedHalfWmf()));
    ExpectRedHalf(Decode(ReadWmf, RedHalfWmf(), {}));  // in the decode worker
    const Bytes file = RedHalfWmf();
    EXPECT_THROW(ReadWmf(Bytes(file.begin(), file.begin() + 30)), DecodeError);
    EXPECT_THROW(ReadWmf(Bytes{1, 2, 3}), DecodeError);
}

TEST(MetafileReader, EmfIsDrawnAtItsOwnSize) {
    EXPECT_THROW(ReadEmf(Bytes(100, 0)), DecodeError);
    ExpectRedHalf(Decode(ReadEmf, RedHalfEmf(), {}));  // the decode worker starts its own graphics
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_output";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    ExpectRedHalf(ReadEmf(RedHalfEmf()));
}

}  // namespace
