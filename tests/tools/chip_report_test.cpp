// The chip report names each port list after the main file's key that fills
// it; its table is the tool's own (it is a host of the shared library) and
// must name the same kinds, in the same order, as the library's key schema.
#include "render/chip_report.h"

#include <gtest/gtest.h>

#include <string>

#include "chipdb/key_schema.h"

namespace {

TEST(ChipReportTest, PortListsAreNamedAsTheLibraryReadsThem) {
  ASSERT_EQ(chipdb::kPortKindNameCount, malvirex::kPortKindCount);
  for (int i = 0; i < chipdb::kPortKindNameCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chipdb::kPortKindNames[i].kind, malvirex::kPortKinds[i].kind);
    EXPECT_EQ(std::string(chipdb::kPortKindNames[i].name),
              malvirex::KeyName(malvirex::kPortKinds[i].key));
  }
}

}  // namespace
