// The format settings reader on any file: a refusal names its fault and leaves the defaults,
// and whatever it accepts is written and read back to the same settings.
#include "fuzz_file.h"
#include "output/io_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    output::TIOParams params;
    params.JPEG_QUALITY = 3;
    try {
        output::LoadFormatFile(WriteFuzzFile("Format.dat", data, size), params);
    } catch (const output::FormatFileError& error) {
        FUZZ_CHECK(*error.what() != '\0');
        FUZZ_CHECK(params == output::TIOParams{});
        return 0;
    }
    const std::filesystem::path again = FuzzFolder() / "again.dat";
    output::SaveFormatFile(again, params);
    output::TIOParams back;
    output::LoadFormatFile(again, back);
    FUZZ_CHECK(back == params);
    return 0;
}
