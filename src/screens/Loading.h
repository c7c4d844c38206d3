#pragma once
// The loading panel: when it shows, the play screen starts loading in the
// background and replaces the home screen once ready. No progress is shown.
#include <memory>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class AsyncOperation;

class Loading : public Behaviour {
public:
    // The load in flight, or null before the panel first shows.
    const std::shared_ptr<AsyncOperation>& operation() const { return operation_; }

    std::string_view TypeName() const override { return "Loading"; }

protected:
    void OnEnable() override;

private:
    Routine WaitForLoad();
    std::shared_ptr<AsyncOperation> operation_;
};

}  // namespace bv
