#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace stowfold::testing {

// Forwards to a real store factory, counting the stores it makes and the
// values written, and injecting the failures a real store cannot be made to
// give on demand: a refused open, a failure of the Nth SetValue, and the
// process dying at the Nth SetValue.
class FaultyStoreFactory final : public SettingsStoreFactory {
  public:
    explicit FaultyStoreFactory(SettingsStoreFactory& real) : real_(real) {}

    std::unique_ptr<SettingsStore> Create() override;

    void RefuseOpen() { refuse_open_ = true; }
    // The `n`th SetValue from now (1-based) fails without storing anything.
    void FailSetValue(int n) { fail_set_at_ = set_calls_ + n; }
    // The process ends with std::_Exit at the `n`th SetValue from now, before it
    // stores anything, as a kill in mid-save would end it.
    void ExitAtSetValue(int n) { exit_at_ = set_calls_ + n; }

    int stores_made() const { return stores_made_; }
    int stores_alive() const { return stores_alive_; }
    // The names passed to SetValue, in call order, the failing one included.
    const std::vector<std::string>& set_names() const { return set_names_; }

  private:
    class Store;
    SettingsStoreFactory& real_;
    bool refuse_open_ = false;
    int fail_set_at_ = 0;
    int exit_at_ = 0;
    int set_calls_ = 0;
    int stores_made_ = 0;
    int stores_alive_ = 0;
    std::vector<std::string> set_names_;
};

}  // namespace stowfold::testing
