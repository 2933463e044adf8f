/*
 * Checks how C_CUMsgHandler formats a printf-style message and where the mode sends it: 1 to a
 * message box, 2 as a record to the owner window, 3 to standard output. In modes 2 and 3 the kind
 * also picks a string resource that is put before the text. RecordingOs keeps the output and
 * supplies the resources, which must be filled in before the report that uses them. The last tests
 * use the handler shared by the process and the native backend.
 */
#include "platform/msg_handler.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;

class MsgHandlerTest : public ::testing::Test {
 protected:
  RecordingOs os_;
  malvirex::ScopedOsOverride override_{os_};
  C_CUMsgHandler handler_;
  int owner_ = 0;  // stands for a window handle
};

TEST_F(MsgHandlerTest, SilentModes) {
  // Values on both sides of the valid range 1 to 3, and one far outside it.
  for (int32_t mode : {0, -1, 4, 100}) {
    SCOPED_TRACE(mode);
    handler_.Report(mode, "Error", "%s", 0, "text");
    handler_.ReportById(mode, 40960, 41217, 0, "text");
  }
  EXPECT_TRUE(os_.boxes.empty());
  EXPECT_TRUE(os_.messages.empty());
  EXPECT_EQ(os_.stdout_text, "");
}

TEST_F(MsgHandlerTest, MessageBoxMode) {
  handler_.set_owner_window(&owner_);
  // The argument after the format, 0x30, becomes the box style; the format's own arguments follow
  // it.
  handler_.Report(1, "Error", "Key %s in [%s] is bad (%d%%)", 0x30, "Pins", "X-2", 50);
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0].owner, &owner_);
  EXPECT_EQ(os_.boxes[0].title, "Error");
  EXPECT_EQ(os_.boxes[0].text, "Key Pins in [X-2] is bad (50%)");
  EXPECT_EQ(os_.boxes[0].style, 0x30u);
}

TEST_F(MsgHandlerTest, MessagesAreCutAtTheFormattingBuffer) {
  const std::string long_text(3000, 'x');
  handler_.Report(1, "Error", "%s", 0, long_text.c_str());
  ASSERT_EQ(os_.boxes.size(), 1u);
  // kMessageSize includes the terminator, so one character less of the text survives.
  EXPECT_EQ(os_.boxes[0].text, std::string(C_CUMsgHandler::kMessageSize - 1, 'x'));
}

TEST_F(MsgHandlerTest, NotificationModeSendsARecord) {
  os_.resources[40960] = "Error: ";
  os_.resources[40961] = "Warning: ";
  handler_.set_owner_window(&owner_);
  struct Case {
    uint32_t kind;
    const char* text;
  };
  // Kind 2 takes its prefix from resource 40961 and kind 3 from 40960. Kinds 0 and 7 get none, but
  // the record still carries the kind as passed.
  const Case cases[] = {{2, "Warning: disk 9"}, {3, "Error: disk 9"}, {0, "disk 9"}, {7, "disk 9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    os_.messages.clear();
    handler_.Report(2, "ignored", "disk %d", c.kind, 9);
    ASSERT_EQ(os_.messages.size(), 1u);
    const auto& sent = os_.messages[0];
    EXPECT_EQ(sent.window, &owner_);
    EXPECT_EQ(sent.message, 0x464u);
    EXPECT_EQ(sent.first, 0u);
    EXPECT_EQ(sent.record.kind, static_cast<int32_t>(c.kind));
    EXPECT_STREQ(sent.record.source, "");
    EXPECT_EQ(sent.record.number, 0u);
    EXPECT_STREQ(sent.record.text, c.text);
  }

  os_.messages.clear();
  handler_.Report(2, "", "%s", 2, std::string(400, 'y').c_str());
  ASSERT_EQ(os_.messages.size(), 1u);
  // The record holds 255 characters with the prefix counted in: 9 for "Warning: " leave 246 of the
  // 400.
  EXPECT_EQ(std::string(os_.messages[0].record.text), "Warning: " + std::string(246, 'y'));
}

TEST_F(MsgHandlerTest, StandardOutputModePrintsTheTextAsItIs) {
  // The percent signs arrive through an argument, so the finished text must not be used as a
  // format a second time.
  handler_.Report(3, "Error", "%s", 0, "100% sure %s");
  EXPECT_EQ(os_.stdout_text, "100% sure %s");
  os_.resources[40960] = "E: ";
  os_.stdout_text.clear();
  handler_.Report(3, "Error", "%s", 3, "gone");
  EXPECT_EQ(os_.stdout_text, "E: gone");
}

TEST_F(MsgHandlerTest, ReportByIdTakesTextsFromResources) {
  os_.resources[41218] = "Cannot find %s";
  os_.resources[40960] = "Check";
  // The first id gives the title and the second the format, which is filled from the remaining
  // arguments.
  handler_.ReportById(1, 40960, 41218, 0, "C:\\DB\\X.INI");
  // Missing resources: empty message, titled with the host program's path.
  handler_.ReportById(1, 40000, 40001, 0x10, "ignored");
  ASSERT_EQ(os_.boxes.size(), 2u);
  EXPECT_EQ(os_.boxes[0].title, "Check");
  EXPECT_EQ(os_.boxes[0].text, "Cannot find C:\\DB\\X.INI");
  EXPECT_EQ(os_.boxes[1].title, "C:\\Host\\ide.exe");
  EXPECT_EQ(os_.boxes[1].text, "");
  EXPECT_EQ(os_.boxes[1].style, 0x10u);
}

TEST(ProcessMsgHandlerTest, IsOneObject) {
  EXPECT_EQ(&ProcessMsgHandler(), &ProcessMsgHandler());
  // This object is shared by the whole test program. A test that set its owner window and left it
  // would break this check and the dropped report below.
  EXPECT_EQ(ProcessMsgHandler().owner_window(), nullptr);
}

TEST(ProcessMsgHandlerTest, NativeBackendWritesBoxesToStandardError) {
  ::testing::internal::CaptureStderr();
  ProcessMsgHandler().Report(1, "Error", "%s", 0, "bad value");
  ProcessMsgHandler().Report(2, "Error", "%s", 2, "dropped: no owner window");
  // The native box is one line with the title in brackets and a newline added.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Error] bad value\n");
}

}  // namespace

}  // namespace malvirex
