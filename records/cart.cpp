/*
 * Holds the one cartridge record and its hash-cached flag, both zero at program start.
 */
#include "records/cart.h"

CartDescriptor cart;
uint8_t cart_prg_hash_cached;
