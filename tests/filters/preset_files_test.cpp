/*
 * Tests preset storage. WriteChainSection and ReadChainSection write and read the list and
 * parameters in the [Config] section of a ".Config" ini file. PresetStore keeps each preset as a
 * ".filter" file plus a ".Config" file in one folder, and hands the effect record and the
 * watermark settings to two PresetPart objects. FakePart plays both parts. Load reads every part
 * before putting any value in force, so the tests can check that a failed load leaves the chain
 * and both parts as they were. Name checks, listing, deletion and the shipped default preset are
 * covered too.
 */
#include "filters/preset_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/startup.h"
#include "base/ini_file.h"
#include "base/text_convert.h"
#include "filters/filter_catalogue.h"
#include "test_support.h"

using filters::ChainSettings;
using filters::PresetError;
using filters::PresetFiles;
using filters::PresetStore;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Stands in for the effect record (its own ".filter" file) or the watermark settings (a
// section of the ".Config" file): saves `saved`, and puts what it read into `live`.
class FakePart : public filters::PresetPart {
public:
    // A part that owns the filter file reads and writes ".filter"; the other reads and writes the
    // Mark key of the [Other] section in ".Config".
    explicit FakePart(bool ownsFilterFile) : m_ownsFilterFile(ownsFilterFile) {}

    // Throws FileError when the filter file cannot be written, so a failed save is reported rather
    // than silently lost.
    void Save(const PresetFiles& files) override {
        if (!m_ownsFilterFile) return base::IniFile(files.config).WriteString("Other", "Mark", saved);
        std::ofstream out(files.filter, std::ios::binary);
        if (!(out << saved)) throw base::FileError("Cannot create file " + files.filter.string());
    }
    // Reading only fills a local string; live changes only when the returned function is called,
    // so a store can read every part and then apply none of them when a later step fails. A
    // missing Mark key reads as "0".
    std::function<void()> Read(const PresetFiles& files) override {
        std::string read;
        if (m_ownsFilterFile) {
            std::ifstream in(files.filter, std::ios::binary);
            if (!in) throw base::FileError("Cannot open file " + files.filter.string());
            std::getline(in, read);
        } else {
            read = base::IniFile(files.config).ReadString("Other", "Mark", "0");
        }
        // The function captures this, so it must not be called after the part is destroyed.
        return [this, read] { live = read; };
    }

    // Different starting values let a test tell whether a save reached the files and whether a
    // read was put in force.
    std::string saved = "saved";
    std::string live = "live";

private:
    bool m_ownsFilterFile;
};

// presets receives the two parts, so they are declared before it and are therefore initialised
// first.
struct Store {
    explicit Store(std::filesystem::path folder) : presets(std::move(folder), effects, watermark) {}
    FakePart effects{true};
    FakePart watermark{false};
    PresetStore presets;
};

ChainSettings Chain(std::initializer_list<std::pair<const char*, bool>> entries) {
    ChainSettings chain;
    for (const auto& [caption, ticked] : entries) chain.list.Append(caption, ticked);
    return chain;
}

}  // namespace

// A new file gets FilterCount, then a name/tick pair for each entry with ticks written as 1 or 0,
// then every parameter in fixed order. The defaults appear as written: resizeHeight -1, Gamma 10,
// and gamma flags of 1 except the one cleared.
TEST(PresetConfig, ANewFileGetsPairsThenTheParametersInOrder) {
    TempDir dir;
    ChainSettings chain = Chain({{"Crop*", true}, {"Gray", false}});
    chain.params.resizeWidth = 800;
    chain.params.Gamma2 = false;
    filters::WriteChainSection(dir / "p.Config", chain);
    EXPECT_EQ(ReadFile(dir / "p.Config"),
              "[Config]\nFilterCount=2\nFilterName0=Crop*\nFilter0=1\nFilterName1=Gray\nFilter1=0\n"
              "cropNumber1=0\ncropNumber2=0\ncropNumber3=0\ncropNumber4=0\ncropPixels=0\nresizeWidth=800\n"
              "resizeHeight=-1\nresample=0\nbrightness=0\ncontrast=0\nblur=0\nrotate=0\nHue1=0\nHue2=0\nHue3=0\n"
              "Color1=0\nColor2=0\nColor3=0\nGamma=10\nGamma1=1\nGamma2=0\nGamma3=1\nSharpen1=0\nSharpen2=0\n"
              "resizeMode=0\nresizeSide=0\nresizeNoEnlarge=0\n");
    EXPECT_EQ(filters::ReadChainSection(dir / "p.Config"), chain);
}

// Three entries written over five leave FilterName3, FilterName4, Filter3 and Filter4 in the file.
// Reading stops at FilterCount, so they never come back.
TEST(PresetConfig, ShorterListLeavesOldPairsThatAreNeverRead) {
    TempDir dir;
    WriteFile(dir / "p.Config", "[Other]\nMark=keep\n");
    filters::WriteChainSection(dir / "p.Config",
                               Chain({{"A", false}, {"B", true}, {"C", false}, {"D", true}, {"E", true}}));
    const ChainSettings shorter = Chain({{"X", true}, {"Y", false}, {"Z", false}});
    filters::WriteChainSection(dir / "p.Config", shorter);
    const base::IniFile ini(dir / "p.Config");
    EXPECT_EQ(ini.ReadString("Config", "FilterName3", ""), "D");
    EXPECT_EQ(ini.ReadString("Config", "Filter4", ""), "1");
    EXPECT_EQ(ini.ReadString("Other", "Mark", ""), "keep");
    EXPECT_EQ(filters::ReadChainSection(dir / "p.Config"), shorter);
    // Existing keys keep their place and new sections are appended, so [Other] stays first.
    EXPECT_TRUE(ReadFile(dir / "p.Config").starts_with("[Other]\nMark=keep\n[Config]\nFilterCount=3\nFilterName0=X\n"))
        << "keys are updated where they stand";
}

// Section and key names match regardless of case. A missing name reads as "0", a missing tick as
// unticked, and any nonzero tick such as -4 as ticked. Missing parameter keys read as 0.
TEST(PresetConfig, MissingKeysReadAsZero) {
    TempDir dir;
    // Three entries but only two names; no parameter keys at all.
    WriteFile(dir / "p.Config",
              "[config]\nfiltercount=3\nFilterName0=Gray\nFilter0=1\nFilterName1=Blur*\nFilter1=-4\n");
    const ChainSettings chain = filters::ReadChainSection(dir / "p.Config");
    const ChainSettings want = Chain({{"Gray", true}, {"Blur*", true}, {"0", false}});
    EXPECT_EQ(chain.list, want.list);
    for (const auto& field : filters::kParamFields)
        EXPECT_EQ(filters::ParamText(chain.params, field), "0") << field.key;

    // A missing file gives an empty list and all-zero parameters. Gamma1 then reads false,
    // although a new ChainSettings has it true.
    const ChainSettings none = filters::ReadChainSection(dir / "missing.Config");
    EXPECT_EQ(none.list.Count(), 0);
    EXPECT_EQ(none.params.resizeWidth, 0);
    EXPECT_FALSE(none.params.Gamma1);

    // A negative FilterCount gives an empty list, and any nonzero flag value such as 7 reads as
    // true.
    WriteFile(dir / "n.Config", "[Config]\nFilterCount=-5\nGamma1=7\n");
    EXPECT_EQ(filters::ReadChainSection(dir / "n.Config").list.Count(), 0);
    EXPECT_TRUE(filters::ReadChainSection(dir / "n.Config").params.Gamma1);
}

TEST(PresetStore, SaveAndLoadRoundTripEveryPart) {
    TempDir dir;
    // The folder does not exist yet; Save creates it before writing either file.
    Store store(dir / "Filters");  // missing: saving creates it, so the chain is not lost
    ChainSettings chain = Chain({{"Resize*", true}, {"Watermark*", false}});
    chain.params.rotate = -90;
    chain.params.Gamma3 = false;
    store.presets.Save(store.presets.DefaultPresetFile(), chain);
    EXPECT_TRUE(std::filesystem::exists(dir / "Filters" / "Default.filter"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Filters" / "Default.Config"));

    ChainSettings live;
    // Loading restores the chain and puts both parts' saved values in force.
    store.presets.Load(store.presets.DefaultPresetFile(), live);
    EXPECT_EQ(live, chain);
    EXPECT_EQ(store.effects.live, "saved");
    EXPECT_EQ(store.watermark.live, "saved");
}

// Each damaged settings file carries a non-integer value or a filter count too large, and the load
// must fail with exactly the listed message.
TEST(PresetStore, AFailedLoadChangesNothing) {
    const std::pair<const char*, const char*> damaged[] = {
        {"[Config]\nFilterCount=1\nFilterName0=Gray\nFilter0=1\nrotate=9x\n", "'9x' is not a valid integer value"},
        {"[Config]\nFilterCount=2\nFilterName0=Gray\nFilter0=1\nFilter1=yes\n", "'yes' is not a valid integer value"},
        {"[Config]\nFilterCount=2.5\n", "'2.5' is not a valid integer value"},
        {"[Config]\nFilterCount=2000000000\n", "'2000000000' is not a valid filter count"},
    };
    for (const auto& [text, message] : damaged) {
        TempDir dir;
        Store store(dir.Path());
        WriteFile(dir / "p.filter", "new");
        WriteFile(dir / "p.Config", std::string("[Other]\nMark=new\n") + text);
        ChainSettings live = Chain({{"Crop*", true}});
        live.params.brightness = 42;
        const ChainSettings before = live;
        try {
            store.presets.Load(dir / "p.filter", live);
            ADD_FAILURE() << "no error for " << text;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        // After the failure, the chain, its parameters and both parts hold their earlier values,
        // even though the new effect record was already read.
        EXPECT_EQ(live, before) << text;
        EXPECT_EQ(store.effects.live, "live") << "the effect record was read but must not be put in force";
        EXPECT_EQ(store.watermark.live, "live");
    }

    TempDir dir;
    Store store(dir.Path());
    // With the filter file missing, Load throws FileError and again changes nothing.
    WriteFile(dir / "p.Config", "[Config]\nFilterCount=1\nFilterName0=Gray\n");  // no p.filter
    ChainSettings live = Chain({{"Crop*", true}});
    EXPECT_THROW(store.presets.Load(dir / "p.filter", live), base::FileError);
    EXPECT_EQ(live, Chain({{"Crop*", true}}));
    EXPECT_EQ(store.watermark.live, "live");
}

TEST(PresetStore, TypedNamesAreFileNamesOfTheFiltersFolder) {
    TempDir dir;
    Store store(dir.Path());
    // Text after the last dot is dropped, so "beach.day" names beach.filter; replaces is false
    // while no such file exists.
    const PresetStore::SavePlan plan = store.presets.PlanSave("beach.day");
    EXPECT_EQ(plan.filterFile, dir / "beach.filter");
    EXPECT_FALSE(plan.replaces);
    store.presets.Save(plan.filterFile, Chain({{"Gray", true}}));
    EXPECT_TRUE(std::filesystem::exists(dir / "beach.Config"));
    EXPECT_EQ(store.presets.List(), std::vector<std::string>{"beach"});
    // replaces turns true once the file exists; spaces inside a name are kept.
    EXPECT_TRUE(store.presets.PlanSave("beach").replaces);
    EXPECT_EQ(store.presets.PlanSave("My Filter").filterFile, dir / "My Filter.filter");

    // Names that are empty, contain "/" or "\", start with a dot, or hold a NUL byte are refused
    // with PresetError.
    for (const std::string& bad : std::initializer_list<std::string>{"", "../evil", "sub/name", "x.y/z", "..\\evil",
                                                                     ".hidden", "..", std::string("a\0b", 3)})
        EXPECT_THROW(store.presets.PlanSave(bad), PresetError) << bad;
    try {
        store.presets.PlanSave("../evil");
    } catch (const PresetError& error) {
        EXPECT_STREQ(error.what(),
                     "\"../evil\" cannot be used as a filter name: type a plain name without \"/\" or \"\\\" "
                     "that does not start with a dot.");
    }
    // FileOf refuses the same names as PlanSave.
    EXPECT_THROW(store.presets.FileOf("../Default"), PresetError);
}

// Only visible regular files whose names end exactly in ".filter" are listed: "X.FILTER",
// ".hidden.filter", ".filter" and a folder named "folder.filter" are skipped. Names keep inner
// dots, and the order ignores case, as "a.b" before "Default" shows.
TEST(PresetStore, ListsVisiblePresetFilesByName) {
    TempDir dir;
    for (const char* name : {"Default.filter", "beach.filter", "a.b.filter", ".hidden.filter", "notes.txt",
                             "beach.Config", "X.FILTER", ".filter"})
        WriteFile(dir / name, "");
    std::filesystem::create_directory(dir / "folder.filter");
    Store store(dir.Path());
    EXPECT_EQ(store.presets.List(), (std::vector<std::string>{"a.b", "beach", "Default"}));
    EXPECT_EQ(store.presets.FileOf("a.b"), dir / "a.b.filter") << "a listed name maps back to its own file";
    // A missing folder lists nothing instead of failing.
    EXPECT_TRUE(Store(dir / "missing").presets.List().empty());
}

TEST(PresetStore, DeleteRemovesBothFilesButNeverDefault) {
    TempDir dir;
    for (const char* name : {"Default.filter", "Default.Config", "DEFAULT.filter", "beach.filter", "beach.Config"})
        WriteFile(dir / name, "x");
    Store store(dir.Path());
    // "Default" is refused in any spelling of case, even where a differently cased file such as
    // DEFAULT.filter exists on its own.
    for (const char* name : {"Default", "DEFAULT", "default"}) {
        try {
            store.presets.Delete(name);
            ADD_FAILURE() << name;
        } catch (const PresetError& error) {
            EXPECT_EQ(error.what(), filters::kCannotDeleteDefault);
        }
    }
    store.presets.Delete("beach");
    // Deleting a preset with no files succeeds without error.
    store.presets.Delete("ghost");  // missing files are passed over
    EXPECT_EQ(store.presets.List(), (std::vector<std::string>{"DEFAULT", "Default"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "beach.Config"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Default.Config"));

    WriteFile(dir / "stuck.filter", "x");
    // A ".Config" that is a non-empty folder cannot be removed, and the store reports it.
    std::filesystem::create_directories(dir / "stuck.Config" / "inside");
    EXPECT_THROW(store.presets.Delete("stuck"), PresetError) << "a file that stays is reported";
}

// The shipped Default.Config lists every catalogue caption exactly once, all unticked, with
// Watermark* last. It also holds resize sizes of -1, Gamma 10 and all three gamma flags set.
TEST(PresetStore, ShippedDefaultListsTheWholeCatalogueUnticked) {
    const auto file = app::BundledDataFolder({}) / "Filters" / "Default.Config";
    const ChainSettings chain = filters::ReadChainSection(file);
    std::set<std::string> names;
    for (const auto& entry : chain.list.Entries()) {
        EXPECT_FALSE(entry.ticked) << entry.caption;
        EXPECT_TRUE(filters::FindFilter(entry.caption)) << entry.caption;
        names.insert(entry.caption);
    }
    EXPECT_EQ(names.size(), std::size(filters::kFilterCatalogue));
    EXPECT_EQ(chain.list.Count(), static_cast<int>(names.size()));
    EXPECT_EQ(chain.list.Entries().back().caption, "Watermark*");
    EXPECT_EQ(chain.params.resizeWidth, -1);
    EXPECT_EQ(chain.params.resizeHeight, -1);
    EXPECT_EQ(chain.params.Gamma, 10);
    EXPECT_TRUE(chain.params.Gamma1 && chain.params.Gamma2 && chain.params.Gamma3);
}
