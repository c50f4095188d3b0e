// Board 185 (CNROM with copy protection): the CHR ROM answers only while
// the board's enable pins see the value they want.
#pragma once

bool cnrom_protected_chr_enabled();
