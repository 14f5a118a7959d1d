#pragma once

namespace app {

inline constexpr const char* kProgramVersion = "1.0.0.1";
inline constexpr const char* kProgramName = "Kelvane Photerra";
// Placeholders of our own until the maker's real addresses are chosen.
inline constexpr const char* kSupportAddress = "support@photerra.example.org";
inline constexpr const char* kWebAddress = "https://photerra.example.org";

}  // namespace app
