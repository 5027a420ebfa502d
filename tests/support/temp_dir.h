#pragma once
#include "support/scratch_folder.h"
#include <filesystem>
#include <random>
#include <string>

namespace vorla::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
using TempDir = ScratchFolder;

} // namespace vorla::test
