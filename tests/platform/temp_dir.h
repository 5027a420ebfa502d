#pragma once
#include "support/scratch_folder.h"
#include <filesystem>
#include <random>
#include <string>

namespace vorla::test {

// A fresh folder under the system's temporary folder, removed with all it holds.
using TempDir = vorla::test::ScratchFolder;

} // namespace vorla::test
