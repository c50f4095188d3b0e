// The ranges of the board fields a save state loads. A state file is
// outside input: a mode, a step or an index a register can never hold would
// otherwise reach a table or a shift later, long after the load said yes.
#pragma once

#include "records/cart.h"

// True when every ranged field of the record's board holds a value its
// register can hold.
bool board_fields_in_range(const CartDescriptor& record);
