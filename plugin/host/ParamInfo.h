#pragma once

#include "base/Clap.h"

namespace virela {

clap_param_info_flags paramFlags(int index);

// The group under which hosts list the parameter.
const char* paramModule(int index);

}  // namespace virela
