/*
 * Decides which vector instruction sets may run by combining an environment ceiling with processor
 * feature checks; UseVectorIsa computes all four answers on its first call and later calls only
 * look them up.
 */
#include "imageops/cpu_paths.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace imageops {
namespace {

// 0 plain, 1 SSSE3, 2 AVX2, 3 AVX-512.
int Level(VectorIsa isa) {
    switch (isa) {
        case VectorIsa::Ssse3:
            return 1;
        case VectorIsa::Avx2:
            return 2;
        case VectorIsa::Avx512Bw:
        case VectorIsa::Avx512Vbmi:
            return 3;
    }
    return 3;
}

int AllowedLevel() {
    const char* value = std::getenv("PHOTERRA_VECTOR");
    const std::string_view setting = value ? value : "";
    if (setting == "plain") return 0;
    if (setting == "ssse3") return 1;
    if (setting == "avx2") return 2;
    return 3;
}

bool ProcessorHas(VectorIsa isa) {
#if defined(__x86_64__) && defined(__GNUC__)
    switch (isa) {
        case VectorIsa::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case VectorIsa::Avx2:
            // The AVX2 path also needs FMA; a processor with AVX2 but without FMA counts as
            // lacking it.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case VectorIsa::Avx512Bw:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        case VectorIsa::Avx512Vbmi:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
#endif
    (void)isa;
    // Off x86-64 or without a GCC-style compiler, no set is reported and only the plain loops run.
    return false;
}

}  // namespace

bool UseVectorIsa(VectorIsa isa) {
    // Initialised once, even if first calls race, so later changes to PHOTERRA_VECTOR are ignored.
    static const std::array<bool, 4> usable = [] {
        const int allowed = AllowedLevel();
        std::array<bool, 4> table{};
        // Example: PHOTERRA_VECTOR=avx2 gives allowed 2, so both AVX-512 entries stay false on any
        // processor.
        for (const VectorIsa each : {VectorIsa::Ssse3, VectorIsa::Avx2, VectorIsa::Avx512Bw, VectorIsa::Avx512Vbmi})
            table[static_cast<std::size_t>(each)] = Level(each) <= allowed && ProcessorHas(each);
        return table;
    }();
    return usable[static_cast<std::size_t>(isa)];
}

}  // namespace imageops
