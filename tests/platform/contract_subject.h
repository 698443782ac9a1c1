#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace stowfold::testing {

// One implementation of a platform interface, or one wrapper over an
// implementation, that a contract suite runs against.
template <typename Interface>
struct ContractSubject {
    const char* name;  // as gtest shows it: letters and digits only
    // Makes a fresh one. The pointer also keeps alive whatever it forwards to.
    std::function<std::shared_ptr<Interface>()> make;
};

template <typename Interface>
void PrintTo(const ContractSubject<Interface>& subject, std::ostream* out) {
    *out << subject.name;
}

// Names each instance of a suite after its subject.
struct SubjectName {
    template <typename Interface>
    std::string operator()(const ::testing::TestParamInfo<ContractSubject<Interface>>& info) const {
        return info.param.name;
    }
};

// A subject that is the wrapper `Wrapper` over a fresh `Target`: both live
// as long as the returned pointer.
template <typename Interface, typename Wrapper, typename Target>
std::shared_ptr<Interface> WrapperOver(std::shared_ptr<Target> target) {
    struct Both {
        explicit Both(std::shared_ptr<Target> made) : target(std::move(made)), wrapper(*target) {}
        std::shared_ptr<Target> target;
        Wrapper wrapper;
    };
    auto both = std::make_shared<Both>(std::move(target));
    return std::shared_ptr<Interface>(both, &both->wrapper);
}

}  // namespace stowfold::testing
