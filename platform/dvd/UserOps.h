#pragma once
// The navigator's forbidden user operations as the mask of DVDNavigator.h.

#include <cstdint>
#include <dvdread/ifo_types.h>

// Built field by field: the bit-field order of user_ops_t follows the compiler's layout,
// not the bit numbers of the mask.
std::uint32_t UOPMask(const user_ops_t& ops);
