// The in-circuit-emulator configuration and the reserved address ranges of
// one chip item. I_ChipItemICEInfo is handed out by the chip item observer's
// GetInterface (identifier 6); the reserved ranges are walked through the
// observer's GetReservedAddrRangeList.
//
// The operations are called through their virtual slots; their order below is
// part of the binary contract and must never change. The interfaces have no
// virtual destructor: the implementation adds its own after these slots.
// Everything returned belongs to the chip item.
#ifndef MALVIREX_CHIP_ITEM_ICE_INFO_H_
#define MALVIREX_CHIP_ITEM_ICE_INFO_H_

#include <cstdint>

class I_ChipItemICEInfo {
 public:
  // Stores the byte count in *count and returns the bytes; null with the
  // count 0 when the chip item has no ICE configuration.
  virtual const uint8_t* GetICEConfigData(uint32_t* count) = 0;
  // The empty text when the chip item has none.
  virtual const char* GetMiniUsbICEConfigData() = 0;

 protected:
  ~I_ChipItemICEInfo() = default;
};

class I_ReservedAddrRange {
 public:
  virtual uint32_t GetStartAddr() = 0;
  virtual uint32_t GetEndAddr() = 0;

 protected:
  ~I_ReservedAddrRange() = default;
};

#endif  // MALVIREX_CHIP_ITEM_ICE_INFO_H_
