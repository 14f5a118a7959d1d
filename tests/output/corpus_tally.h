#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "output/codecs/codec_types.h"

namespace codec_test {

// What a third-party suite's files did: one summary line per suite in the test output (and
// as properties in the XML report), for the figures of a robustness table.
struct CorpusTally {
    explicit CorpusTally(std::string name) : suite(std::move(name)) {}

    std::string suite;
    int tried = 0;
    int identical = 0;                      // decoded to exactly the reference pixels
    int decoded = 0;                        // decoded otherwise: no reference, or within a stated tolerance
    int refused = 0;                        // refused with a non-empty reason
    int crashes = 0;                        // anything but a decoded image or a DecodeError escaped the reader
    std::vector<std::string> decodedNames;  // the files counted in `decoded`

    // Counts a decoded file as identical to its reference or not.
    void Decoded(const std::string& name, bool sameAsReference) {
        if (sameAsReference) {
            ++identical;
            return;
        }
        ++decoded;
        decodedNames.push_back(name);
    }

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
                  << decoded << " decoded (other), " << refused << " refused with a reason, " << crashes << " crashes"
                  << std::endl;
        if (!decodedNames.empty()) {
            std::cout << "[corpus] " << suite << " decoded (other):";
            for (const std::string& name : decodedNames) std::cout << ' ' << name;
            std::cout << std::endl;
        }
        for (const auto& [key, value] :
             {std::pair{"tried", tried}, std::pair{"identical", identical}, std::pair{"decoded", decoded},
              std::pair{"refused", refused}, std::pair{"crashes", crashes}})
            testing::Test::RecordProperty(suite + "." + key, value);
    }
};

}  // namespace codec_test
