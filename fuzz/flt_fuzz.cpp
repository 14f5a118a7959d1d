// The kernel file reader on any file, then the loaded kernel applied to a small image: a
// file's values and divisor may be anything a 32-bit integer holds.
#include "fuzz_file.h"
#include "imageops/kernel_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = WriteFuzzFile("kernel.flt", data, size);
    imageops::TConvKernel kernel;
    kernel.values[1][1] = 5;
    const imageops::TConvKernel untouched = kernel;
    if (!imageops::LoadKernelFile(file, kernel)) {
        FUZZ_CHECK(kernel == untouched);
        return 0;
    }
    const std::filesystem::path again = FuzzFolder() / "again.flt";
    imageops::SaveKernelFile(again, kernel);
    imageops::TConvKernel back;
    FUZZ_CHECK(imageops::LoadKernelFile(again, back) && back == kernel);

    imageops::TImageBuffer image(5, 3, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < image.Height(); ++y)
        for (int i = 0; i < image.Width() * 3; ++i)
            image.ScanLine(y)[i] = static_cast<std::uint8_t>(data[(y * 15 + i) % size]);
    imageops::ApplyFilter(image, kernel);
    return 0;
}
