// The numbers a host passes to the library: service ids of the two exports,
// port kinds of GetPortList, report modes and path check kinds of the INI
// reads (I_CUIniFile::GetString and GetStringList).
#ifndef MALVIREX_CONSTANTS_H_
#define MALVIREX_CONSTANTS_H_

#include <cstdint>

// CreateServiceInstance: a new chip information manager the caller owns.
inline constexpr int32_t kServiceChipInfoMgr = 1;
// GetServiceInstance: objects that belong to the library until it is unloaded.
inline constexpr int32_t kServiceChipInfoMgrOfFile = 8;  // a1: main file
inline constexpr int32_t kServiceItemProperty = 9;       // a1: property file, a2: chip item
inline constexpr int32_t kServicePartNoInfoMgr = 10;
inline constexpr int32_t kServiceSFRInfo = 11;  // a1: register file, a2: chip item
inline constexpr int32_t kServiceIniFile = 12;  // a1: INI file

// Port kinds: the number I_ChipItemPinInfo::GetPortList takes. Other numbers
// below kPortKindLimit have no list.
inline constexpr int32_t kPortKindKeyMatrixInput = 1;
inline constexpr int32_t kPortKindKeyMatrixOutput = 2;
inline constexpr int32_t kPortKindADCPin = 3;
inline constexpr int32_t kPortKindDirectTrigger = 4;
inline constexpr int32_t kPortKindOutputPin = 5;
inline constexpr int32_t kPortKindIndependentPin = 6;
inline constexpr int32_t kPortKindSIMPin = 7;
inline constexpr int32_t kPortKindSPIPin = 8;
inline constexpr int32_t kPortKindI2CPin = 9;
inline constexpr int32_t kPortKindCAPPin = 10;
inline constexpr int32_t kPortKindRTPPin = 11;
inline constexpr int32_t kPortKindLVDExternalPin = 12;
inline constexpr int32_t kPortKindADCChannel = 13;
inline constexpr int32_t kPortKindPWMPin = 14;
inline constexpr int32_t kPortKindCapWakeupTimerSourcePin = 15;
inline constexpr int32_t kPortKindLRCWakeupTimerPin = 16;
inline constexpr int32_t kPortKindIRPin = 20;
inline constexpr int32_t kPortKindIRTxPin = 21;
inline constexpr int32_t kPortKindIRRxPin = 22;
inline constexpr int32_t kPortKindIRWakeupPin = 23;
inline constexpr int32_t kPortKindIRWakeupTimerSourcePin = 24;
inline constexpr int32_t kPortKindUARTTransmitterPin = 31;
inline constexpr int32_t kPortKindUARTReceiverPin = 32;
inline constexpr int32_t kPortKindSerialLEDOneWire = 33;
inline constexpr int32_t kPortKindSerialLEDTwoWire = 34;
inline constexpr int32_t kPortKindSPIFlashVSSControl = 37;
inline constexpr int32_t kPortKindLimit = 38;

// Report modes: how a read reports a problem it meets.
inline constexpr int32_t kReportModeSilent = 0;
inline constexpr int32_t kReportModeMessageBox = 1;  // titled "Error"
inline constexpr int32_t kReportModeNotify = 2;      // a record sent to the owner window
inline constexpr int32_t kReportModeStdout = 3;

// Check kinds: 0 reads the value as it stands; the others read a path value
// "path[, fallback]" made absolute against the INI file's folder and checked.
inline constexpr int32_t kCheckKindText = 0;
inline constexpr int32_t kCheckKindFile = 3;          // a failed check keeps the fallback
inline constexpr int32_t kCheckKindFolder = 4;        // likewise
inline constexpr int32_t kCheckKindExistingFile = 5;  // a failed check fails the read
inline constexpr int32_t kCheckKindExistingFolder = 6;

#endif  // MALVIREX_CONSTANTS_H_
