/*
 * Builds the shared fixture for batch-run tests. Each test gets a scratch folder with an "out"
 * subfolder made by the constructor, and a job preset to overwrite existing files through a
 * one-step Negative chain. Tests add sources with Source and may set m_cancel and m_progress. They
 * then call Run, which wires callbacks that record row events, final rows and overwrite questions
 * into a Recorded before handing the job to RunBatch.
 */
#pragma once

// The batch tests' fixture: a scratch folder with sources and an output folder, a job that
// negates every picture, and the rows a run reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imageops/colour.h"
#include "output/batch_engine.h"
#include "output/image_io.h"
#include "test_support.h"

namespace batch_test {

using output::BatchCallbacks;
using output::BatchJob;
using output::BatchSummary;
using output::LogRow;
using output::LogStatus;
using output::RunBatch;
using output::TImageIO;
using testing_support::Noise;
using testing_support::TempDir;

// ASSERT_FALSE only returns from this helper, so a failed save ends the write but not the calling
// test.
inline void WriteImage(const std::filesystem::path& path, const imageops::TImageBuffer& image) {
    imageops::TImageView view;
    view.Bitmap() = image;
    TImageIO io(view);
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
}

inline imageops::TImageBuffer ReadImage(const std::filesystem::path& path) {
    imageops::TImageView view;
    TImageIO io(view);
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    return view.Bitmap();
}

// The image is taken by value, so the caller's copy stays unnegated; the result is the expected
// output of the default one-step chain.
inline imageops::TImageBuffer Negated(imageops::TImageBuffer image) {
    imageops::Negative(image);
    return image;
}

struct Recorded {
    std::vector<std::string> events;  // "add 0", "status 0 Save", in call order
    std::vector<LogRow> rows;         // final rows, in list order
    std::vector<std::string> questions;
};

class BatchTest : public ::testing::Test {
protected:
    BatchTest() {
        std::filesystem::create_directories(m_out);
        m_job.outputFolder = m_out;
        m_job.formatRow = 0;
        m_job.options.existingFilePolicy = app::ExistingFilePolicy::Overwrite;
        m_job.chain.list.Append("Negative", true);
    }

    // Writes a 13 x 7 noise picture under in/ and returns its path; it does not add that path to
    // m_job.sources.
    std::string Source(const std::string& name, unsigned seed) {
        const std::filesystem::path path = m_dir / "in" / name;
        std::filesystem::create_directories(path.parent_path());
        WriteImage(path, Noise(13, 7, seed));
        return path.string();
    }

    // Every overwrite question returns answer. With m_cancel unset the run is never cancelled, and
    // m_progress is passed through as it stands.
    BatchSummary Run(Recorded& record, bool answer = false) {
        BatchCallbacks callbacks;
        callbacks.rowAdded = [&](int index, const LogRow& row) {
            EXPECT_EQ(row.status, LogStatus::Processing);
            record.events.push_back("add " + std::to_string(index));
        };
        callbacks.rowStatus = [&](int index, const LogRow& row) {
            record.events.push_back("status " + std::to_string(index) + " " + row.StatusText());
            record.rows.push_back(row);
        };
        callbacks.askOverwrite = [&record, answer](const std::filesystem::path& path) {
            record.questions.push_back(path.string());
            return answer;
        };
        callbacks.cancelRequested = [this] { return m_cancel && m_cancel(); };
        callbacks.progress = m_progress;
        return RunBatch(m_job, callbacks);
    }

    std::vector<std::string> Statuses(const Recorded& record) const {
        std::vector<std::string> texts;
        for (const LogRow& row : record.rows) texts.push_back(row.outputName + " " + row.StatusText());
        return texts;
    }

    TempDir m_dir;
    // Initialised from m_dir, so m_dir must stay declared before it.
    std::filesystem::path m_out = m_dir / "out";
    BatchJob m_job;
    std::function<bool()> m_cancel;
    std::function<void(int)> m_progress;
};

}  // namespace batch_test
