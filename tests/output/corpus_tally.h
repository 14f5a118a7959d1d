#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "output/codecs/codec_types.h"

namespace codec_test {

// What a third-party suite's files did: one summary line per suite in the test output (and
// as properties in the XML report), for the figures of a robustness table.
struct CorpusTally {
    std::string suite;
    int tried = 0;
    int identical = 0;  // decoded and matching the reference pixels
    int decoded = 0;    // decoded, no reference to compare with or a mismatch reported
    int refused = 0;    // refused with a non-empty reason
    int crashes = 0;    // anything but a decoded image or a DecodeError escaped the reader

    enum class Outcome { Decoded, Refused, Crashed };

    // Runs one reader call; a refusal must give a reason.
    Outcome Try(const std::string& name, const std::function<void()>& decode) {
        ++tried;
        try {
            decode();
            return Outcome::Decoded;
        } catch (const output::codecs::DecodeError& error) {
            EXPECT_STRNE(error.what(), "") << name << ": refused without a reason";
            if (*error.what() != '\0') ++refused;
            return Outcome::Refused;
        } catch (const std::exception& error) {
            ADD_FAILURE() << name << ": " << error.what();
        } catch (...) {
            ADD_FAILURE() << name << ": unknown exception";
        }
        ++crashes;
        return Outcome::Crashed;
    }

    void Report() const {
        std::cout << "[corpus] " << suite << ": " << tried << " tried, " << identical << " decoded identical, "
                  << decoded << " decoded (other), " << refused << " refused with a reason, " << crashes
                  << " crashes" << std::endl;
        for (const auto& [key, value] : {std::pair{"tried", tried}, std::pair{"identical", identical},
                                         std::pair{"decoded", decoded}, std::pair{"refused", refused},
                                         std::pair{"crashes", crashes}})
            testing::Test::RecordProperty(suite + "." + key, value);
    }
};

}  // namespace codec_test
