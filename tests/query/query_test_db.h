// Test helper: a chip database written by the test, parsed, indexed by a
// series manager, and one chip item looked up in it.
#ifndef MALVIREX_TESTS_QUERY_QUERY_TEST_DB_H_
#define MALVIREX_TESTS_QUERY_QUERY_TEST_DB_H_

#include <gtest/gtest.h>

#include <string>

#include "chipdb/chip_item_info.h"
#include "chipdb/chip_item_list_info.h"
#include "chipdb/chip_series_info.h"
#include "chipdb/chipdb_test_db.h"

namespace malvirex {

namespace query_test {

// The series section "S" lists the chip items of list "L"; `series_keys`
// and `items` add their keys and sections.
inline std::string SeriesDb(const std::string& series_keys, const std::string& items,
                            const std::string& item_names = "ChipItem1=X\n") {
  return "[Chip_Info]\nChipSeries1=S\n[Chip_Item_List]\nList1=L\n[L]\n" + item_names +
         "[S]\nName=Series\nChipItemList1=L\n" + series_keys + items;
}

class QueryDb {
 public:
  explicit QueryDb(const std::string& text) : file_(db_.Load(text)) {
    EXPECT_EQ(ProcessChipItemListInfoMgr().Load(file_), 1);
    EXPECT_EQ(mgr_.Load(file_), 1);
  }
  ~QueryDb() { ProcessChipItemListInfoMgr().RemoveAll(); }
  QueryDb(const QueryDb&) = delete;
  QueryDb& operator=(const QueryDb&) = delete;

  // Finds the chip item; a failed lookup fails the test and leaves the
  // pointers null.
  bool Find(const char* name) {
    series_ = nullptr;
    item_ = nullptr;
    const bool found = mgr_.FindChipItem(name, &series_, &item_) == 1;
    EXPECT_TRUE(found) << name;
    return found;
  }
  C_ChipSeriesInfo& series() { return *series_; }
  C_ChipItemInfo& item() { return *item_; }
  C_CUIniFile& file() { return file_; }

 private:
  chipdb_test::TempDb db_;
  C_CUIniFile& file_;
  C_ChipSeriesInfoMgr mgr_;
  C_ChipSeriesInfo* series_ = nullptr;
  C_ChipItemInfo* item_ = nullptr;
};

}  // namespace query_test

}  // namespace malvirex

#endif  // MALVIREX_TESTS_QUERY_QUERY_TEST_DB_H_
