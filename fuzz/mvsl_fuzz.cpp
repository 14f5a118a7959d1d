// The image-list file reader on any file: the lines it gives are written back and read again
// unchanged, and the list model takes them.
#include "fuzz_file.h"
#include "imagelist/image_list.h"
#include "imagelist/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = imagelist::LoadListFile(WriteFuzzFile("list.mvsl", data, size));
    for (const std::string& line : lines) FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    const std::filesystem::path again = FuzzFolder() / "again.mvsl";
    imagelist::SaveListFile(again, lines);
    FUZZ_CHECK(imagelist::LoadListFile(again) == lines);

    imagelist::ImageList list;
    list.Replace(lines);
    FUZZ_CHECK(list.Count() == static_cast<int>(lines.size()));
    list.SelectAll(true);
    list.MoveDown();
    list.RemoveSelected();
    FUZZ_CHECK(list.Count() == 0);
    return 0;
}
