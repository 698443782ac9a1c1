#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/locale.h"
#include "tests/platform/contract_subject.h"

namespace stowfold::testing {

using LocaleSubject = ContractSubject<Locale>;

// The behaviour every Locale of the program must share, written against
// the interface alone; each host instantiates it over its own subjects.
class LocaleContractTest : public ::testing::TestWithParam<LocaleSubject> {
  protected:
    std::shared_ptr<Locale> locale_ = GetParam().make();
};

}  // namespace stowfold::testing
