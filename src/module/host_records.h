// The records the host and the module exchange. Layouts are fixed by the host
// (32-bit process, little-endian, addresses as 32-bit numbers), so every field
// sits at its offset on any compiler; the static_asserts below pin them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sumvane::host {

constexpr uint32_t kMinInterfaceVersion = 0x0030;
constexpr uint32_t kCommandFileInfo = 1;
constexpr uint32_t kCommandErrorMessage = 8;
constexpr uint32_t kMinCallInfoSize = 140;
constexpr size_t kPathBytes = 260;

// What the host passes to Hem_Load (at least 280 bytes; only these are ours).
struct HostLoadInfo {
    uint32_t reserved0;
    uint8_t version_high;  // 4
    uint8_t version_low;   // 5
    uint8_t reserved6[2];
    uint32_t request;  // 8: address of the host's request function
    uint32_t cookie;   // 12
    uint8_t reserved16[260];
    uint32_t module_info;  // 276: address of our HostModuleInfo, written on success
};

struct HostModuleInfo {
    uint32_t size;         // 0: 268
    uint32_t fixed4;       // 4: 4
    uint32_t fixed8;       // 8: 0x13000
    uint32_t fixed12;      // 12: 0x3ffdf
    uint32_t fixed16;      // 16: 0
    uint32_t entry;        // 20: address of RunCalculation
    uint32_t zero24[6];    // 24
    char name[16];         // 48
    char description[60];  // 64
    char about1[48];       // 124
    char about2[48];       // 172
    char about3[48];       // 220
};

struct HostRequestHeader {
    uint32_t size;
    uint32_t command;
    uint32_t cookie;
};

struct HostFileInfo {
    uint32_t size;          // 0: 312
    uint32_t command;       // 4: 1
    uint32_t cookie;        // 8
    char path[kPathBytes];  // 12
    uint64_t file_size;     // 272
    uint64_t offset;        // 280: start of a run when no block is marked
    uint64_t block_end1;    // 288
    uint64_t block_end2;    // 296
    uint64_t block_length;  // 304: 0 when no block is marked
};

struct HostErrorRequest {
    uint32_t size;     // 0: 20
    uint32_t command;  // 4: 8
    uint32_t cookie;   // 8
    uint32_t title;    // 12: address of "Sumvane Error"
    uint32_t message;  // 16: address of the message text
};

// Addresses travel in u32 fields: a 64-bit build would cut them short.
static_assert(sizeof(void*) == 4, "the host is a 32-bit process; build the module for 32-bit Windows");

static_assert(offsetof(HostLoadInfo, version_high) == 4);
static_assert(offsetof(HostLoadInfo, version_low) == 5);
static_assert(offsetof(HostLoadInfo, request) == 8);
static_assert(offsetof(HostLoadInfo, cookie) == 12);
static_assert(offsetof(HostLoadInfo, module_info) == 276);
static_assert(sizeof(HostLoadInfo) == 280);

static_assert(sizeof(HostModuleInfo) == 268);
static_assert(offsetof(HostModuleInfo, entry) == 20);
static_assert(offsetof(HostModuleInfo, zero24) == 24);
static_assert(offsetof(HostModuleInfo, name) == 48);
static_assert(offsetof(HostModuleInfo, description) == 64);
static_assert(offsetof(HostModuleInfo, about1) == 124);
static_assert(offsetof(HostModuleInfo, about2) == 172);
static_assert(offsetof(HostModuleInfo, about3) == 220);

static_assert(sizeof(HostFileInfo) == 312);
static_assert(offsetof(HostFileInfo, path) == 12);
static_assert(offsetof(HostFileInfo, file_size) == 272);
static_assert(offsetof(HostFileInfo, offset) == 280);
static_assert(offsetof(HostFileInfo, block_end1) == 288);
static_assert(offsetof(HostFileInfo, block_end2) == 296);
static_assert(offsetof(HostFileInfo, block_length) == 304);

static_assert(sizeof(HostErrorRequest) == 20);
static_assert(offsetof(HostErrorRequest, title) == 12);
static_assert(offsetof(HostErrorRequest, message) == 16);

}  // namespace sumvane::host
