// The one cartridge record. Its bytes (with the two buffer pointers zeroed)
// are the "CART" save-state section, so the layout below is a stored format.
#pragma once

#include <cstddef>
#include <cstdint>

// The parsed iNES / NES 2.0 header.
struct NesHeaderInfo {
    uint32_t prg_rom_size;     // bytes
    uint32_t chr_rom_size;
    uint32_t prg_ram_size;     // volatile
    uint32_t prg_nvram_size;   // battery-backed
    uint32_t chr_ram_size;
    uint32_t chr_nvram_size;
    uint16_t mapper;
    uint8_t submapper;
    uint8_t is_nes2;
    uint8_t four_screen;
    uint8_t vertical_mirroring;
    uint8_t battery;
    uint8_t trainer;
    uint8_t timing;            // NES 2.0 byte 12 bits 0-1; 0 for iNES 1.0
    uint8_t console_type;      // byte 7 bits 0-1
    uint8_t pad[6];
    uint64_t data_offset;      // 16, or 528 with a trainer
};
static_assert(sizeof(NesHeaderInfo) == 48);
static_assert(offsetof(NesHeaderInfo, mapper) == 24);
static_assert(offsetof(NesHeaderInfo, console_type) == 33);
static_assert(offsetof(NesHeaderInfo, data_offset) == 40);

// A serial EEPROM (Bandai boards): 288 bytes.
struct SerialEeprom {
    uint8_t data[256];
    uint16_t size;             // bytes in use, 0 = none
    uint8_t prev_clock;        // previous SCL level
    uint8_t prev_data;         // previous SDA level
    uint8_t interface_state[28];
};
static_assert(sizeof(SerialEeprom) == 288);

// The Datach barcode reader: 208 bytes.
struct BarcodeState {
    uint8_t modules[192];      // 1 = light space, 0 = dark bar
    uint32_t module_count;
    uint32_t module_cycles;    // CPU cycles per module
    uint64_t start_cycle;      // hw.cycles when the code was queued
};
static_assert(sizeof(BarcodeState) == 208);

// Board registers: 658 bytes at the end of the cartridge record. Fields are
// shared by families; each family gives a field its own meaning.
#pragma pack(push, 1)
struct BoardRegs {
    uint8_t wram_enabled;      // PRG-RAM switched on
    uint8_t wram_readable;
    uint8_t wram_writable;
    uint8_t reserved[7];
    uint8_t shift;             // MMC1 shift register
    uint8_t shift_count;       // MMC1 bit count
    uint8_t ctrl;              // control/mode byte of the family
    uint8_t chr0;
    uint8_t chr1;
    uint8_t prg;
    uint8_t pad16[2];
    uint64_t write_cycle;      // CPU-cycle stamp
    uint8_t bank_select;
    uint8_t reg[8];
    uint8_t mirror_reg;
    uint8_t ram_protect;
    uint8_t irq_latch;
    uint8_t irq_counter;
    uint8_t irq_reload;
    uint8_t irq_enable;
    uint8_t irq_out;           // the board's IRQ output
    uint8_t a12;               // last PPU A12 level seen
    uint8_t pad43[7];
    uint64_t a12_low_since;
    uint8_t latch;             // last latched register value
    uint8_t ppudata_reads;
    uint8_t pattern_pending;
    uint8_t pad61;
    uint16_t pattern_addr;
    uint16_t vrc_chr[8];
    uint16_t irq_latch16;
    uint16_t irq_counter16;
    int16_t irq_prescaler;
    uint8_t irq_mode;
    uint8_t pad87[3];
    uint8_t mmc5[110];         // 90-199
    uint8_t unused200[2];
    uint8_t fds[220];          // 202-421
    uint8_t vrc6[20];          // 422-441
    uint8_t namco[26];         // 442-467
    uint8_t ss88006[20];       // 468-487
    uint8_t rambo1[28];        // 488-515
    uint8_t fme7[18];          // 516-533
    uint8_t sunsoft5b[36];     // 534-569
    uint8_t vrc7[88];          // 570-657
};
#pragma pack(pop)
static_assert(sizeof(BoardRegs) == 658);
static_assert(offsetof(BoardRegs, shift) == 10);
static_assert(offsetof(BoardRegs, write_cycle) == 18);
static_assert(offsetof(BoardRegs, bank_select) == 26);
static_assert(offsetof(BoardRegs, reg) == 27);
static_assert(offsetof(BoardRegs, mirror_reg) == 35);
static_assert(offsetof(BoardRegs, irq_out) == 41);
static_assert(offsetof(BoardRegs, a12_low_since) == 50);
static_assert(offsetof(BoardRegs, latch) == 58);
static_assert(offsetof(BoardRegs, pattern_addr) == 62);
static_assert(offsetof(BoardRegs, vrc_chr) == 64);
static_assert(offsetof(BoardRegs, irq_latch16) == 80);
static_assert(offsetof(BoardRegs, irq_prescaler) == 84);
static_assert(offsetof(BoardRegs, irq_mode) == 86);
static_assert(offsetof(BoardRegs, mmc5) == 90);
static_assert(offsetof(BoardRegs, fds) == 202);
static_assert(offsetof(BoardRegs, vrc6) == 422);
static_assert(offsetof(BoardRegs, namco) == 442);
static_assert(offsetof(BoardRegs, ss88006) == 468);
static_assert(offsetof(BoardRegs, rambo1) == 488);
static_assert(offsetof(BoardRegs, fme7) == 516);
static_assert(offsetof(BoardRegs, sunsoft5b) == 534);
static_assert(offsetof(BoardRegs, vrc7) == 570);

// PRG map entry flags: bit 31 = PRG-RAM offset, bit 30 = open bus.
constexpr uint32_t prg_map_ram_bit = 0x80000000u;
constexpr uint32_t prg_map_open_bus = 0x40000000u;
constexpr uint32_t prg_ram_capacity = 131072;

enum Mirroring : uint8_t {
    mirroring_horizontal = 0,
    mirroring_vertical = 1,
    mirroring_one_screen_0 = 2,
    mirroring_one_screen_1 = 3,
};

#pragma pack(push, 1)
struct CartDescriptor {
    uint8_t* prg_rom;             // 0x0000 (zeroed in saves)
    uint32_t prg_rom_size;        // 0x0008 bytes
    uint32_t prg_pages_4k;        // 0x000C allocation in 4 KB units, power of two
    uint8_t* chr;                 // 0x0010 CHR ROM, then any CHR-RAM (zeroed in saves)
    uint32_t chr_size;            // 0x0018 CHR ROM size, or CHR-RAM size without CHR ROM
    uint32_t chr_pages_1k;        // 0x001C allocation in 1 KB units, power of two
    uint8_t chr_is_ram;           // 0x0020
    uint8_t pad21[3];
    uint32_t chr_ram_offset;      // 0x0024 CHR-RAM offset inside the CHR buffer
    uint32_t chr_ram_size;        // 0x0028 0 = none
    uint8_t chr_slot_writable[8]; // 0x002C
    uint8_t n163_ciram_slots;     // 0x0034
    uint8_t spare35[3];
    uint32_t prg_map[8];          // 0x0038 one per 4 KB of $8000-$FFFF
    uint32_t chr_map[8];          // 0x0058 byte offsets, one per 1 KB of PPU $0000-$1FFF
    NesHeaderInfo header;         // 0x0078
    SerialEeprom eeprom_a;        // 0x00A8
    SerialEeprom eeprom_b;        // 0x01C8
    BarcodeState barcode;         // 0x02E8
    uint8_t exram[1024];          // 0x03B8 MMC5 ExRAM; first 128 bytes Namco 163 sound RAM
    uint32_t prg_ram_size;        // 0x07B8 PRG-RAM + PRG-NVRAM
    uint32_t prg_ram_window;      // 0x07BC offset of the bank seen at $6000-$7FFF
    uint16_t board;               // 0x07C0 mapper number
    uint8_t mirroring;            // 0x07C2 Mirroring
    uint8_t watches_ppu_bus;      // 0x07C3
    uint8_t clocked;              // 0x07C4 board_cpu_cycle runs every CPU cycle
    uint8_t is_disk_system;       // 0x07C5
    uint8_t prg_ram[prg_ram_capacity];  // 0x07C6 volatile part first, NV part after it
    BoardRegs regs;               // 0x207C6
};
#pragma pack(pop)
static_assert(sizeof(CartDescriptor) == 133720);
static_assert(offsetof(CartDescriptor, chr) == 0x10);
static_assert(offsetof(CartDescriptor, chr_is_ram) == 0x20);
static_assert(offsetof(CartDescriptor, chr_ram_offset) == 0x24);
static_assert(offsetof(CartDescriptor, chr_slot_writable) == 0x2C);
static_assert(offsetof(CartDescriptor, n163_ciram_slots) == 0x34);
static_assert(offsetof(CartDescriptor, prg_map) == 0x38);
static_assert(offsetof(CartDescriptor, chr_map) == 0x58);
static_assert(offsetof(CartDescriptor, header) == 0x78);
static_assert(offsetof(CartDescriptor, eeprom_a) == 0xA8);
static_assert(offsetof(CartDescriptor, eeprom_b) == 0x1C8);
static_assert(offsetof(CartDescriptor, barcode) == 0x2E8);
static_assert(offsetof(CartDescriptor, exram) == 0x3B8);
static_assert(offsetof(CartDescriptor, prg_ram_size) == 0x7B8);
static_assert(offsetof(CartDescriptor, prg_ram_window) == 0x7BC);
static_assert(offsetof(CartDescriptor, board) == 0x7C0);
static_assert(offsetof(CartDescriptor, mirroring) == 0x7C2);
static_assert(offsetof(CartDescriptor, is_disk_system) == 0x7C5);
static_assert(offsetof(CartDescriptor, prg_ram) == 0x7C6);
static_assert(offsetof(CartDescriptor, regs) == 0x207C6);

extern CartDescriptor cart;
// Set once cart_prg_hash has cached its value; loading a cartridge clears it.
extern uint8_t cart_prg_hash_cached;
