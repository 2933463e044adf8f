// `chipdb diff` run as a subprocess on the sample database and on copies of
// it with changes planted in every file.
#include <fstream>
#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using tool_process::ReadFile;
using tool_process::Result;

// Tests share one contract for the exit status: 0 when the two databases answer alike, 1 when they
// differ, 2 when the comparison could not be made. The sample itself is only read; changes are
// planted in copies under the scratch directory.
class DiffTest : public tool_process::ScratchTest {
 protected:
  fs::path Sample() { return fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini"; }

  // Runs the comparison with `--json` put ahead of the caller's arguments and returns the parsed
  // report. The checks are EXPECTs, so a wrong status is recorded and the caller still gets
  // whatever was parsed.
  Json DiffJson(const std::vector<std::string>& args, int expected_status) {
    std::vector<std::string> all = {"diff", "--json"};
    all.insert(all.end(), args.begin(), args.end());
    Result result = Chipdb(all);
    EXPECT_EQ(result.status, expected_status) << result.err;
    // The `false` turns parse exceptions off: malformed output comes back as a discarded value,
    // which the next check reports together with the raw text.
    Json parsed = Json::parse(result.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << result.out;
    return parsed;
  }

  // A copy with one planted change of every kind the comparison reports.
  fs::path PlantedCopy() {
    fs::path db = CopySample("new");
    fs::path main = db / "ChipInfo.ini";
    // VX1080 goes, VX1099 (its twin under a new name) comes.
    Edit(main, "ChipItem2=VX1080", "ChipItem2=VX1099");
    // The section is renamed along with the list entry, so VX1099 has the data VX1080 had. The
    // comparison still counts one item removed and one added, not a rename.
    Edit(main, "[VX1080]", "[VX1099]");
    // AM3040 moves from the AM3000 series to the AM5100 series.
    Edit(main, "ChipItem3=AM3040\n", "");
    // AM3040 keeps its own section; only the list that names it changes. Both lists therefore show
    // up as layout changes besides the move itself.
    Edit(main, "ChipItem4=AM5160\n", "ChipItem4=AM5160\nChipItem5=AM3040\n");
    // Bigger ROM for VX1020: its single bank grows.
    Edit(main, "[VX1020]\nChipItemID=0x1020\nPhysicalROMSizeInternal=0x4000",
         "[VX1020]\nChipItemID=0x1020\nPhysicalROMSizeInternal=0x8000");
    // A port of the 64-pin section is gone.
    Edit(main, "IRPinPort1=PE, 4, 3, 0x0070, 53, INTERNAL, IR engine\n", "");
    // Project types, modules and groups.
    Edit(main, "SupportProjectType3=3, 0\nChipItem1=AM5110", "ChipItem1=AM5110");
    // The version is part of the caption reported for Module_MusicBox, which goes from "...
    // players 2.0" to "... players 2.1".
    Edit(main, "Version=2.0", "Version=2.1");
    // Reports count groups from zero, so Group4 is expected as `part_number_groups[3]`.
    Edit(main, "Group4=3, 0, AM5100_Ext_List", "Group4=3, 1, AM5100_Ext_List");
    Edit(db / "ChipSelectInfo.cfg", "ProductionName=VX1010-C0", "ProductionName=VX1010-C1");
    // PinCount is in the pattern only to pick the right entry; it stays 16, so the package is the
    // one property changed here.
    Edit(db / "ChipProperty.cfg", "Package=SOP16\nPinCount=16", "Package=SOP20\nPinCount=16");
    Edit(db / "ChipSFR.cfg", "SFR7={SYS_CTL, 10H}", "SFR7={SYS_CTL, 14H}");
    return main;
  }
};

TEST_F(DiffTest, SameDatabaseHasNoDifference) {
  fs::path copy = CopySample("copy") / "ChipInfo.ini";
  // The second pair has different paths but equal contents, so a path leaking into the answers
  // would show up here. Paths go into the string lists through the implicit conversion of
  // `fs::path` to its native string type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", Sample(), Sample()},
                                               std::vector<std::string>{"diff", Sample(), copy}}) {
    Result result = Chipdb(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
  }
  Json summary = DiffJson({"--summary", Sample(), copy}, 0);
  EXPECT_EQ(summary["chip_items_changed"], 0);
  EXPECT_EQ(summary["layout_changes"], 0);
}

// Answers that read alike once their separators are gone still differ.
TEST_F(DiffTest, AnswersDifferingOnlyInWhereTheirPartsSplit) {
  // Both copies replace the same two bytes of this line. In decimal the old pair is 1, 23 and the
  // new pair 12, 3; run together, both read "123", so a comparison that joined the numbers without
  // a separator would miss the change.
  const char* original = "ICEConfigData=8, 0x51, 0x60, 0x00, 0x00, 0x07, 0x00, 0x00, 0xA5";
  fs::path old_db = CopySample("split_old") / "ChipInfo.ini";
  fs::path new_db = CopySample("split_new") / "ChipInfo.ini";
  Edit(old_db, original, "ICEConfigData=8, 0x51, 0x60, 0x01, 0x17, 0x07, 0x00, 0x00, 0xA5");
  Edit(new_db, original, "ICEConfigData=8, 0x51, 0x60, 0x0C, 0x03, 0x07, 0x00, 0x00, 0xA5");
  Json report = DiffJson({old_db.string(), new_db.string()}, 1);
  EXPECT_NE(report.dump().find("config_data"), std::string::npos) << report.dump(2);
}

TEST_F(DiffTest, EncryptedCopyAnswersLikeItsPlainOriginal) {
  fs::path db = CopySample("enc");
  fs::path main = db / "ChipInfo.ini";
  Result encrypt = Chipdb({"encrypt", Sample(), (db / "encrypted.ini").string()});
  ASSERT_EQ(encrypt.status, 0) << encrypt.err;
  // The encrypted file takes the place of the plain one, so it sits beside the same companion
  // files as before and only the main file's form differs.
  fs::rename(db / "encrypted.ini", main);
  // Guards the test itself: had `encrypt` merely copied its input, the comparison below would pass
  // without proving anything.
  ASSERT_NE(ReadFile(main), ReadFile(Sample()));
  Result result = Chipdb({"diff", Sample(), main.string()});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(DiffTest, ReportsEveryKindOfPlantedChange) {
  fs::path changed = PlantedCopy();
  Json diff = DiffJson({Sample(), changed}, 1);
  const Json& items = diff["chip_items"];
  // These three lists are compared whole, so an extra entry fails as well as a missing one.
  EXPECT_EQ(items["added"], Json::parse(R"([{"name": "VX1099", "series": "VX1000_Series"}])"));
  EXPECT_EQ(items["removed"], Json::parse(R"([{"name": "VX1080", "series": "VX1000_Series"}])"));
  EXPECT_EQ(items["moved"], Json::parse(R"([{"name": "AM3040", "old_series": "AM3000_Series",
                                             "new_series": "AM5100_Series"}])"));

  // Every (item, path) below must be among the changes, with its values.
  struct Expected {
    std::string item, path, change;
    // A null `old_value` means the old side is not checked, as for the removed port; for a
    // "removed" change the new side is not checked either.
    Json old_value, new_value;
  };
  // AM3040 appears here although it is also listed as moved: a moved item is still compared, and
  // its series section is one of its answers.
  const Expected expected[] = {
      {"VX1020", "banks.internal.rom_size", "changed", 0x4000, 0x8000},
      {"VX1020", "banks.internal.windows[0].end", "changed", 0x3FFF, 0x7FFF},
      {"VX1020", "properties[Package].value", "changed", "SOP16", "SOP20"},
      {"VX1020", "registers[SYS_CTL].address", "changed", 0x10, 0x14},
      {"VX1010", "part_numbers.variants[VX1010_COB].production_name", "changed", "VX1010-C0",
       "VX1010-C1"},
      {"AM5160", "ports.IRPinPort", "removed", Json(), nullptr},
      {"AM5110", "chip_item_lists[AM5100_List].project_types", "changed",
       Json::parse("[[2,0],[2,1],[3,0]]"), Json::parse("[[2,0],[2,1]]")},
      {"AM3040", "series.section", "changed", "AM3000_Series", "AM5100_Series"},
  };
  for (const Expected& want : expected) {
    SCOPED_TRACE(want.item + " " + want.path);
    // Points into `diff`, which is not modified while the pointer is in use. It stays null if
    // either the item or the path is absent.
    const Json* found = nullptr;
    for (const Json& item : items["changed"]) {
      if (item["name"] != want.item) continue;
      for (const Json& change : item["changes"]) {
        if (change["path"] == want.path) found = &change;
      }
    }
    // ASSERT, because the lines below dereference `found`; the trace names the item and path that
    // were looked for.
    ASSERT_NE(found, nullptr) << diff.dump(1);
    EXPECT_EQ((*found)["change"], want.change);
    if (!want.old_value.is_null()) {
      EXPECT_EQ((*found)["old"], want.old_value);
    }
    if (want.change != "removed") {
      EXPECT_EQ((*found)["new"], want.new_value);
    }
  }
  // Layout changes concern the lists, modules and groups themselves rather than one chip. Only the
  // presence of these paths is checked, so further layout changes are allowed.
  std::vector<std::string> layout;
  for (const Json& change : diff["layout"]) layout.push_back(change["path"]);
  for (const char* path :
       {"chip_item_lists[AM5100_List].project_types", "chip_item_lists[AM5100_List].chip_items",
        "chip_item_lists[AM3000_List].chip_items", "modules[Module_MusicBox].caption",
        "part_number_groups[3].project_type"}) {
    EXPECT_NE(std::find(layout.begin(), layout.end(), path), layout.end()) << path;
  }
  // Unchanged items stay out.
  for (const Json& item : items["changed"]) EXPECT_NE(item["name"], "VX2040");

  // The move of AM3040 must not leak into the other counts: added and removed stay at 1 each, for
  // VX1099 and VX1080.
  Json summary = DiffJson({"--summary", Sample(), changed}, 1);
  EXPECT_EQ(summary["chip_items_added"], 1);
  EXPECT_EQ(summary["chip_items_removed"], 1);
  EXPECT_EQ(summary["chip_items_moved"], 1);
}

TEST_F(DiffTest, TextGroupsBySeriesWithSizesInHexAndK) {
  Result result = Chipdb({"diff", Sample(), PlantedCopy()});
  EXPECT_EQ(result.status, 1) << result.err;
  const std::string& out = result.out;
  // Indentation and line ends are part of the expected text. Sizes are given in hex and in units
  // of 1024 bytes: 0x4000 is 16384, hence 16K. A removed port shows its old value in brackets.
  for (const char* line :
       {"VX1000_Series\n", "  + VX1099  added\n", "  - VX1080  removed\n",
        "  > AM3040  moved from AM3000_Series\n",
        "      banks.internal.rom_size: 0x4000 (16K) \u2192 0x8000 (32K)\n",
        "      ports.IRPinPort: removed (PE)\n",
        "  modules[Module_MusicBox].caption: \"Melody and speech players 2.0\" \u2192 \"Melody "
        "and speech players 2.1\"\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  }
  // The VX1020 lines sit in the block of its series, before the next one.
  size_t series = out.find("VX1000_Series\n"), item = out.find("  ~ VX1020\n");
  size_t next = out.find("VX2000_Series\n");
  EXPECT_LT(series, item);
  EXPECT_LT(item, next);
}

// A variant without a production name of its own shows its target's; an item
// the part-number file stops listing loses its name, and a target its variant.
TEST_F(DiffTest, PartNumberAnswersFollowTheirTargets) {
  fs::path db = CopySample("partno");
  // One edit, two expected changes: VX1010 itself and VX1010_DIE, which has no name of its own and
  // shows VX1010's.
  Edit(db / "ChipSelectInfo.cfg", "ProductionName=VX1010-D8", "ProductionName=VX1010-D9");
  Edit(db / "ChipSelectInfo.cfg", "ChipItem3=VX1010_COB\n", "ChipItem3=VX1010_GONE\n");
  // VX1080 remains in the main file, so it is not reported as removed; its `listed` answer turns
  // false and its production name becomes null.
  Edit(db / "ChipSelectInfo.cfg", "ChipItem9=VX1080\n", "ChipItem9=VX1099\n");
  Json diff = DiffJson({Sample(), (db / "ChipInfo.ini").string()}, 1);
  std::vector<std::string> seen;
  for (const Json& item : diff["chip_items"]["changed"]) {
    for (const Json& change : item["changes"]) {
      // Values are dumped as JSON, so strings keep their quotes and an absent side reads `null`.
      seen.push_back(item["name"].get<std::string>() + " " + change["path"].get<std::string>() +
                     " " + change["old"].dump() + " " + change["new"].dump());
    }
  }
  const std::vector<std::string> expected = {
      R"(VX1010 part_numbers.production_name "VX1010-D8" "VX1010-D9")",
      R"(VX1010 part_numbers.variants[VX1010_COB] {"name":"VX1010_COB","production_name":"VX1010-C0"} null)",
      R"(VX1010 part_numbers.variants[VX1010_DIE].production_name "VX1010-D8" "VX1010-D9")",
      R"(VX1080 part_numbers.listed true false)",
      R"(VX1080 part_numbers.production_name "VX1080-S24" null)",
  };
  // The whole vector is compared, so order counts and no other change may appear.
  EXPECT_EQ(seen, expected) << diff.dump(1);
}

TEST_F(DiffTest, CompanionFilesCanBeNamed) {
  struct Case {
    const char* option;
    const char* file;
    const char* from;
    const char* to;
    int changed_items;  // every VX1000 part inherits the register block
  };
  const Case cases[] = {
      {"--new-sfr-file", "ChipSFR.cfg", "SFR7={SYS_CTL, 10H}", "SFR7={SYS_CTL, 17H}", 6},
      {"--new-property-file", "ChipProperty.cfg", "Package=SOP16\nPinCount=16",
       "Package=SOP20\nPinCount=16", 1},
      {"--new-partno-file", "ChipSelectInfo.cfg", "ProductionName=VX1010-C0",
       "ProductionName=VX1010-C1", 1},
  };
  // Both sides name the same main file, so any difference can come only from the file given by the
  // option.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The named file lives apart from the main file, with what it includes.
    fs::path elsewhere = dir_ / (std::string("elsewhere") + c.option);
    fs::create_directories(elsewhere);
    for (const char* name : {c.file, "ChipPropertyCommon.cfg"}) {
      fs::copy_file(Sample().parent_path() / name, elsewhere / name);
    }
    Edit(elsewhere / c.file, c.from, c.to);
    Json diff =
        DiffJson({Sample(), Sample(), c.option, (elsewhere / c.file).string(), "--summary"}, 1);
    EXPECT_EQ(diff["chip_items_changed"], c.changed_items);
    // Each affected item has exactly one changed answer, so both counts agree: 6 items with one
    // register address each in the first case.
    EXPECT_EQ(diff["answer_changes"], c.changed_items);
  }
}

// Databases of many series are walked in stretches, each through managers of
// their own on both sides; changes at the ends of the stretches and an item
// that moves to a series of another stretch are all found.
TEST_F(DiffTest, ManySeriesAreComparedAcrossManagerStretches) {
  constexpr int kSeries = 300;
  // Writes a database in which series Si lists chip Ci, except that C130 is listed by series
  // `moved_to`. The offset is added to the IDs of a few chosen chips, so 0 gives the baseline.
  auto database = [&](const std::string& name, int moved_to, int changed_id_offset) {
    std::string main = "[Chip_Info]\n";
    for (int i = 1; i <= kSeries; ++i) {
      main += "ChipSeries" + std::to_string(i) + "=S" + std::to_string(i) + "\n";
    }
    main += "[Chip_Item_List]\n";
    for (int i = 1; i <= kSeries; ++i) {
      main += "List" + std::to_string(i) + "=L" + std::to_string(i) + "\n";
    }
    for (int i = 1; i <= kSeries; ++i) {
      std::string n = std::to_string(i);
      // Series 130 starts out empty. With `moved_to` 130, C130 becomes its ChipItem1; with 2, it
      // becomes ChipItem2 after C2 and the list of series 130 stays empty.
      std::string items = i == 130 ? "" : "ChipItem1=C" + n + "\n";
      if (i == moved_to)
        items += std::string(items.empty() ? "ChipItem1" : "ChipItem2") + "=C130\n";
      bool changed = i == 1 || i == 128 || i == 129 || i == 257 || i == kSeries;
      main += "[S" + n + "]\nName=Series" + n +
              "\nBankType=0\nCommonBankSize=0\nGeneralBankSize=0\nChipItemList1=L" + n + "\n[L" +
              n + "]\n" + items + "[C" + n +
              "]\nChipItemID=" + std::to_string(i + (changed ? changed_id_offset : 0)) +
              "\nPhysicalROMSizeInternal=0x1000\n";
    }
    fs::path folder = dir_ / name;
    fs::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed to the tool.
    std::ofstream(folder / "ChipInfo.ini", std::ios::binary) << main;
    return (folder / "ChipInfo.ini").string();
  };
  std::string old_db = database("old", 130, 0), new_db = database("new", 2, 0x1000);

  Json diff = DiffJson({old_db, new_db}, 1);
  EXPECT_EQ(diff["chip_items"]["moved"], Json::parse(R"([{"name": "C130", "old_series": "S130",
                                                         "new_series": "S2"}])"));
  std::vector<std::string> changed;
  for (const Json& item : diff["chip_items"]["changed"]) {
    std::string name = item["name"];
    for (const Json& change : item["changes"]) {
      std::string path = change["path"];
      // `rfind` with position 0 tests for a prefix. Paths about the series and its lists are
      // dropped because they follow from the move; what remains are the planted ID changes.
      if (path.rfind("series.", 0) != 0 && path.rfind("chip_item_lists", 0) != 0) {
        changed.push_back(name + " " + path);
      }
    }
  }
  EXPECT_EQ(changed,
            (std::vector<std::string>{"C1 chip_item_id", "C128 chip_item_id", "C129 chip_item_id",
                                      "C257 chip_item_id", "C300 chip_item_id"}));
  Result text = Chipdb({"diff", old_db, new_db});
  EXPECT_EQ(text.status, 1);
  // Headings use the section name, S2, and not the `Name` value Series2. C257 has ID 257, or
  // 0x0101; adding 0x1000 gives 0x1101.
  for (const char* line : {"S2\n  > C130  moved from S130\n",
                           "S257\n  ~ C257\n"
                           "      chip_item_id: 0x0101 \u2192 "
                           "0x1101\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
  }
  Json summary = DiffJson({"--summary", old_db, new_db}, 1);
  // If the two sides of C130 were not matched across stretches, it would be counted here as one
  // item added and one removed.
  EXPECT_EQ(summary["chip_items_added"], 0);
  EXPECT_EQ(summary["chip_items_removed"], 0);
  EXPECT_EQ(summary["chip_items_moved"], 1);
}

// Where the build links jemalloc, the tool and the library it loads run on
// it, with freed pages handed back at once; jemalloc prints its statistics
// and settings at exit when the environment asks.
TEST_F(DiffTest, RunsOnTheAllocatorItWasBuiltFor) {
  if (std::string(CHIPDB_ALLOCATOR_NAME) != "jemalloc") {
    GTEST_SKIP() << "built for the C library's allocator";
  }
  // Going through `env` sets the variable for the child process only. It asks just for statistics,
  // so the decay settings checked below cannot come from it.
  Result result =
      tool_process::RunProgram(dir_, "env",
                               {"MALLOC_CONF=stats_print:true", CHIPDB_EXE, "diff", "--summary",
                                Sample().string(), PlantedCopy().string()});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find("chip items changed: "), std::string::npos) << result.out;
  // jemalloc writes its statistics to standard error, which leaves the summary on standard output
  // undisturbed. A decay time of 0 means that unused pages are returned without delay.
  for (const char* line : {"Begin jemalloc statistics", "opt.dirty_decay_ms: 0 ",
                           "opt.muzzy_decay_ms: 0 ", "opt.stats_print: true"}) {
    EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n"
                                                        << result.err.substr(0, 4000);
  }
}

TEST_F(DiffTest, TroubleExitsTwo) {
  fs::path missing = dir_ / "missing.ini";
  // Three kinds of trouble: a database that does not exist, a second database not given, and an
  // unknown encoding. Each must give status 2, distinct from the 1 of a real difference, and a
  // message on standard error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", Sample(), missing.string()},
        std::vector<std::string>{"diff", Sample()},
        std::vector<std::string>{"diff", Sample(), Sample(), "--encoding", "NO-SUCH-CODEPAGE"}}) {
    SCOPED_TRACE(args.back());
    Result result = Chipdb(args);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.err, "");
  }
}

}  // namespace
