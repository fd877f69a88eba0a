#pragma once

#include "common/Cp437.h"

namespace platform::linux_host {

using common::AppendUtf8;
using common::Cp437ToUnicode;
using common::TakeUtf8;
using common::UnicodeToCp437;

}  // namespace platform::linux_host
