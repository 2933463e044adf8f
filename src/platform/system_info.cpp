/*
 * Builds a one-line description of the operating system from the Os version query and, on NT, the
 * product type in the registry. The text is completed first and the outputs are filled last, each
 * only if its pointer is given. NT 4.0 with type WINNT, Service Pack 6 and build 1381 gives
 * "Microsoft Windows NT Workstation version 4.0 Service Pack 6 (Build 1381)" and a line feed.
 */
#include "platform/system_info.h"

#include <cstring>
#include <string>

#include "os/os.h"
#include "os/text.h"
#include "platform/file_path.h"

namespace malvirex {

int32_t GetOSVersionText(uint32_t* platform_id, char* buffer, uint32_t size, uint32_t* major,
                         uint32_t* minor) {
  malvirex::Os& os = malvirex::GetOs();
  malvirex::OsVersion version;
  if (!os.QueryVersion(&version)) return 0;

  std::string text;
  switch (version.platform_id) {
    case malvirex::kPlatformWindowsNt: {
      if (version.major <= 4) {
        text += "Microsoft Windows NT ";
      } else if (version.major == 5) {
        text += "Microsoft Windows 2000 ";
      }
      std::string product_type;
      // A failed read only leaves the product word out.
      if (os.ReadRegistryValue("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType",
                               &product_type)) {
        if (malvirex::EqualsNoCase(product_type, "WINNT")) text += "Workstation ";
        if (malvirex::EqualsNoCase(product_type, "SERVERNT")) text += "Server ";
      }
      break;
    }
    case malvirex::kPlatformWindows9x:
      text += (version.major > 4 || (version.major == 4 && version.minor > 0))
                  ? "Microsoft Windows 98 "
                  : "Microsoft Windows 95 ";
      break;
    case malvirex::kPlatformWin32s:
      text += "Microsoft Win32s ";
      break;
    default:
      break;
  }
  // Large enough for the two numbers, a service-pack text and the build.
  char tail[512];
  // Windows 9x keeps the version in the high word of the build number, so the mask leaves the
  // build: 0x040A08AE gives 2222.
  FormatToBuffer(tail, sizeof tail, "version %d.%d %s (Build %d)\n",
                 static_cast<int>(version.major), static_cast<int>(version.minor),
                 version.service_pack.c_str(), static_cast<int>(version.build & 0xFFFF));
  text += tail;

  if (platform_id != nullptr) *platform_id = version.platform_id;
  if (major != nullptr) *major = version.major;
  if (minor != nullptr) *minor = version.minor;
  // Size 0 must be excluded, or size - 1 would wrap to 4294967295.
  if (buffer != nullptr && size > 0) {
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return 1;
}

}  // namespace malvirex
