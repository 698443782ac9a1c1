#pragma once

#include <gtest/gtest.h>

class QPlainTextEdit;

namespace stowfold::testing {

// Whether the log pane shows what a user must see after lines were logged:
// scrolled to the end, the newest line (the one before the empty last
// block) inside the viewport.
::testing::AssertionResult ShowsTheNewestLine(const QPlainTextEdit& pane);

}  // namespace stowfold::testing
