/*
 * Tests the command line's JSON logging in two ways. JsonString's escaping is checked on quotes,
 * control codes, C1 characters, valid and invalid UTF-8, and an embedded NUL. A real run with
 * --log json is then parsed line by line, and the fields of one saved file and one missing file
 * are checked.
 */
#include "cli/json_log.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::Noise;
using testing_support::TempDir;

TEST(JsonString, EscapesWhatJsonAndTerminalsNeed) {
    struct Case {
        std::string text, want;
    };
    const Case cases[] = {
        {"plain.jpg", "\"plain.jpg\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"t\tn\nr\rb\bf\f", "\"t\\tn\\nr\\rb\\bf\\f\""},
        {std::string("\x01\x1B\x7F", 3), "\"\\u0001\\u001B\\u007F\""},
        {"\xC2\x85 C1", "\"\\u0085 C1\""},
        {"caf\xC3\xA9 \xF0\x9F\x93\xB7", "\"caf\xC3\xA9 \xF0\x9F\x93\xB7\""},  // kept as UTF-8
        {"bad\xFF\xC3(", "\"bad\\uDCFF\\uDCC3(\""},                            // not UTF-8
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
    };
    // The input text is streamed on failure so the failing case is identifiable.
    for (const Case& c : cases) EXPECT_EQ(cli::JsonString(c.text), c.want) << c.text;
}

// Each line of a real run parses as one object whose fields say what happened to the file.
TEST(JsonLog, ARunPrintsOneParsableObjectPerFile) {
    TempDir dir;
    const std::filesystem::path config = dir / "config", out = dir / "out";
    std::filesystem::create_directories(config);
    // The source name holds a quote and a tab, which JSON must escape; the output name checked
    // below keeps both characters.
    const std::filesystem::path odd = dir / "in" / "say \"cheese\"\t1.png";
    std::filesystem::create_directories(odd.parent_path());
    {
        imageops::TImageView view;
        view.Bitmap() = Noise(20, 10, 1);
        output::TImageIO io(view);
        io.SaveToFile(odd);
        ASSERT_FALSE(io.Aborting()) << io.AbortReason();
    }
    // This file is never created, so it produces the Error object.
    const std::string missing = (dir / "in" / "gone.png").string();
    const Outcome run = RunProgram(
        {"--config", config.string(), "--out", out.string(), "--format", "bmp", "--log", "json", odd.string(), missing},
        dir.Path());
    // A single failed file is enough to make the status 1.
    EXPECT_EQ(run.status, 1) << run.err;

    std::istringstream lines(run.out);
    std::vector<QJsonObject> objects;
    // Each stdout line must parse on its own as one JSON document, and a parse error stops the
    // test at that line.
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        objects.push_back(document.object());
    }
    ASSERT_EQ(objects.size(), 2u) << run.out;

    const QJsonObject& saved = objects[0];
    EXPECT_EQ(saved["source"].toString().toStdString(), odd.string());
    // Only the extension changes, to the --format given.
    EXPECT_EQ(saved["name"].toString().toStdString(), "say \"cheese\"\t1.bmp");
    EXPECT_EQ(saved["output"].toString().toStdString(), (out / "say \"cheese\"\t1.bmp").string());
    EXPECT_EQ(saved["status"].toString(), "Save");
    EXPECT_EQ(saved["reason"].toString(), "");
    EXPECT_EQ(saved["bytes"].toInteger(),
              static_cast<qint64>(std::filesystem::file_size(out / "say \"cheese\"\t1.bmp")));
    EXPECT_GE(saved["seconds"].toDouble(-1), 0.0);

    const QJsonObject& failed = objects[1];
    EXPECT_EQ(failed["source"].toString().toStdString(), missing);
    EXPECT_EQ(failed["status"].toString(), "Error");
    EXPECT_NE(failed["reason"].toString().toStdString().find("gone.png"), std::string::npos);
    // A failed file reports bytes as null rather than 0.
    EXPECT_TRUE(failed["bytes"].isNull());
}
